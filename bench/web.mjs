// Browser figures of the web build (bench/README.md): time from navigation to the first drawn
// menu frame against a minimal SDL2 page (tools/perf/minimal_page.c) locally and on throttled
// links, the bytes on the wire of a first visit, the run frame in the browser against the
// 240-box corridor page (tools/perf/corridor.c) and the same frame natively, page memory, sizes.
//   node bench/web.mjs [ROUNDS] [FRAME_RUNS]   (defaults 7 and 3, ROUNDS 0 skips the start-up; needs scripts/web.sh build,
//                                  build/lanerunner and tests/web's driver: scripts/test-web.sh)
// The start-up figures come from one run: each round loads the game's page and the minimal page
// once per link (fresh profiles, first visits), interleaved, and each figure is the median over
// the rounds. The run-frame figures are medians over FRAME_RUNS fresh browsers (or native
// processes), the game's page and the corridor page interleaved.
import { spawnSync } from 'node:child_process';
import { cpSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

import { lastFrame, nativeExe, openBrowser, pageDir, until, untilFrame, untilFrameAfter, webDir } from '../tests/web/support.mjs';

const rounds = Number(process.argv[2] || 7);
const frameRuns = Number(process.argv[3] || 3);
const median = (v) => { const s = [...v].sort((a, b) => a - b); return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2; };
const viewport = { width: 1280, height: 720 };
// The run-frame sample: level 1 from when the runner is under way, up to 600 frames of the run
// itself (never past the level's end or a pause).
const kRunFrames = 600;
// DevTools' throttling: throughput in bytes a second, latency in ms added to each request.
const links = [
  { name: 'local', conditions: null },
  { name: '10 Mbit/s + 40 ms', conditions: { offline: false, latency: 40, downloadThroughput: 10e6 / 8, uploadThroughput: 10e6 / 8 } },
  { name: '1.6 Mbit/s + 40 ms', conditions: { offline: false, latency: 40, downloadThroughput: 1.6e6 / 8, uploadThroughput: 1.6e6 / 8 } },
];

// The minimal page, served as the game's page is: each file precompressed beside it.
const minimalDir = mkdtempSync(join(tmpdir(), 'lanerunner-minimal-'));
cpSync(join(webDir, 'bench', 'minimal'), minimalDir, { recursive: true });
for (const name of readdirSync(minimalDir)) {
  const bytes = readFileSync(join(minimalDir, name));
  writeFileSync(join(minimalDir, name + '.gz'), gzipSync(bytes, { level: 9 }));
  writeFileSync(join(minimalDir, name + '.br'), brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }));
}

/// One first visit: navigation to the end of the first frame callback, and the bytes received.
async function firstVisit(folder, link, firstFrame) {
  const browser = await openBrowser(viewport, [], { folder });
  try {
    const page = await browser.context.newPage();
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    if (link.conditions) await cdp.send('Network.emulateNetworkConditions', link.conditions);
    let bytes = 0;
    cdp.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; });
    await page.goto(browser.url + (folder === pageDir ? '?trace-types=GameAttribute' : ''));
    const first = await until(page, firstFrame, null, 'the first frame', 180000);
    const got = bytes;
    // The page's marks: code and data all in, main() starting.
    const marks = await page.evaluate(() => Object.fromEntries(performance.getEntriesByType('mark').map((m) => [m.name, m.startTime])));
    return { first, bytes: got, loaded: marks['lr-loaded'], main: marks['lr-main'] };
  } finally {
    await browser.close();
  }
}

async function startFigures() {
  const out = links.map(() => ({ game: [], minimal: [], gameBytes: [], minimalBytes: [], loaded: [], main: [] }));
  for (let r = 0; r < rounds; ++r)
    for (let l = 0; l < links.length; ++l) {
      const g = await firstVisit(pageDir, links[l], () => window.Module && Module.lanerunner && Module.lanerunner.firstFrameMs);
      const m = await firstVisit(minimalDir, links[l], () => window.lrFirstFrameMs);
      out[l].game.push(g.first);
      out[l].gameBytes.push(g.bytes);
      out[l].loaded.push(g.loaded);
      out[l].main.push(g.main);
      out[l].minimal.push(m.first);
      out[l].minimalBytes.push(m.bytes);
    }
  return out;
}

async function memoryFigures() {
  const browser = await openBrowser(viewport);
  try {
    const page = await browser.context.newPage();
    await page.goto(browser.url + '?trace-types=GameAttribute');
    await untilFrame(page, (f) => f.scene === 'mainmanu' && f.frame >= 120, 'the menu a while');
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('HeapProfiler.collectGarbage');
    const metrics = Object.fromEntries((await cdp.send('Performance.enable').then(() => cdp.send('Performance.getMetrics'))).metrics.map((m) => [m.name, m.value]));
    const wasm = await page.evaluate(() => wasmMemory.buffer.byteLength);
    return { jsHeap: metrics.JSHeapUsedSize, wasm };
  } finally {
    await browser.close();
  }
}

// Chromium without its frame-rate cap: the frame interval shows what a frame costs rather than
// the display rate (the game's command stream fills the GPU process's buffer and holds it back).
const kUncapped = ['--disable-frame-rate-limit', '--disable-gpu-vsync'];

async function browserRunFrame(capped) {
  const browser = await openBrowser(viewport, capped ? [] : kUncapped);
  try {
    const page = await browser.context.newPage();
    await page.goto(browser.url + '?level=1&seed=1&set=GameAttribute.ageless=true&trace-types=GameAttribute&trace-entities=Player');
    await untilFrame(page, (f) => f.entities.Player && f.entities.Player.position[2] > 5, 'the runner under way', 180000);
    const from = (await lastFrame(page)).frame;
    // Frame callbacks are counted apart from the game's frames (a loading callback runs several).
    const cb0 = await page.evaluate(() => Module.lanerunner.frameTimes().length);
    const t0 = await page.evaluate(() => performance.now());
    // The sample ends at kRunFrames or at the first frame that is not the run going on.
    const end = await until(page, (a) => {
      const f = Module.lanerunner.lastTraceLine();
      const running = f.components.GameAttribute.isPlaying && f.timeScale === 1;
      return f.frame >= a.from + a.n || !running ? { frame: f.frame, running, t: performance.now() } : null;
    }, { from, n: kRunFrames }, 'the sample frames', 300000);
    const frames = end.frame - from;
    const times = (await page.evaluate((f) => Module.lanerunner.frameTimes(f), cb0)).slice(0, frames);
    return { callback: median(times), interval: (end.t - t0) / frames, frames, ended: !end.running };
  } finally {
    await browser.close();
  }
}

/// The 240-box corridor page (tools/perf/corridor.c) at the same size and display rate: frames
/// 400-1000. (Uncapped its one instanced draw a frame never fills the GPU process's buffer: the
/// browser drops frames and the interval says nothing.)
async function corridorRunFrame() {
  const browser = await openBrowser(viewport, [], { folder: join(webDir, 'bench', 'corridor') });
  try {
    const page = await browser.context.newPage();
    await page.goto(browser.url + `?size=${viewport.width}x${viewport.height}&frames=1000&from=400`);
    return await until(page, () => window.lrCorridor && window.lrCorridor.interval && window.lrCorridor, null, 'the corridor frames', 300000);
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
  for (const f of readdirSync(pageDir).filter((n) => !/\.(br|gz)$/.test(n)).sort()) {
    const path = join(pageDir, f);
    const packed = (ext) => { try { return statSync(path + ext).size; } catch { return '-'; } };
    out.push(`page/${f}: ${statSync(path).size} B raw, ${packed('.br')} B brotli, ${packed('.gz')} B gzip`);
  }
  for (const f of ['headless/lanerunner.wasm', 'headless/lanerunner.js']) {
    const path = join(webDir, f);
    out.push(`${f}: ${statSync(path).size} B raw, ${gzipSync(readFileSync(path), { level: 9 }).length} B gzipped`);
  }
  return out;
}

const f = (v, d = 0) => v.toFixed(d);
try {
  const start = rounds > 0 ? await startFigures() : links.map(() => ({ game: [0], minimal: [1], gameBytes: [0], minimalBytes: [0], loaded: [0], main: [0] }));
  console.log(`start-up, ${rounds} interleaved rounds (first visits, fresh profiles, ${viewport.width} x ${viewport.height}):`);
  links.forEach((link, l) => {
    const s = start[l], g = median(s.game), m = median(s.minimal);
    console.log(`  ${link.name}: game ${f(g)} ms (${s.game.map((x) => f(x)).join(', ')}), minimal page ${f(m)} ms (${s.minimal.map((x) => f(x)).join(', ')}): ${f(g / m, 2)}x; on the wire ${f(median(s.gameBytes))} B against ${f(median(s.minimalBytes))} B`);
    console.log(`    the game's page: code and data in at ${f(median(s.loaded))} ms, main() from ${f(median(s.main))} ms`);
  });
  const mem = await memoryFigures();
  console.log(`page memory with the menu up: ${f(mem.wasm / 1048576, 1)} MiB WebAssembly memory, ${f(mem.jsHeap / 1048576, 1)} MiB JavaScript heap`);
  const browserFrames = [], cappedFrames = [], nativeFrames = [], corridorFrames = [];
  for (let i = 0; i < frameRuns; ++i) {
    browserFrames.push(await browserRunFrame(false));
    cappedFrames.push(await browserRunFrame(true));
    corridorFrames.push(await corridorRunFrame());
  }
  for (let i = 0; i < frameRuns; ++i) nativeFrames.push(nativeRunFrame());
  const bc = median(browserFrames.map((b) => b.callback)), bi = median(browserFrames.map((b) => b.interval)), n = median(nativeFrames);
  console.log(`run frame, browser: frame interval uncapped ${f(bi, 2)} ms (runs: ${browserFrames.map((b) => `${f(b.interval, 2)} over ${b.frames}${b.ended ? ' to the end' : ''}`).join(', ')}), frame callback ${f(bc, 2)} ms`);
  console.log(`run frame, native (offscreen window, Mesa llvmpipe): ${f(n, 2)} ms (runs: ${nativeFrames.map((x) => f(x, 2)).join(', ')})`);
  console.log(`ratio browser/native: interval ${f(bi / n, 2)}, callback ${f(bc / n, 2)}`);
  const ci = median(corridorFrames.map((c) => c.interval)), gi = median(cappedFrames.map((b) => b.interval));
  console.log(`run frame at the display rate: game ${f(gi, 2)} ms (runs: ${cappedFrames.map((b) => `${f(b.interval, 2)} over ${b.frames}`).join(', ')}), corridor page ${f(ci, 2)} ms (runs: ${corridorFrames.map((c) => f(c.interval, 2)).join(', ')}): ${f(gi / ci, 2)}x`);
  for (const line of sizes()) console.log(line);
} finally {
  rmSync(minimalDir, { recursive: true, force: true });
}
