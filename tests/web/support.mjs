// Shared by the browser tests: the build's folders, the system's Chromium driven by Playwright,
// the static server, and the page's test hooks.
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const repo = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const webDir = resolve(process.env.LR_WEB_DIR || join(repo, 'build-web'));
export const nativeExe = resolve(process.env.LR_NATIVE_EXE || join(repo, process.env.LR_BUILD_DIR || 'build', 'lanerunner'));
export const headlessJs = join(webDir, 'headless', 'lanerunner.js');
export const chromiumPath = process.env.LR_CHROMIUM || '/usr/bin/chromium';

export const haveChromium = existsSync(chromiumPath);
export const pageDir = join(webDir, 'page');
export const havePage = existsSync(join(pageDir, 'index.html'));

/// A phone in Chromium's emulation: its screen in CSS pixels, its pixel ratio, touch.
export const phone = { viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true };

/// A fresh Chromium profile (its own IndexedDB) and a server for the build; close() ends both.
/// extraArgs go to Chromium's command line; options.folder serves another page folder,
/// options.context adds to the browser context's options (phone emulation).
export async function openBrowser(viewport = { width: 960, height: 540 }, extraArgs = [], options = {}) {
  const { chromium } = await import('playwright-core');
  const { serve } = await import(join(repo, 'web', 'serve.mjs'));
  const profile = mkdtempSync(join(tmpdir(), 'lanerunner-chromium-'));
  const { server, url } = await serve(options.folder || pageDir);
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath,
    headless: true,
    viewport,
    ...(options.context || {}),
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run', '--autoplay-policy=user-gesture-required', ...extraArgs],
  });
  return {
    context,
    url,
    async close() {
      await context.close();
      await new Promise((ok) => server.close(ok));
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/// Waits until fn() (run in the page) returns something truthy, and returns it.
export async function until(page, fn, arg, what, timeout = 60000) {
  const handle = await page.waitForFunction(fn, arg, { timeout, polling: 50 }).catch((e) => {
    throw new Error(`timed out waiting for ${what}: ${e.message.split('\n')[0]}`);
  });
  return handle.jsonValue();
}

/// The last frame's trace line (the page traces what the address's trace-types name).
export function lastFrame(page) {
  return page.evaluate(() => (window.Module && Module.lanerunner ? Module.lanerunner.lastTraceLine() : null));
}

/// Waits for a frame whose line satisfies pred (a function source run in the page on the line).
export function untilFrame(page, pred, what, timeout) {
  return until(page, (src) => {
    const line = window.Module && Module.lanerunner && Module.lanerunner.lastTraceLine();
    return line && new Function('f', 'return (' + src + ')(f)')(line) ? line : null;
  }, pred.toString(), what, timeout);
}

/// Waits for a frame later than `frame`, and returns its line.
export function untilFrameAfter(page, frame, what, timeout) {
  return until(page, (from) => {
    const line = window.Module && Module.lanerunner && Module.lanerunner.lastTraceLine();
    return line && line.frame > from ? line : null;
  }, frame, what, timeout);
}

/// Clicks the named UI element or HUD button where the game draws it, with the real mouse.
export async function clickElement(page, name) {
  const at = await until(page, (n) => window.Module && Module.calledRun && Module.lanerunner.elementAt(n), name, `element ${name} on screen`);
  await page.mouse.click(at.x, at.y);
}

/// Closes the simulated interstitial if one shows within a few seconds (it shows once loaded).
export async function closeInterstitial(page, seconds = 5) {
  for (let waited = 0; waited < seconds * 1000; waited += 200) {
    const at = await page.evaluate(() => (window.Module && Module.calledRun ? Module.lanerunner.elementAt('#interstitial-close') : null));
    if (at) {
      await page.mouse.click(at.x, at.y);
      return true;
    }
    await page.waitForTimeout(200);
  }
  return false;
}
