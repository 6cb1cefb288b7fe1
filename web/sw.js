// The page's service worker: keeps every file of the page (sw-files.js
// names them, with their version) so that the page, once visited, opens and
// runs with the network off. A new build changes sw-files.js and the browser
// installs this worker again; the new version waits until no open page uses
// the old one (a page's page.js, worker.js and module always come from one
// build), then takes over at the next load and drops the old version's files.
importScripts('sw-files.js');
const cacheName = `ponyaran-${self.PageFiles.version}`;

self.addEventListener('install', (event) => {
  // Fetched past the browser's HTTP cache, which may still hold the old build.
  const requests = self.PageFiles.files.map((f) => new Request(f, { cache: 'reload' }));
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(requests)));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('ponyaran-') && n !== cacheName).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  event.respondWith(caches.open(cacheName)
    .then((cache) => cache.match(request, { ignoreSearch: true }))
    .then((kept) => kept || fetch(request)));
});
