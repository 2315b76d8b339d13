// Installing the page: served over http(s), it declares its web app manifest and registers its
// service worker, which keeps the page's files so that it opens without a network too. Opened
// from disk, where browsers run no service worker and read no manifest, it needs neither and
// asks for neither.
'use strict';

if (/^https?:$/.test(location.protocol) && 'serviceWorker' in navigator) {
  document.head.append(element('link', { rel: 'manifest', href: 'manifest.webmanifest' }));
  addEventListener('load', () => {
    navigator.serviceWorker.register('sw.js').catch((error) => console.warn(`the page cannot work offline: ${error.message}`));
  });
}
