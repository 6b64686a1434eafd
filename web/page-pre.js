// The page's side of the game's runtime: settings kept in the browser (IndexedDB), the command
// line from the address's parameters, audio started on the first tap or key, and a small hook
// for tests. Runs inside the game's module, before it starts.
Module['preRun'] = Module['preRun'] || [];
// A page's script may add options the address cannot give (tests name the settings file, so a
// run with set= still stores its progress).
Module['arguments'] = Module['arguments'] || lrArgumentsFromAddress(location.search).concat(self.lrExtraArguments || []);

// Settings: the desktop's settings file, in a folder kept in IndexedDB. The folder is read back
// before the game starts; every time the store puts a new settings file in place (it writes a
// temporary file and renames it over the old one), the folder is saved again.
var lrSettingsDir = '/libsdl';
var lrSaves = { started: 0, done: 0, failed: 0, busy: false, again: false };
// Several tabs share the IndexedDB copy, and each tab's folder is a copy of its own: a save takes
// the lock every tab takes, reads IndexedDB into the folder, puts this tab's changes onto it (the
// game's store holds them until they are confirmed saved) and saves the folder back, then tells
// the other tabs, which read it the same way. Browsers without Web Locks save as before.
var lrShared = typeof navigator !== 'undefined' && !!navigator.locks && typeof BroadcastChannel === 'function';
Module['lrSharedSettings'] = lrShared;
var lrChannel = lrShared ? new BroadcastChannel('lanerunner-settings') : null;
var lrInLock = false, lrWroteInLock = false, lrReadQueued = false;
function lrSyncfs(populate) {
  return new Promise(function (done, fail) { FS.syncfs(populate, function (err) { if (err) fail(err); else done(); }); });
}
function lrStoreCall(name, arg) {
  try { return ccall(name, 'number', arg === undefined ? [] : ['number'], arg === undefined ? [] : [arg]); } catch (e) { return -1; }
}
// One pass under the lock: IndexedDB into the folder, this tab's changes onto it, and the folder
// saved back when asked to or when that wrote anything. Resolves to true when it saved.
function lrSettingsUnderLock(save) {
  return navigator.locks.request('lanerunner-settings', function () {
    if (lrStoreCall('lr_settings_hold', 1) < 0) return false; // the game is not running yet
    lrInLock = true;
    lrWroteInLock = false;
    var saved = false;
    return lrSyncfs(true).then(function () {
      // A folder IndexedDB has never held is gone after the read: made again for the write.
      lrMakeGameFolder();
      lrStoreCall('lr_settings_rebase');
      if (!save && !lrWroteInLock) return;
      return lrSyncfs(false).then(function () { lrStoreCall('lr_settings_confirm'); saved = true; });
    }).finally(function () {
      lrInLock = false;
      // Changes made meanwhile are written now, which asks for another save.
      lrStoreCall('lr_settings_hold', 0);
    }).then(function () { return saved; });
  });
}
function lrMakeGameFolder() {
  try { FS.mkdir(lrSettingsDir + '/lanerunner'); } catch (e) { /* already there */ }
}
function lrSaveSettings() {
  if (lrInLock) { lrWroteInLock = true; return; }
  if (lrSaves.busy) { lrSaves.again = true; return; }
  lrSaves.busy = true;
  lrSaves.started++;
  var finished = function (err) {
    lrSaves.busy = false;
    if (err) { lrSaves.failed++; console.warn('settings: could not be saved in the browser:', err); }
    else lrSaves.done++;
    if (lrSaves.again) { lrSaves.again = false; lrSaveSettings(); }
  };
  if (!lrShared) { FS.syncfs(false, finished); return; }
  lrSettingsUnderLock(true).then(function (saved) {
    if (saved) lrChannel.postMessage('saved');
    finished(null);
  }, finished);
}
// Another tab saved, or this one comes to the front: show what IndexedDB holds now.
function lrReadSettings() {
  if (lrReadQueued) return;
  lrReadQueued = true;
  lrSettingsUnderLock(false).then(function () { lrReadQueued = false; }, function (err) {
    lrReadQueued = false;
    console.warn('settings: could not be read from the browser:', err);
  });
}
if (lrShared) {
  lrChannel.onmessage = lrReadSettings;
  window.addEventListener('focus', lrReadSettings);
  document.addEventListener('visibilitychange', function () { if (document.visibilityState === 'visible') lrReadSettings(); });
}
Module['preRun'].push(function () {
  ENV['XDG_DATA_HOME'] = lrSettingsDir;
  ENV['LANERUNNER_CONTENT'] = '/content';
  FS.mkdir(lrSettingsDir);
  FS.mount(IDBFS, {}, lrSettingsDir);
  addRunDependency('lr-settings');
  FS.syncfs(true, function (err) {
    if (err) console.warn('settings: could not be read from the browser:', err);
    // The game's own folder in it, there for a settings file named on the command line too.
    lrMakeGameFolder();
    var rename = FS.rename;
    FS.rename = function (from, to) {
      rename(from, to);
      // Saved once a write is complete: the settings file itself is put in place last (its
      // backup and the writers' temporary files come and go before it).
      if (to.indexOf(lrSettingsDir + '/') === 0 && !/\.(bak|tmp[.0-9]*)$/.test(to)) lrSaveSettings();
    };
    removeRunDependency('lr-settings');
  });
});

// The address's parameters as the command line: ?level=3&seed=7&set=GameAttribute.ageless=true.
// Only options that change the game's state are taken, never file paths or window options.
function lrArgumentsFromAddress(search) {
  var allowed = { 'scene': 1, 'level': 1, 'seed': 1, 'set': 1, 'trace-types': 1, 'trace-entities': 1 };
  var args = [];
  var traced = false;
  new URLSearchParams(search).forEach(function (value, key) {
    if (!allowed[key]) return;
    args.push('--' + key, value);
    if (key === 'trace-types' || key === 'trace-entities') traced = true;
  });
  // A trace goes to a file in memory, read back by the test hook below.
  if (traced) args.push('--trace', '/trace.jsonl');
  return args;
}

// Browsers start audio only after the page is touched: resume the context on the first tap,
// click or key. Sounds asked for before that wait in the mixer and play once it runs.
function autoResumeAudioContext(ctx) {
  var events = ['pointerdown', 'touchend', 'mousedown', 'keydown'];
  function resume() {
    if (ctx.state === 'suspended') ctx.resume();
    if (ctx.state === 'running') events.forEach(function (e) { document.removeEventListener(e, resume, true); });
  }
  events.forEach(function (e) { document.addEventListener(e, resume, true); });
  Module['audioContext'] = ctx;
}

// For tests and tools: the last trace line, the settings saves, the audio state, whether the
// game has seen a gamepad, how often the renderer was rebuilt on a restored WebGL context.
Module['lanerunner'] = {
  lastTraceLine: function () {
    var text;
    try { text = FS.readFile('/trace.jsonl', { encoding: 'utf8' }); } catch (e) { return null; }
    var end = text.lastIndexOf('\n');
    if (end <= 0) return null;
    var start = text.lastIndexOf('\n', end - 1) + 1;
    return JSON.parse(text.substring(start, end));
  },
  settingsGeneration: function () { return ccall('lr_settings_generation', 'number', [], []); },
  settingsSaves: function () { return { started: lrSaves.started, done: lrSaves.done, failed: lrSaves.failed, busy: lrSaves.busy }; },
  readSettings: function () {
    try { return FS.readFile(lrSettingsDir + '/lanerunner/settings.txt', { encoding: 'utf8' }); } catch (e) { return null; }
  },
  audioState: function () { return Module['audioContext'] ? Module['audioContext'].state : 'none'; },
  gamepadConnected: function () { return ccall('lr_gamepad_connected', 'number', [], []) !== 0; },
  contextRestores: function () { return ccall('lr_context_restores', 'number', [], []); },
  // Milliseconds each frame callback took (the game's frame: events, step, drawing calls).
  frameTimes: function (from) {
    var out = [];
    for (var i = from || 0, t; (t = ccall('lr_frame_ms', 'number', ['number'], [i])) >= 0; ++i) out.push(t);
    return out;
  },
  firstFrameMs: null,
};
// Where the named UI element is, in the page's CSS pixels, or null when it cannot be clicked now.
Module['lanerunner'].elementAt = function (name) {
  var at = ccall('lr_element_at', 'string', ['string'], [name]);
  if (!at) return null;
  var xy = at.split(' ').map(Number);
  var canvas = Module['canvas'], box = canvas.getBoundingClientRect();
  return { x: box.left + xy[0] * box.width / canvas.width, y: box.top + xy[1] * box.height / canvas.height };
};

// SDL's audio calls back into the program with dynCall('vi', ...), a runtime function this
// emscripten leaves out unless asked; the table call is all it needs.
function dynCall(sig, ptr, args) {
  return wasmTable.get(ptr).apply(null, args || []);
}
