// The page's service worker: it keeps the page's files (KVR_OFFLINE_FILES, which the assembly
// writes in above, with a version that changes whenever they do) and answers every request for
// them from what it keeps, so that the installed page opens without a network. A new version
// replaces the old files as soon as it is installed.
const CACHE_PREFIX = 'kvr-viewer-';
const CACHE = `${CACHE_PREFIX}${KVR_OFFLINE_VERSION}`;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(KVR_OFFLINE_FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith(CACHE_PREFIX) && name !== CACHE).map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(event.request, { ignoreSearch: true }))
    .then((kept) => kept || fetch(event.request)));
});
