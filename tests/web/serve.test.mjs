// The page server's refusals and encodings (web/serve.mjs), on a small folder of its own: links
// out of the folder, traversal, precompressed files, and reads that fail.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { open } from 'node:fs/promises';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Readable } from 'node:stream';
import { after, before, describe, test } from 'node:test';

import { repo } from './support.mjs';

const { serve } = await import(join(repo, 'web', 'serve.mjs'));

/// One raw request (no decoding of the body): { status, headers, body } or { error } when the
/// connection was cut.
function get(url, path, headers = {}, method = 'GET') {
  return new Promise((ok) => {
    const u = new URL(url);
    const req = request({ host: u.hostname, port: u.port, path, method, headers, agent: false }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => ok({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks).toString() }));
      res.on('error', (error) => ok({ status: res.statusCode, error }));
      res.on('aborted', () => ok({ status: res.statusCode, error: 'aborted' }));
    });
    req.on('error', (error) => ok({ error }));
    req.end();
  });
}

describe('page server', () => {
  let dir, page, server, url;
  before(async () => {
    dir = mkdtempSync(join(tmpdir(), 'lanerunner-serve-'));
    page = join(dir, 'page');
    const outside = join(dir, 'outside');
    mkdirSync(page);
    mkdirSync(outside);
    mkdirSync(join(page, 'sub'));
    writeFileSync(join(outside, 'secret.txt'), 'secret');
    writeFileSync(join(page, 'index.html'), 'index');
    writeFileSync(join(page, 'game.0123abcd.wasm'), 'raw');
    writeFileSync(join(page, 'game.0123abcd.wasm.br'), 'brotli');
    writeFileSync(join(page, 'game.0123abcd.wasm.gz'), 'gzip');
    writeFileSync(join(page, 'plain.js'), 'plain');
    writeFileSync(join(page, 'manifest.webmanifest'), '{}');
    writeFileSync(join(page, 'sub', 'inner.txt'), 'inner');
    symlinkSync(join(outside, 'secret.txt'), join(page, 'out.txt'));
    symlinkSync(outside, join(page, 'outdir'));
    symlinkSync('/etc/hostname', join(page, 'host.txt'));
    symlinkSync(join(outside, 'secret.txt'), join(page, 'plain.js.br'));
    symlinkSync('index.html', join(page, 'alias.html'));
    ({ server, url } = await serve(page));
  });
  after(async () => {
    if (server) await new Promise((ok) => server.close(ok));
    rmSync(dir, { recursive: true, force: true });
  });

  test('answers inside the folder, refuses the rest', async () => {
    // [path, status, body (when 200), request headers]
    const cases = [
      ['/', 200, 'index'],
      ['/sub/inner.txt', 200, 'inner'],
      ['/alias.html', 200, 'index'], // a link that stays inside
      ['/out.txt', 403], // a link to a file outside
      ['/host.txt', 403],
      ['/outdir/secret.txt', 403], // through a linked folder
      // Traversal: refused, or (once the address is normalised) not found in the folder.
      ['/../outside/secret.txt', [403, 404]],
      ['/%2e%2e/outside/secret.txt', [403, 404]],
      ['/sub/..%2f..%2foutside%2fsecret.txt', 403],
      ['/sub/%2e%2e/%2e%2e/outside/secret.txt', [403, 404]],
      ['/missing.js', 404],
      ['/sub', 404], // a folder is not a file
      ['/sub/', 404],
      ['/index.html%00.png', 400],
      ['/%E0%A4%A', 400],
    ];
    for (const [path, status, body] of cases) {
      const r = await get(url, path);
      if (Array.isArray(status)) assert.ok(status.includes(r.status), `${path}: ${r.status}`);
      else assert.equal(r.status, status, path);
      if (body !== undefined) assert.equal(r.body, body, path);
      if (status !== 200) assert.ok(!r.body || !r.body.includes('secret'), path);
    }
    assert.equal((await get(url, '/', {}, 'POST')).status, 405);
  });

  test('sends the precompressed file the browser accepts, with its type and caching', async () => {
    const cases = [
      ['br, gzip', 'br', 'brotli'],
      ['gzip, deflate', 'gzip', 'gzip'],
      ['br;q=0, gzip', 'gzip', 'gzip'],
      ['identity', undefined, 'raw'],
      [undefined, undefined, 'raw'],
    ];
    for (const [accept, encoding, body] of cases) {
      const r = await get(url, '/game.0123abcd.wasm', accept ? { 'accept-encoding': accept } : {});
      assert.equal(r.status, 200);
      assert.equal(r.headers['content-encoding'], encoding, String(accept));
      assert.equal(r.body, body, String(accept));
      assert.equal(r.headers['content-type'], 'application/wasm');
      assert.equal(r.headers['content-length'], String(body.length));
      assert.match(r.headers['cache-control'], /immutable/);
    }
    // A precompressed copy that links out of the folder is passed over for the file itself.
    const plain = await get(url, '/plain.js', { 'accept-encoding': 'br' });
    assert.equal(plain.headers['content-encoding'], undefined);
    assert.equal(plain.body, 'plain');
    assert.equal(plain.headers['cache-control'], 'no-cache');
    assert.equal((await get(url, '/manifest.webmanifest')).headers['content-type'], 'application/manifest+json');
  });

  test('a read that fails ends its request only', async () => {
    let failure = 'none';
    // An open that succeeds and a read that fails, at once or after the first bytes.
    const failing = async (path, flags) => {
      const handle = await open(path, flags);
      if (failure === 'none') return handle;
      const when = failure;
      handle.createReadStream = () => new Readable({
        read() {
          if (when === 'late' && !this.sent) {
            this.sent = true;
            this.push('part');
          } else this.destroy(new Error('EIO: i/o error, read'));
        },
      });
      return handle;
    };
    const { server: s, url: u } = await serve(page, 0, { open: failing });
    try {
      failure = 'at once';
      assert.equal((await get(u, '/index.html')).status, 500);
      failure = 'late';
      const cut = await get(u, '/index.html');
      assert.ok(cut.error || cut.body !== 'index', 'a response cut short is not a whole file');
      failure = 'none';
      const r = await get(u, '/index.html');
      assert.equal(r.status, 200, 'the server still answers');
      assert.equal(r.body, 'index');
    } finally {
      await new Promise((ok) => s.close(ok));
    }
  });
});
