// Browser figures of the web build (bench/README.md): time from navigation to the first menu
// frame, the run frame in the browser against the same frame natively, page memory, sizes.
//   node bench/web.mjs [RUNS]   (default 5; needs scripts/web.sh build, build/lanerunner and
//                                tests/web's driver: scripts/test-web.sh installs it)
// Each figure is the median over RUNS fresh browsers (or native processes).
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { closeInterstitial, lastFrame, nativeExe, openBrowser, until, untilFrame, untilFrameAfter, webDir } from '../tests/web/support.mjs';

const runs = Number(process.argv[2] || 5);
const median = (v) => { const s = [...v].sort((a, b) => a - b); return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2; };
const viewport = { width: 1280, height: 720 };
// The run-frame sample: level 1 from when the runner is under way, 600 frames.
const kRunFrames = 600;

async function menuFigures() {
  const browser = await openBrowser(viewport);
  try {
    const page = await browser.context.newPage();
    await page.goto(browser.url + '?trace-types=GameAttribute');
    const first = await until(page, () => window.Module && Module.lanerunner && Module.lanerunner.firstFrameMs, null, 'the first frame');
    const nav = await page.evaluate(() => performance.getEntriesByType('navigation')[0].responseEnd);
    await untilFrame(page, (f) => f.scene === 'mainmanu' && f.frame >= 120, 'the menu a while');
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('HeapProfiler.collectGarbage');
    const metrics = Object.fromEntries((await cdp.send('Performance.enable').then(() => cdp.send('Performance.getMetrics'))).metrics.map((m) => [m.name, m.value]));
    const wasm = await page.evaluate(() => wasmMemory.buffer.byteLength);
    return { first, nav, jsHeap: metrics.JSHeapUsedSize, wasm };
  } finally {
    await browser.close();
  }
}

async function browserRunFrame() {
  // No frame-rate cap, so the frame interval shows what a frame costs rather than the display rate.
  const browser = await openBrowser(viewport, ['--disable-frame-rate-limit', '--disable-gpu-vsync']);
  try {
    const page = await browser.context.newPage();
    await page.goto(browser.url + '?level=1&seed=1&set=GameAttribute.ageless=true&trace-types=GameAttribute&trace-entities=Player');
    await untilFrame(page, (f) => f.entities.Player && f.entities.Player.position[2] > 5, 'the runner under way', 180000);
    const from = (await lastFrame(page)).frame;
    const t0 = await page.evaluate(() => performance.now());
    const end = await untilFrameAfter(page, from + kRunFrames, 'the sample frames', 300000);
    const t1 = await page.evaluate(() => performance.now());
    const times = await page.evaluate((f) => Module.lanerunner.frameTimes(f), from);
    return { callback: median(times.slice(0, kRunFrames)), interval: (t1 - t0) / (end.frame - from) };
  } finally {
    await browser.close();
  }
}

function nativeRunFrame() {
  const dir = mkdtempSync(join(tmpdir(), 'lanerunner-bench-'));
  try {
    // The runner is under way from about frame 100 of a window run of level 1; frames 200-800.
    const r = spawnSync(nativeExe, ['--level', '1', '--seed', '1', '--set', 'GameAttribute.ageless=true', '--size', '1280x720',
      '--dt', '0.016666667', '--frames', String(200 + kRunFrames), '--settings', join(dir, 's.txt')], {
      env: { ...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy', LANERUNNER_FRAME_STATS: '200' }, encoding: 'utf8' });
    const m = /median frame ([0-9.]+) ms/.exec(r.stderr || '');
    if (!m) throw new Error('no frame stats from the native run: ' + r.stderr);
    return Number(m[1]);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

function sizes() {
  const out = [];
  for (const f of ['lanerunner.wasm', 'lanerunner.js', 'lanerunner.data', 'headless/lanerunner.wasm', 'headless/lanerunner.js']) {
    const path = join(webDir, f);
    out.push(`${f}: ${statSync(path).size} B raw, ${gzipSync(readFileSync(path), { level: 9 }).length} B gzipped`);
  }
  return out;
}

const menus = [], browserFrames = [], nativeFrames = [];
for (let i = 0; i < runs; ++i) menus.push(await menuFigures());
for (let i = 0; i < runs; ++i) browserFrames.push(await browserRunFrame());
for (let i = 0; i < runs; ++i) nativeFrames.push(nativeRunFrame());
const f = (v, d = 0) => v.toFixed(d);
console.log(`navigation to the first menu frame: median ${f(median(menus.map((m) => m.first)))} ms (runs: ${menus.map((m) => f(m.first)).join(', ')}); page loaded at ${f(median(menus.map((m) => m.nav)))} ms`);
console.log(`page memory with the menu up: ${f(median(menus.map((m) => m.wasm)) / 1048576, 1)} MiB WebAssembly memory, ${f(median(menus.map((m) => m.jsHeap)) / 1048576, 1)} MiB JavaScript heap`);
const bc = median(browserFrames.map((b) => b.callback)), bi = median(browserFrames.map((b) => b.interval)), n = median(nativeFrames);
console.log(`run frame, browser: frame callback ${f(bc, 2)} ms, frame interval uncapped ${f(bi, 2)} ms (runs: ${browserFrames.map((b) => f(b.interval, 2)).join(', ')})`);
console.log(`run frame, native (offscreen window, Mesa llvmpipe): ${f(n, 2)} ms (runs: ${nativeFrames.map((x) => f(x, 2)).join(', ')})`);
console.log(`ratio browser/native: interval ${f(bi / n, 2)}, callback ${f(bc / n, 2)}`);
for (const line of sizes()) console.log(line);
