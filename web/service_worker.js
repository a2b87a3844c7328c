// The site's service worker: keeps this build's files in a cache named after their content and
// serves them from there, so that the game starts and plays offline. A new build has another
// worker (its files' hashes are written into it), which the browser finds on the next load: it
// fetches the new files and checks each against its hash. It takes over when the page that
// loaded with the old build asks it to, once that page has all of its files (after its first
// board), and drops the old cache, so that the load after that runs the new game and no page
// gets files of two builds.
'use strict';

const VERSION = '@PELLMARK_VERSION@';
// Each file of the site, beside this one, with its SHA-256.
const FILES = [@PELLMARK_FILES@
];
const CACHE = 'pellmark-' + VERSION;
const hashes = new Map(FILES);

const hex = buffer => Array.from(new Uint8Array(buffer), b => b.toString(16).padStart(2, '0')).join('');

// One file into the cache, once its bytes are this build's. The browser's HTTP cache is asked
// first (the page has just loaded most of them); what it holds of another build is fetched
// again from the server.
async function keep(cache, name) {
  for (const mode of ['default', 'reload']) {
    const response = await fetch(new Request(name, {cache: mode}));
    if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
    const body = await response.arrayBuffer();
    if (hex(await crypto.subtle.digest('SHA-256', body)) !== hashes.get(name)) continue;
    const headers = {'Content-Type': response.headers.get('Content-Type') || 'application/octet-stream'};
    await cache.put(name, new Response(body, {headers}));
    return;
  }
  throw new Error(`${name} on the server is not the build this worker belongs to`);
}

// A failed install (the server half-way through a deploy, the network gone) leaves no cache of
// its own behind, and the worker before it goes on serving its build.
self.addEventListener('install', event => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    try {
      await Promise.all(FILES.map(([name]) => keep(cache, name)));
    } catch (error) {
      await caches.delete(CACHE);
      throw error;
    }
  })());
});

self.addEventListener('message', event => {
  if (event.data === 'take-over') self.skipWaiting();
});

self.addEventListener('activate', event => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('pellmark-') && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

// The site's own files from the cache; the page itself for the folder's address, whatever its
// query. Anything else goes to the network as it would without a worker.
self.addEventListener('fetch', event => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  const name = url.pathname.slice(scope.pathname.length) || 'index.html';
  if (!hashes.has(name)) return;
  event.respondWith((async () => (await caches.match(name, {cacheName: CACHE})) || fetch(request))());
});
