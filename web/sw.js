// The offline worker: keeps one build of the game (the page, its code and data, the manifest and
// icons) in a cache named by the build's version and answers the page from it, so the game starts
// without a network once it has been visited. The list is filled in by web/pack.mjs.
//
// A new build is a new sw.js (its version differs): the browser installs it beside the old one on
// the next visit, it fetches and checks the whole new build, then takes over and deletes the old
// cache. The code and data carry their content's hash in their names and the page is checked for
// this version, so a cache never holds one build's page with another build's code.
'use strict';
const PRECACHE = /*LR_PRECACHE*/null;
const CACHE = 'lanerunner-' + PRECACHE.version;
const scope = new URL(self.registration.scope);

// "name.0123456789.ext": the hex is the start of the file's SHA-256.
async function checked(name, response) {
  if (!response.ok) throw new Error(name + ': ' + response.status);
  const hashed = /\.([0-9a-f]{10})\.[a-z]+$/.exec(name);
  if (!hashed && name !== './') return response;
  const bytes = await response.clone().arrayBuffer();
  if (hashed) {
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
    const hex = Array.from(digest.slice(0, 5), (b) => b.toString(16).padStart(2, '0')).join('');
    if (hex !== hashed[1]) throw new Error(name + ': the content does not match its name');
  } else if (!new TextDecoder().decode(bytes).includes('"version":"' + PRECACHE.version + '"')) {
    throw new Error('the page is not build ' + PRECACHE.version);
  }
  return response;
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await Promise.all(PRECACHE.files.map(async (name) => {
      const url = new URL(name, scope);
      // The hashed files may come from the browser's cache (the page has just loaded them);
      // the page and the small files are checked with the server.
      const hashed = /\.[0-9a-f]{10}\./.test(name);
      const response = await checked(name, await fetch(url, { cache: hashed ? 'default' : 'no-cache' }));
      await cache.put(url, response);
    }));
    await self.skipWaiting();
  })().catch(async (e) => {
    // Incomplete: nothing of this build is kept; the next visit tries again.
    await caches.delete(CACHE);
    throw e;
  }));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('lanerunner-') && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  // The page, whatever its parameters (?level=3), is this build's page.
  const rest = url.pathname.slice(scope.pathname.length);
  const key = request.mode === 'navigate' && (rest === '' || rest === 'index.html') ? new URL('./', scope) : request;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const hit = await cache.match(key, { ignoreSearch: key !== request });
    return hit || fetch(request);
  })());
});

// The page asks which build this worker keeps (tests, and the page's own check).
self.addEventListener('message', (event) => {
  if (event.data === 'version' && event.ports[0]) event.ports[0].postMessage(PRECACHE.version);
});
