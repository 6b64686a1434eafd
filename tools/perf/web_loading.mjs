// The run scene's loading in the browser build: the frame and trace time at which the runner
// arrives (the frame after `loadingComplete`) and how many animation frames that took, for level 1.
//   node tools/perf/web_loading.mjs [RUNS]   (default 3; needs scripts/web.sh build and tests/web's
//                                             driver: scripts/test-web.sh installs it)
import { openBrowser, untilFrame } from '../../tests/web/support.mjs';

const runs = Number(process.argv[2] || 3);
for (let r = 0; r < runs; ++r) {
  const browser = await openBrowser({ width: 1280, height: 720 });
  try {
    const page = await browser.context.newPage();
    await page.goto(browser.url + '?scene=gameplay&level=1&trace-types=Controller');
    await untilFrame(page, (f) => f.components && f.components.Controller, 'the runner');
    const result = await page.evaluate(() => {
      const lines = FS.readFile('/trace.jsonl', { encoding: 'utf8' }).trim().split('\n').map((l) => JSON.parse(l));
      const first = lines[0];
      const arrived = lines.find((l) => l.components && l.components.Controller);
      let callbacks = 0;
      let sum = 0;
      for (let i = 0; ; ++i) {
        const ms = Module._lr_frame_ms(i);
        if (ms < 0) break;
        ++callbacks;
        sum += ms;
      }
      return { frame: arrived.frame, seconds: arrived.time - (first.time - first.dt), callbacks, callbackMs: sum };
    });
    console.log(`runner arrives on frame ${result.frame} at ${result.seconds.toFixed(3)} s of trace time; ` +
      `${result.callbacks} animation frames so far (${result.callbackMs.toFixed(0)} ms in the game's callbacks)`);
  } finally {
    await browser.close();
  }
}
