// The headless game compiled to WebAssembly and run under node writes the same trace, byte for
// byte, as the native build for the same seed, step and input: the level-1 replay, and a long
// level-35 run under scripted lane changes, jumps and rolls.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { createReadStream, existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { after, describe, test } from 'node:test';

import { headlessJs, nativeExe, repo } from './support.mjs';

const skip = !existsSync(headlessJs) ? 'the web build is missing (scripts/web.sh build)'
  : !existsSync(nativeExe) ? 'the native build is missing (scripts/build.sh)' : false;

// The run's state: the rules, the player, the director, the track and the clock, and where the
// player, the camera, the items, floors and buildings are.
const kTypes = 'GameAttribute,Controller,GameController,PatternSystem,CameraFollow,timer,gameplay,SoundManager,Magnet';
const kEntities = 'Player,Main Camera,Item*,Floor*,Building*,MagnetZone,CoinZone';

function run(cmd, args, cwd) {
  return new Promise((ok, fail) => {
    const child = spawn(cmd, args, { cwd, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '', err = '';
    child.stdout.on('data', (d) => (out += d));
    child.stderr.on('data', (d) => (err += d));
    child.on('error', fail);
    child.on('close', (code) => ok({ code, out, err }));
  });
}

async function sha(file) {
  const h = createHash('sha256');
  for await (const chunk of createReadStream(file)) h.update(chunk);
  return h.digest('hex');
}

/// The first line where two traces differ, for the failure message.
async function firstDifference(a, b) {
  const la = createInterface({ input: createReadStream(a) })[Symbol.asyncIterator]();
  const lb = createInterface({ input: createReadStream(b) })[Symbol.asyncIterator]();
  for (let n = 1; ; ++n) {
    const [x, y] = await Promise.all([la.next(), lb.next()]);
    if (x.done && y.done) return 'none';
    if (x.value !== y.value) {
      const s = x.value || '', t = y.value || '';
      let k = 0;
      while (k < s.length && s[k] === t[k]) ++k;
      return `line ${n}: native …${s.slice(Math.max(0, k - 80), k + 40)}… wasm …${t.slice(Math.max(0, k - 80), k + 40)}…`;
    }
  }
}

describe('wasm and native traces', { skip }, () => {
  const dir = skip ? null : mkdtempSync(join(tmpdir(), 'lanerunner-determinism-'));
  after(() => dir && rmSync(dir, { recursive: true, force: true }));

  async function compare(name, args) {
    const common = ['--headless', '--trace-types', kTypes, '--trace-entities', kEntities, ...args];
    const [native, wasm] = await Promise.all([
      run(nativeExe, [...common, '--settings', join(dir, `${name}-native.txt`), '--trace', join(dir, `${name}-native.jsonl`)], repo),
      run(process.execPath, ['--no-experimental-fetch', headlessJs, ...common, '--settings', join(dir, `${name}-wasm.txt`),
        '--trace', join(dir, `${name}-wasm.jsonl`)], repo),
    ]);
    assert.equal(native.code, 0, native.err);
    assert.equal(wasm.code, 0, wasm.err);
    assert.equal(wasm.out, native.out, "the same game log");
    const [a, b] = [join(dir, `${name}-native.jsonl`), join(dir, `${name}-wasm.jsonl`)];
    if ((await sha(a)) !== (await sha(b))) assert.fail(`traces differ at ${await firstDifference(a, b)}`);
    const [sa, sb] = [join(dir, `${name}-native.txt`), join(dir, `${name}-wasm.txt`)];
    assert.equal(existsSync(sb), existsSync(sa), 'a settings file written by both or neither');
    if (existsSync(sa)) assert.equal(await sha(sb), await sha(sa), 'the same settings file');
  }

  test('level 1 replay', async () => {
    await compare('level1', ['--level', '1', '--seed', '1', '--frames', '3800', '--input', join(repo, 'tools', 'scripts', 'level1.txt')]);
  });

  test('level 35, 5000 frames of lane changes, jumps and rolls', async () => {
    // A move every 37 frames, cycling through the four, from frame 200 on.
    const moves = ['a', 'w', 'd', 's', 'd', 'w', 'a', 's'];
    let script = '';
    for (let f = 200, i = 0; f < 5000; f += 37, ++i) script += `${f} key down ${moves[i % moves.length]}\n${f + 1} key up ${moves[i % moves.length]}\n`;
    const input = join(dir, 'level35.txt');
    writeFileSync(input, script);
    await compare('level35', ['--level', '35', '--seed', '35', '--frames', '5000', '--input', input, '--set', 'GameAttribute.ageless=true']);
  });
});
