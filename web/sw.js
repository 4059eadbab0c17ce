// The page's service worker: every file of one build kept in a cache named by the
// build's content hash, so after a first visit the game starts and plays with no
// network. A new build installs beside the running one and waits; it takes over at
// the next start, once no page of the old build is open (the browser's own rule,
// so never under a running game), and its activation removes every other build's
// cache. Only the
// build's own files are answered from the cache: anything else (the remote
// switches, another page of the site) goes to the network untouched.
// web/offline.mjs fills in BUILD and FILES for the folder it is written into.
'use strict';
const BUILD = '@BUILD@';
// Each file's name and the first 16 hex digits of its SHA-256.
const FILES = @FILES@;
const scope = new URL(self.registration.scope);
// Caches belong to the whole site: the page's own path keeps another copy of the
// game elsewhere on the site (a test build, an older release) out of its clean-up.
const PREFIX = `busgame ${scope.pathname} `;
const CACHE = PREFIX + BUILD;

async function digest(buffer) {
  const bytes = new Uint8Array(await crypto.subtle.digest('SHA-256', buffer));
  return Array.from(bytes.slice(0, 8), (b) => b.toString(16).padStart(2, '0')).join('');
}

// A file as this build has it: from the HTTP cache when that holds the same bytes
// (so a first visit does not download the game twice), else from the server. A
// server already on another build fails the install, which the browser tries again
// later; a cache never mixes two builds.
async function fetchChecked(name) {
  for (const mode of ['default', 'reload']) {
    const r = await fetch(new URL(name, scope), { cache: mode, credentials: 'same-origin' });
    if (!r.ok) throw new Error(`${name}: HTTP ${r.status}`);
    const body = await r.arrayBuffer();
    if ((await digest(body)) === FILES[name]) {
      const type = r.headers.get('content-type');
      return new Response(body, { headers: type ? { 'content-type': type } : {} });
    }
  }
  throw new Error(`${name} on the server is not this build's`);
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await Promise.all(Object.keys(FILES).map(async (name) => {
      if (!(await cache.match(name))) await cache.put(name, await fetchChecked(name));
    }));
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const key of await caches.keys())
      if (key.startsWith(PREFIX) && key !== CACHE) await caches.delete(key);
    await self.clients.claim();
  })());
});

// The build's file a request names, or null: the page itself (with any query) for
// a navigation to the scope, a listed file for anything else on this origin.
function fileOf(request) {
  if (request.method !== 'GET') return null;
  const url = new URL(request.url);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return null;
  const rest = url.pathname.slice(scope.pathname.length);
  if (request.mode === 'navigate') return rest === '' || rest === 'index.html' ? 'index.html' : null;
  return url.search === '' && Object.hasOwn(FILES, rest) ? rest : null;
}

self.addEventListener('fetch', (event) => {
  const name = fileOf(event.request);
  if (!name) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    return (await cache.match(name)) || fetch(event.request);
  })());
});
