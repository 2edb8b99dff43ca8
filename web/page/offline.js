'use strict';
// What makes the page an app that opens offline and installs to a home
// screen: the manifest and its large icon, and the service worker, which keeps
// the page's files for the next load, with or without the network (sw.js).
// None of it is needed for the first frame, so it comes once that is drawn
// (the tab's small icon is in the page: without it a browser asks for
// /favicon.ico). A newer build's worker takes over then too: this page has
// its files already.
whenDrawn.push(function keepOffline() {
  for (var link of [['manifest', 'manifest.webmanifest'], ['apple-touch-icon', 'icons/bumpmap-256.png']]) {
    var element = document.createElement('link');
    element.rel = link[0];
    element.href = link[1];
    document.head.appendChild(element);
  }
  if (!('serviceWorker' in navigator)) return;
  navigator.serviceWorker.register('sw.js').then(function (registration) {
    var takeOver = function (worker) {
      if (worker.state === 'installed') worker.postMessage('take-over');
    };
    if (registration.waiting) takeOver(registration.waiting);
    registration.addEventListener('updatefound', function () {
      var worker = registration.installing;
      worker.addEventListener('statechange', function () { takeOver(worker); });
    });
  }, function () { /* no offline copy: the page works as before */ });
});
