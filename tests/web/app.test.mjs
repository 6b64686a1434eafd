// The game as a phone's app, in Chromium's phone emulation: installable, started offline after a
// first visit, a new build taking the old one's place, a visible load on a slow link, swipes
// playing a level, and the line a bad address parameter shows.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { clickElement, haveChromium, havePage, openBrowser, pageDir, phone, repo, until, untilFrame, untilFrameAfter, webDir } from './support.mjs';

const skip = !haveChromium ? 'Chromium is not installed' : !havePage ? 'the web build is missing (scripts/web.sh build)' : false;

// Run in the page: the trace line of a frame of a running level.
const inRun = (f) => !!(f.components.GameAttribute && f.components.GameAttribute.isPlaying);

/// Waits until the async fn(arg), run in the page, answers something truthy, and returns it
/// (waitForFunction takes a promise for an answer).
async function untilAsync(page, fn, arg, what, timeout = 60000) {
  const end = Date.now() + timeout;
  for (;;) {
    const v = await page.evaluate(fn, arg).catch(() => null);
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((ok) => setTimeout(ok, 100));
  }
}

/// Waits until the offline worker runs, answers this page and keeps its build; returns the cache
/// names.
async function untilStored(page) {
  return untilAsync(page, async () => {
    const reg = await navigator.serviceWorker.getRegistration();
    if (!reg || !reg.active || reg.installing || reg.waiting || !navigator.serviceWorker.controller) return null;
    const names = await caches.keys();
    return names.includes('lanerunner-' + LR_BUILD.version) ? names : null;
  }, null, 'the offline worker to store the build', 120000);
}

/// The page's loading screen as the player sees it: its error line, or null.
const errorLine = (page) => page.evaluate(() => (lrPage.failed ? document.getElementById('error').textContent : null));

describe('the app', { skip }, () => {
  let work;
  before(() => {
    work = mkdtempSync(join(tmpdir(), 'lanerunner-app-'));
  });
  after(() => {
    if (work) rmSync(work, { recursive: true, force: true });
  });

  test('installable, and started offline after a first visit: the menu, then a run', async () => {
    const browser = await openBrowser(phone.viewport, [], { context: phone });
    try {
      const page = await browser.context.newPage();
      const errors = [];
      page.on('pageerror', (e) => errors.push(e.message));
      await page.goto(browser.url + '?trace-types=GameAttribute');
      await untilFrame(page, (f) => f.scene === 'mainmanu' && f.frame >= 10, 'the menu');
      await untilStored(page);

      // Chromium's own check of the manifest, the icons and the worker.
      const cdp = await page.context().newCDPSession(page);
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, []);
      const manifest = await cdp.send('Page.getAppManifest');
      assert.deepEqual(manifest.errors, []);
      const parsed = JSON.parse(manifest.data);
      assert.equal(parsed.display, 'fullscreen');
      assert.deepEqual(parsed.icons.filter((i) => i.purpose === 'maskable').map((i) => i.sizes).sort(), ['192x192', '512x512']);
      // The icons are real pictures of their stated size.
      for (const size of [192, 512]) {
        const dims = await page.evaluate(async (s) => {
          const img = new Image();
          img.src = `icon-${s}.png`;
          await img.decode();
          return [img.naturalWidth, img.naturalHeight];
        }, size);
        assert.deepEqual(dims, [size, size]);
      }
      // A browser tab is closed, not quit: the menu has no quit button.
      assert.ok(await page.evaluate(() => Module.lanerunner.elementAt('PlayButton')), 'the play button is on screen');
      assert.equal(await page.evaluate(() => Module.lanerunner.elementAt('ExitButton')), null);

      await browser.context.setOffline(true);
      await page.reload();
      await untilFrame(page, (f) => f.scene === 'mainmanu' && f.frame >= 10, 'the menu, offline');
      // Another address of the same page, offline: straight into a run.
      await page.goto(browser.url + '?level=1&set=GameAttribute.ageless=true&trace-types=GameAttribute,timer');
      const run = await untilFrame(page, (f) => f.components.GameAttribute && f.components.GameAttribute.isPlaying && f.timeScale === 1, 'a run, offline', 120000);
      const later = await untilFrameAfter(page, run.frame + 30, 'the run going on offline');
      assert.ok(later.components.timer.timeremaining < run.components.timer.timeremaining, 'the clock runs');
      assert.deepEqual(errors, []);
    } finally {
      await browser.close();
    }
  });

  test('a new build replaces the stored one on the next visit, without a mix of the two', async () => {
    const folder = join(work, 'page');
    cpSync(pageDir, folder, { recursive: true });
    const browser = await openBrowser(phone.viewport, [], { context: phone, folder });
    try {
      const page = await browser.context.newPage();
      await page.goto(browser.url + '?trace-types=GameAttribute');
      await untilFrame(page, (f) => f.scene === 'mainmanu', 'the menu of the first build');
      const first = await page.evaluate(() => LR_BUILD.version);
      await untilStored(page);

      // The host gets a new build (the same code, a new page).
      execFileSync(process.execPath, [join(repo, 'web', 'pack.mjs'), webDir, folder, '--label', 'second'], { stdio: 'pipe' });
      // This visit still runs the stored build, whole; meanwhile the new one is fetched and
      // takes over.
      await page.reload();
      await untilFrame(page, (f) => f.scene === 'mainmanu', 'the menu on the visit that finds the new build');
      assert.equal(await page.evaluate(() => LR_BUILD.version), first);
      const names = await untilAsync(page, async (v) => {
        const n = await caches.keys();
        return n.length === 1 && n[0] !== 'lanerunner-' + v ? n : null;
      }, first, 'the new build stored in place of the first', 120000);

      // The next visit, offline: the new build only.
      await browser.context.setOffline(true);
      await page.reload();
      await untilFrame(page, (f) => f.scene === 'mainmanu', 'the menu of the new build, offline');
      const build = await page.evaluate(() => LR_BUILD);
      assert.equal(build.label, 'second');
      assert.deepEqual(names, ['lanerunner-' + build.version]);
      // Every part the page loaded came from the new build's list.
      const loaded = await page.evaluate(() => performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname.slice(1)));
      for (const part of Object.values(build.parts)) assert.ok(loaded.includes(part.url), part.url);
    } finally {
      await browser.close();
    }
  });

  test('a slow link (1.6 Mbit/s) shows the bar rising and never a blank screen before the menu', async () => {
    const browser = await openBrowser(phone.viewport, [], { context: phone });
    try {
      const page = await browser.context.newPage();
      const cdp = await page.context().newCDPSession(page);
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 40, downloadThroughput: 1.6e6 / 8, uploadThroughput: 1.6e6 / 8 });
      // What the screen shows, frame by frame, from the first paint on.
      const shots = [];
      cdp.on('Page.screencastFrame', (f) => {
        shots.push({ t: f.metadata.timestamp * 1000, data: f.data });
        cdp.send('Page.screencastFrameAck', { sessionId: f.sessionId }).catch(() => {});
      });
      await cdp.send('Page.startScreencast', { format: 'jpeg', quality: 40, maxWidth: 206, maxHeight: 458, everyNthFrame: 1 });
      // The bar's value at every animation frame of the load.
      await page.addInitScript(() => {
        window.lrSeen = [];
        const look = () => {
          if (window.lrPage) window.lrSeen.push(lrPage.progress);
          if (!window.lrPage || !lrPage.started) requestAnimationFrame(look);
        };
        requestAnimationFrame(look);
      });
      await page.goto(browser.url + '?trace-types=GameAttribute');
      await untilFrame(page, (f) => f.scene === 'mainmanu' && f.frame >= 5, 'the menu', 120000);
      await cdp.send('Page.stopScreencast');

      const seen = await page.evaluate(() => window.lrSeen);
      const steps = new Set(seen);
      assert.ok(steps.size >= 10, `the bar shows ${steps.size} values on the way: ${[...steps].join(' ')}`);
      for (let i = 1; i < seen.length; ++i) assert.ok(seen[i] >= seen[i - 1], 'the bar never goes back');
      assert.equal(seen[seen.length - 1], 100);

      // A blank frame: one colour over the whole screen (a coarse grid of the shot's pixels).
      const blank = await page.evaluate(async (frames) => {
        const out = [];
        const c = document.createElement('canvas');
        const g = c.getContext('2d', { willReadFrequently: true });
        for (const data of frames) {
          const img = new Image();
          img.src = 'data:image/jpeg;base64,' + data;
          await img.decode();
          c.width = img.width;
          c.height = img.height;
          g.drawImage(img, 0, 0);
          const d = g.getImageData(0, 0, c.width, c.height).data;
          const seenColours = new Set();
          for (let i = 0; i < d.length; i += 4 * 5) seenColours.add((d[i] >> 4) << 8 | (d[i + 1] >> 4) << 4 | (d[i + 2] >> 4));
          out.push(seenColours.size <= 3);
        }
        return out;
      }, shots.map((s) => s.data));
      assert.ok(shots.length >= 5, `${shots.length} frames captured`);
      // The frames before the page's first paint are the empty page the browser starts from; from
      // that paint on, every frame until the menu shows the bar, the starting state or the game.
      // Counted in frames, not milliseconds, so a slow machine cannot fail it.
      const first = blank.indexOf(false);
      assert.ok(first >= 0, 'the page never showed anything');
      const after = blank.slice(first).filter(Boolean).length;
      assert.equal(after, 0, `${after} blank frames of ${shots.length - first} after the page first showed`);
      assert.ok(!blank[blank.length - 1], 'the menu is not blank');
    } finally {
      await browser.close();
    }
  });

  test('swipes play a level on a touch screen; the first tap asks for the full screen', async () => {
    const browser = await openBrowser(phone.viewport, [], { context: phone });
    try {
      const page = await browser.context.newPage();
      // A fixed street, whose start the swipes below pass without using up the level's tries.
      await page.goto(browser.url + '?level=1&seed=1&set=GameAttribute.ageless=true&trace-types=Controller,GameAttribute&trace-entities=Player');
      await untilFrame(page, (f) => f.components.GameAttribute && f.components.GameAttribute.isPlaying && f.components.Controller, 'the run', 120000);
      await untilFrame(page, (f) => f.entities.Player.position[2] > 5, 'the runner under way');
      const cdp = await page.context().newCDPSession(page);
      // A finger's swipe of dx, dy CSS pixels from the screen's middle in about 100 ms.
      const swipe = async (dx, dy) => {
        const x = 206, y = 560;
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
        for (let i = 1; i <= 5; ++i) {
          await page.waitForTimeout(20);
          await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: x + dx * i / 5, y: y + dy * i / 5 }] });
        }
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      };
      const set = [
        [[140, 0], (f) => f.components.Controller.positionStand === 'Right', 'a swipe right: the right lane'],
        [[-140, 0], (f) => f.components.Controller.positionStand === 'Middle', 'a swipe left: the middle lane'],
        [[-140, 0], (f) => f.components.Controller.positionStand === 'Left', 'another: the left lane'],
        [[0, -160], (f) => f.components.Controller.moveDir[1] > 0, 'a swipe up: a jump'],
      ];
      for (const [[dx, dy], pred, what] of set) {
        // Watched from before the swipe: a jump is over in under a second.
        const seen = untilFrame(page, pred, what, 10000);
        await swipe(dx, dy);
        const f = await seen;
        await untilFrameAfter(page, f.frame + 20, 'frames after the swipe');
      }
      assert.ok(await page.evaluate(() => document.fullscreenElement === document.documentElement), 'the first touch asked for the full screen');
      // The level goes on; the page never scrolled or zoomed.
      const state = await page.evaluate(() => ({ x: scrollX, y: scrollY, scale: visualViewport.scale }));
      assert.deepEqual(state, { x: 0, y: 0, scale: 1 });
      assert.ok(inRun(await untilFrame(page, inRun, 'the run going on')));
    } finally {
      await browser.close();
    }
  });

  test('a bad address parameter shows one line naming it, and the game does not start', async () => {
    const browser = await openBrowser(phone.viewport, [], { context: phone });
    try {
      const page = await browser.context.newPage();
      // [address, the parameter the line names]
      const cases = [
        ['?level=-1', 'level'],
        ['?seed=-1', 'seed'],
        ['?level=2&level=3', 'level'],
        ['?scene=nowhere', 'scene'],
        ['?set=GameAttribute', 'set'],
        ['?levle=3', 'levle'],
      ];
      for (const [address, name] of cases) {
        await page.goto(browser.url + address);
        const line = await until(page, () => lrPage.failed && document.getElementById('error').textContent, null, `the line for ${address}`);
        assert.match(line, new RegExp(`"${name}"`), address);
        assert.ok(!line.includes('\n'), 'one line');
        assert.ok(await page.locator('#error').isVisible(), address);
        // Nothing started: no frame, and the line stays.
        await page.waitForTimeout(300);
        assert.equal(await page.evaluate(() => (window.Module && Module.lanerunner ? Module.lanerunner.firstFrameMs : null)), null, address);
        assert.equal(await errorLine(page), line);
      }
    } finally {
      await browser.close();
    }
  });
});
