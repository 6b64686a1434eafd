// The headless build under node: the process's environment is the program's (LANERUNNER_CONTENT,
// HOME, XDG_DATA_HOME), as on the desktop.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  for (var k in process.env) ENV[k] = process.env[k];
});
