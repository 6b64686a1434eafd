// Makes the page folder a host serves, from the browser build's outputs (run by the build):
//   node web/pack.mjs BUILD_DIR PAGE_DIR [--label TEXT]
// BUILD_DIR holds lanerunner.js, .wasm and .data and icons/icon-192.png and icon-512.png. PAGE_DIR
// gets only what the page loads: index.html, the code and data under names that carry their
// content's hash (a name never changes meaning, so a cached copy is never mixed with another
// build's), the manifest, the icons and the offline worker (sw.js, with this build's file list),
// and beside each a .gz and a .br copy when they are smaller. --label names the build on the page
// (tests make a second build with it).
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, readdirSync, renameSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { constants, gzipSync } from 'node:zlib';

const here = dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const labelAt = args.indexOf('--label');
const label = labelAt >= 0 ? args.splice(labelAt, 2)[1] : '';
const [buildDir, pageDir] = args;
if (!buildDir || !pageDir) {
  console.error('usage: node web/pack.mjs BUILD_DIR PAGE_DIR [--label TEXT]');
  process.exit(2);
}

const hash = (bytes) => createHash('sha256').update(bytes).digest('hex');
// Built in a fresh folder beside the old one, then swapped in: a server never sees half a page.
const work = `${pageDir}.new`;
rmSync(work, { recursive: true, force: true });
mkdirSync(work, { recursive: true });

const files = {}; // name in the page -> bytes (uncompressed)
function add(name, bytes) {
  files[name] = Buffer.isBuffer(bytes) ? bytes : Buffer.from(bytes);
}

// The code and data, renamed by content.
const parts = {};
for (const [key, ext] of [['js', 'js'], ['wasm', 'wasm'], ['data', 'data']]) {
  const bytes = readFileSync(join(buildDir, `lanerunner.${ext}`));
  const name = `lanerunner.${hash(bytes).slice(0, 10)}.${ext}`;
  add(name, bytes);
  parts[key] = { url: name, size: bytes.length };
}
for (const size of [192, 512]) add(`icon-${size}.png`, readFileSync(join(buildDir, 'icons', `icon-${size}.png`)));
add('manifest.webmanifest', readFileSync(join(here, 'manifest.webmanifest')));

// The version names everything the page is made of, the page itself included.
const page = readFileSync(join(here, 'index.html'), 'utf8');
const version = hash(Object.keys(files).sort().map((n) => `${n} ${hash(files[n])}`).join('\n') + page + label).slice(0, 12);
const build = { version, label, parts };
if (!page.includes('/*LR_BUILD*/null')) throw new Error('web/index.html has no /*LR_BUILD*/null to fill');
add('index.html', page.replace('/*LR_BUILD*/null', JSON.stringify(build)));

// The offline worker: this build's version and every file it keeps.
const worker = readFileSync(join(here, 'sw.js'), 'utf8');
if (!worker.includes('/*LR_PRECACHE*/null')) throw new Error('web/sw.js has no /*LR_PRECACHE*/null to fill');
const precache = { version, files: ['./', ...Object.keys(files).filter((n) => n !== 'index.html').sort()] };
add('sw.js', worker.replace('/*LR_PRECACHE*/null', JSON.stringify(precache)));

const haveBrotli = (() => {
  try {
    execFileSync('brotli', ['--version'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
})();
if (!haveBrotli) console.warn('pack: no brotli command (Debian package brotli): the page gets .gz copies only');

let raw = 0, wire = 0;
for (const [name, bytes] of Object.entries(files)) {
  const path = join(work, name);
  writeFileSync(path, bytes);
  raw += bytes.length;
  let best = bytes.length;
  const gz = gzipSync(bytes, { level: constants.Z_BEST_COMPRESSION });
  if (gz.length < bytes.length) {
    writeFileSync(path + '.gz', gz);
    best = Math.min(best, gz.length);
  }
  if (haveBrotli) {
    execFileSync('brotli', ['-q', '11', '-f', '-o', path + '.br', path]);
    const br = statSync(path + '.br').size;
    if (br < bytes.length) best = Math.min(best, br);
    else rmSync(path + '.br');
  }
  wire += best;
}

rmSync(`${pageDir}.old`, { recursive: true, force: true });
if (existsSync(pageDir)) renameSync(pageDir, `${pageDir}.old`);
renameSync(work, pageDir);
rmSync(`${pageDir}.old`, { recursive: true, force: true });
const mb = (n) => (n / 1e6).toFixed(2);
console.log(`pack: ${basename(pageDir)}/ version ${version}${label ? ` (${label})` : ''}: ${readdirSync(pageDir).length} files, ${mb(raw)} MB, ${mb(wire)} MB compressed`);
