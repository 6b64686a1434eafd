// The game in a real browser: Debian's Chromium, headless, rendering WebGL 2 through SwiftShader.
// One page session walks the flow a player takes; the settings test reloads the page.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { clickElement, closeInterstitial, haveChromium, havePage, lastFrame, openBrowser, until, untilFrame, untilFrameAfter } from './support.mjs';

const skip = !haveChromium ? 'Chromium is not installed' : !havePage ? 'the web build is missing (scripts/web.sh build)' : false;

/// Distinct colours in a PNG screenshot's pixels, counted on a coarse grid (no decoder needed:
/// the page draws the screenshot onto a 2D canvas and reads it back).
async function coloursIn(page, png) {
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    const seen = new Set();
    for (let i = 0; i < d.length; i += 4 * 7) seen.add((d[i] >> 3) << 10 | (d[i + 1] >> 3) << 5 | (d[i + 2] >> 3));
    return seen.size;
  }, png.toString('base64'));
}

describe('browser', { skip }, () => {
  let browser;
  before(async () => {
    browser = await openBrowser();
  });
  after(async () => {
    if (browser) await browser.close();
  });

  test('menu renders, a level is chosen and played, keys change lane, Escape pauses', async () => {
    const page = await browser.context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    // No fatal hits while the test looks at lanes: the same override as --set on the command line.
    await page.goto(browser.url + '?seed=1&set=GameAttribute.ageless=true&trace-types=Controller,GameAttribute,timer&trace-entities=Player');
    await untilFrame(page, (f) => f.scene === 'mainmanu' && f.frame >= 30, 'the menu');

    // The canvas fills the window at the device pixel ratio.
    const size = await page.evaluate(() => ({ w: Module.canvas.width, h: Module.canvas.height, cw: innerWidth, ch: innerHeight, dpr: devicePixelRatio }));
    assert.equal(size.w, Math.floor(size.cw * size.dpr));
    assert.equal(size.h, Math.floor(size.ch * size.dpr));
    const menu = await page.screenshot();
    const colours = await coloursIn(page, menu);
    assert.ok(colours > 200, `the menu shows ${colours} colours`);

    // Audio runs once the page has been touched (a browser that enforces its autoplay rule holds
    // it suspended until then).
    await clickElement(page, 'PlayButton');
    await until(page, () => Module.lanerunner.audioState() === 'running', null, 'audio to start on the first click');
    await clickElement(page, 'level1');
    // A simulated interstitial, once loaded, holds the game until its close button is tapped:
    // close any that shows until the run is a moment under way.
    let run = null, now = null;
    for (let waited = 0; waited < 120000 && !(run && now.frame > run.frame + 30); waited += 250) {
      await closeInterstitial(page, 0.25);
      now = await lastFrame(page);
      if (!run && now && now.components.GameAttribute && now.components.GameAttribute.isPlaying && now.components.Controller) run = now;
    }
    assert.ok(run && now.frame > run.frame + 30, 'the run is loaded and its frames go on');
    assert.equal(run.components.Controller.positionStand, 'Middle');
    // Once the street is built the runner is under way.
    await untilFrame(page, (f) => f.entities.Player.position[2] > 5, 'the runner under way');
    await page.keyboard.press('d');
    await untilFrame(page, (f) => f.components.Controller.positionStand === 'Right', 'a lane change to the right');
    await page.keyboard.press('a');
    await untilFrame(page, (f) => f.components.Controller.positionStand === 'Middle', 'a lane change back');

    await page.keyboard.press('Escape');
    const paused = await untilFrame(page, (f) => f.timeScale === 0, 'the pause on Escape');
    const held = await until(page, (from) => { const f = Module.lanerunner.lastTraceLine(); return f && f.frame > from + 10 ? f : null; }, paused.frame, "frames while paused");
    assert.equal(held.components.timer.timeremaining, paused.components.timer.timeremaining, 'the clock stops while paused');
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('a hidden tab pauses a running level', async () => {
    const page = await browser.context.newPage();
    await page.goto(browser.url + '?level=1&set=GameAttribute.ageless=true&trace-types=GameAttribute,timer');
    await untilFrame(page, (f) => f.components.GameAttribute && f.components.GameAttribute.isPlaying && f.timeScale === 1, 'the run', 120000);
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await setHidden(true);
    // While hidden the game draws and steps nothing; back in front it shows the pause panel.
    const hiddenAt = await lastFrame(page);
    // Thirty of the browser's animation frames go by (the page is not really in the background).
    await page.evaluate(() => new Promise((done) => {
      let n = 0;
      const tick = () => (++n >= 30 ? done() : requestAnimationFrame(tick));
      requestAnimationFrame(tick);
    }));
    assert.ok((await lastFrame(page)).frame <= hiddenAt.frame + 1, 'no frames step while the tab is hidden');
    await setHidden(false);
    await untilFrame(page, (f) => f.timeScale === 0, 'the pause after the tab was hidden');
    await page.close();
  });

  test('a lost WebGL context is survived: the game pauses, rebuilds and goes on drawing', async () => {
    const page = await browser.context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(browser.url + '?level=1&set=GameAttribute.ageless=true&trace-types=GameAttribute,timer');
    await untilFrame(page, (f) => f.components.GameAttribute && f.components.GameAttribute.isPlaying && f.timeScale === 1, 'the run', 120000);
    await page.evaluate(() => {
      window.lrLose = Module.canvas.getContext('webgl2').getExtension('WEBGL_lose_context');
      window.lrLose.loseContext();
    });
    const lost = await untilFrame(page, (f) => f.timeScale === 0, 'the pause on context loss');
    // Frames go on (drawing nothing) while the context is away.
    await untilFrameAfter(page, lost.frame + 10, 'frames while the context is lost');
    assert.equal(await page.evaluate(() => Module.lanerunner.contextRestores()), 0);
    await page.evaluate(() => window.lrLose.restoreContext());
    await until(page, () => Module.lanerunner.contextRestores() === 1, null, 'the rebuild on the new context');
    const restored = await lastFrame(page);
    await untilFrameAfter(page, restored.frame + 30, 'frames after the restore');
    const colours = await coloursIn(page, await page.screenshot());
    assert.ok(colours > 200, `the restored frame shows ${colours} colours`);
    // The pause panel works on the new context: resume, and the clock runs again.
    await clickElement(page, 'ResumeButton');
    const resumed = await untilFrame(page, (f) => f.timeScale === 1, 'the run resumed');
    const later = await untilFrameAfter(page, resumed.frame + 10, 'frames after the resume');
    assert.ok(later.components.timer.timeremaining < resumed.components.timer.timeremaining, 'the clock runs again');
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('a standard-mapping gamepad steers, jumps and pauses', async () => {
    const page = await browser.context.newPage();
    // The Gamepad API, mocked: one pad in the standard layout (buttons 0 south, 1 east, 9 start,
    // 12-15 d-pad up, down, left, right), plugged in once the page runs.
    await page.addInitScript(() => {
      const pad = { id: 'Test pad (STANDARD GAMEPAD)', index: 0, connected: true, mapping: 'standard', timestamp: 1,
        axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })) };
      const pads = [null, null, null, null];
      Object.defineProperty(Navigator.prototype, 'getGamepads', { configurable: true, value: () => pads });
      window.lrPad = {
        plug() {
          pads[0] = pad;
          const e = new Event('gamepadconnected');
          e.gamepad = pad;
          window.dispatchEvent(e);
        },
        button(n, down) {
          pad.buttons[n] = { pressed: down, touched: down, value: down ? 1 : 0 };
          pad.timestamp += 1;
        },
      };
    });
    // A fixed street: the moves below meet no obstacle before the pause (a contact uses up one of
    // the level's three tries even with no fatal hits).
    await page.goto(browser.url + '?level=1&seed=1&set=GameAttribute.ageless=true&trace-types=Controller,GameAttribute&trace-entities=Player');
    await untilFrame(page, (f) => f.components.GameAttribute && f.components.GameAttribute.isPlaying && f.components.Controller, 'the run', 120000);
    await page.evaluate(() => window.lrPad.plug());
    await until(page, () => Module.lanerunner.gamepadConnected(), null, 'the game seeing the pad');
    // Commands count once the runner is under way (the street is built).
    await untilFrame(page, (f) => f.entities.Player.position[2] > 5, 'the runner under way');
    // A button held until the game has seen what it does, then let go for a frame or two (the
    // pad is sampled once a frame: a release and a press between two samples would go unseen).
    const press = async (n, pred, what) => {
      await page.evaluate((b) => window.lrPad.button(b, true), n);
      const f = await untilFrame(page, pred, what);
      await page.evaluate((b) => window.lrPad.button(b, false), n);
      await untilFrameAfter(page, f.frame + 2, 'frames after the release');
      return f;
    };
    await press(15, (f) => f.components.Controller.positionStand === 'Right', 'd-pad right: a lane change');
    await press(14, (f) => f.components.Controller.positionStand === 'Middle', 'd-pad left: back to the middle');
    await press(0, (f) => f.components.Controller.moveDir[1] > 0, 'south: a jump');
    await press(9, (f) => f.timeScale === 0, 'start: the pause');
    // Start resumes from the pause panel once it is up.
    await until(page, () => Module.lanerunner.elementAt('ResumeButton'), null, 'the pause panel');
    await press(9, (f) => f.timeScale === 1, 'start again: the run resumes');
    await page.close();
  });

  test('settings survive a reload: level 1 completed with a short clock opens level 2', async () => {
    const page = await browser.context.newPage();
    // A run with set= keeps its progress in memory unless the settings file is named.
    await page.addInitScript(() => { self.lrExtraArguments = ['--settings', '/libsdl/lanerunner/settings.txt']; });
    // The same overrides as --set on the command line: three seconds on the clock, no fatal hits,
    // and a street whose start the runner passes in its lane (contacts still use up the level's
    // three tries, and a random street may hold three in its first ten seconds).
    await page.goto(browser.url + '?level=1&seed=1&set=timer.timeremaining=3&set=GameAttribute.ageless=true&trace-types=GameAttribute');
    await until(page, () => window.Module && Module.lanerunner && /(^|\n)levels=2\n/.test(Module.lanerunner.readSettings() || ''), null, 'level 2 stored', 120000);
    await until(page, () => { const s = Module.lanerunner.settingsSaves(); return s.done > 0 && !s.busy; }, null, 'the settings saved in IndexedDB');
    await page.goto(browser.url + '?trace-types=levelimglock');
    await untilFrame(page, (f) => f.scene === 'mainmanu', 'the menu after the reload');
    assert.match(await page.evaluate(() => Module.lanerunner.readSettings()), /(^|\n)levels=2\n/);
    await clickElement(page, 'PlayButton');
    // Every tile of the level select reads the stored count of open levels.
    await untilFrame(page, (f) => {
      const locks = [].concat(f.components.levelimglock || []);
      return locks.length > 0 && locks.every((l) => l.a === 2);
    }, 'the level select showing two open levels');
    await page.close();
  });
  // Two tabs of one profile: each has its own copy of the settings folder, and neither may save
  // over the other's progress. Tab A is on the menu when tab B banks level 1; A then changes a
  // setting. Rounds: LR_TWO_TAB_ROUNDS (2 unless set).
  test('two tabs keep each other\'s progress: a bank in one and a setting in the other survive a reload', async () => {
    const rounds = Number(process.env.LR_TWO_TAB_ROUNDS || 2);
    for (let round = 1; round <= rounds; ++round) {
      const two = await openBrowser();
      try {
        const a = await two.context.newPage();
        await a.goto(two.url + '?trace-types=levelimglock');
        await untilFrame(a, (f) => f.scene === 'mainmanu' && f.frame >= 10, `round ${round}: tab A's menu`);
        const b = await two.context.newPage();
        await b.addInitScript(() => { self.lrExtraArguments = ['--settings', '/libsdl/lanerunner/settings.txt']; });
        await b.goto(two.url + '?level=1&seed=1&set=timer.timeremaining=3&set=GameAttribute.ageless=true&trace-types=GameAttribute');
        await until(b, () => window.Module && Module.lanerunner && /(^|\n)levels=2\n/.test(Module.lanerunner.readSettings() || ''), null, 'level 2 stored by tab B', 120000);
        await until(b, () => { const s = Module.lanerunner.settingsSaves(); return s.done > 0 && !s.busy; }, null, "tab B's save");
        const bankB = (await b.evaluate(() => Module.lanerunner.readSettings())).match(/(^|\n)coins=[0-9]+\n/);
        // Tab A shows B's bank without a reload.
        await until(a, () => /(^|\n)levels=2\n/.test(Module.lanerunner.readSettings() || '') && Module.lanerunner.settingsGeneration() > 0, null, "B's bank in tab A");
        await a.bringToFront();
        await clickElement(a, 'SettingsButton');
        await clickElement(a, 'MotionButton');
        await until(a, () => /(^|\n)reducedMotion=1\n/.test(Module.lanerunner.readSettings() || ''), null, "tab A's setting stored");
        await until(a, () => { const s = Module.lanerunner.settingsSaves(); return s.done > 0 && !s.busy; }, null, "tab A's save");
        await a.goto(two.url + '?trace-types=levelimglock');
        await untilFrame(a, (f) => f.scene === 'mainmanu', 'the menu after the reload');
        const text = await a.evaluate(() => Module.lanerunner.readSettings());
        assert.match(text, /(^|\n)levels=2\n/, `round ${round}: B's unlock survives`);
        // B's bank (a short run may bank no coins: then only the unlock and the reset-free file say so).
        if (bankB) assert.ok(text.includes(bankB[0]), `round ${round}: B's bank survives (${bankB[0].trim()})`);
        assert.match(text, /(^|\n)reducedMotion=1\n/, `round ${round}: A's setting survives`);
      } finally {
        await two.close();
      }
    }
  });
});
