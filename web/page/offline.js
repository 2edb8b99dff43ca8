'use strict';
// Once the page has all of its files, the service worker keeps them for the
// next load, with or without the network (sw.js). A newer build's worker
// takes over then too: this page has its files already.
Module.postRun.push(function keepOffline() {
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
