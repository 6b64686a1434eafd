// A small static server for the browser build's page folder (build-web/page, made by the build):
// only files inside that folder, on 127.0.0.1 only.
// node web/serve.mjs [FOLDER] [PORT]   (defaults: build-web/page, a free port; the address is printed)
//
// A file is sent precompressed (FILE.br, FILE.gz beside it) when the browser accepts that
// encoding. Nothing outside the folder is ever sent: the address is resolved inside the folder and
// every link is followed to its end, which must lie inside the folder too. A file that cannot be
// opened or read ends its request (404 or 500), never the server.
import { createServer } from 'node:http';
import { open, realpath } from 'node:fs/promises';
import { extname, join, resolve, sep } from 'node:path';
import { pathToFileURL } from 'node:url';

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.svg': 'image/svg+xml',
  '.css': 'text/css; charset=utf-8', '.txt': 'text/plain; charset=utf-8', '.ttf': 'font/ttf',
};

// Files whose names carry their content's hash (name.0123abcd.ext) never change: the browser may
// keep them. Everything else is checked with the server on each use.
const kHashed = /\.[0-9a-f]{8,}\.[a-z0-9]+$/;

/// The encodings the request accepts, from its Accept-Encoding header ("br;q=0" refuses br).
function accepted(header) {
  const out = new Set();
  for (const part of String(header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) out.add(name);
  }
  return out;
}

/// Inside `root` (itself already a real path)?
function inside(root, path) {
  return path === root || path.startsWith(root + sep);
}

/// Starts serving `folder`; resolves to { server, url } once listening. `options.open` replaces
/// fs.promises.open (tests use it to make reads fail).
export async function serve(folder, port = 0, options = {}) {
  const openFile = options.open || open;
  const root = await realpath(resolve(folder));

  // The file's open handle and size when `path` (inside the folder by name) is a regular file
  // whose real path is inside the folder too; null otherwise.
  async function openInside(path) {
    let real;
    try {
      real = await realpath(path);
    } catch {
      return null;
    }
    if (!inside(root, real)) return { refused: true };
    let handle;
    try {
      handle = await openFile(real, 'r');
      const st = await handle.stat();
      if (st.isFile()) return { handle, size: st.size };
    } catch {
      // Unreadable: treated as missing.
    }
    if (handle) await handle.close().catch(() => {});
    return null;
  }

  async function answer(req, res) {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    let path;
    try {
      path = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (path.includes('\0')) {
      res.writeHead(400).end();
      return;
    }
    if (path.endsWith('/')) path += 'index.html';
    const file = resolve(join(root, path));
    // Nothing outside the folder, whatever the address says.
    if (!inside(root, file) || file === root) {
      res.writeHead(403).end();
      return;
    }
    const original = await openInside(file);
    if (!original || original.refused) {
      res.writeHead(original ? 403 : 404).end();
      return;
    }
    const wants = accepted(req.headers['accept-encoding']);
    let sent = original;
    let encoding = null;
    for (const [name, suffix] of [['br', '.br'], ['gzip', '.gz']]) {
      if (!wants.has(name)) continue;
      const packed = await openInside(file + suffix);
      if (packed && !packed.refused) {
        sent = packed;
        encoding = name;
        break;
      }
    }
    if (sent !== original) await original.handle.close().catch(() => {});
    const headers = {
      'Content-Type': kTypes[extname(file)] || 'application/octet-stream',
      'Content-Length': sent.size,
      'Cache-Control': kHashed.test(file) ? 'public, max-age=31536000, immutable' : 'no-cache',
      'Vary': 'Accept-Encoding',
      'X-Content-Type-Options': 'nosniff',
    };
    if (encoding) headers['Content-Encoding'] = encoding;
    if (req.method === 'HEAD') {
      await sent.handle.close().catch(() => {});
      res.writeHead(200, headers).end();
      return;
    }
    const stream = sent.handle.createReadStream();
    stream.on('error', () => {
      // Nothing sent yet: say so; part sent: cut the response short (the length will not match).
      if (!res.headersSent) res.writeHead(500).end();
      else res.destroy();
    });
    // The status goes out with the first bytes read, so a file that fails at once still gets a 500.
    let started = false;
    const start = () => {
      if (!started) res.writeHead(200, headers);
      started = true;
    };
    stream.on('data', (chunk) => {
      start();
      if (!res.write(chunk)) stream.pause();
    });
    res.on('drain', () => stream.resume());
    stream.on('end', () => {
      start();
      res.end();
    });
    res.on('close', () => stream.destroy());
  }

  const server = createServer((req, res) => {
    answer(req, res).catch(() => {
      if (!res.headersSent) res.writeHead(500).end();
      else res.destroy();
    });
  });
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => ok({ server, url: `http://127.0.0.1:${server.address().port}/` }));
  });
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const folder = process.argv[2] || join('build-web', 'page');
  const port = Number(process.argv[3] || 0);
  const { url } = await serve(folder, port);
  console.log(`lanerunner: serving ${folder} at ${url} (Ctrl+C stops)`);
}
