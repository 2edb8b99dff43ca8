// What the browser tests read of the page, put into the copy of the page they
// serve, before the page's own scripts: the page users get carries none of it.
// After each animation frame in which the program drew: a copy of the drawing
// buffer (lastFrame, a PNG address) while keepFrame is set, each one in
// recorded while it is an array, and while measuring, the page's own work in
// the frame (ms, with the GPU drained first, so that only this frame's calls
// count) and when it ended. keysSent counts the keys the program was given,
// framesBeforeFirst the animation frames that ran before the first that drew.
'use strict';
window.bumpmapTest = { keepFrame: false, lastFrame: null, recorded: null, measuring: false,
                       work: [], times: [], keysSent: 0, framesBeforeFirst: 0 };
(function () {
  // Each key the program is given, however the page took it. Emscripten's
  // first call of an export puts the export itself in its place, hence the
  // setter.
  var counting = false;
  function countKeys() {
    var Module = window.Module;
    if (counting || !Module || typeof Module._webKey !== 'function') return;
    counting = true;
    ['_webKey', '_webSpecialKey'].forEach(function (name) {
      var give = Module[name];
      Object.defineProperty(Module, name, {
        get: function () {
          return function (key) {
            window.bumpmapTest.keysSent++;
            return give(key);
          };
        },
        set: function (export_) { give = export_; }
      });
    });
  }
  var request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = function (callback) {
    return request(function (time) {
      var test = window.bumpmapTest;
      countKeys();
      var stats = window.bumpmapStats;
      var gl = window.Module && window.Module.ctx;
      if (test.measuring && gl) gl.finish();
      var before = stats ? stats.frames : 0;
      var start = performance.now();
      try {
        callback(time);
      } finally {
        if (!stats || stats.frames === 0) test.framesBeforeFirst++;
        if (stats && stats.frames !== before) {
          var now = performance.now();
          if (test.measuring) {
            test.work.push(now - start);
            test.times.push(now);
          }
          if (test.keepFrame || test.recorded) {
            var frame = document.getElementById('canvas').toDataURL('image/png');
            if (test.keepFrame) test.lastFrame = frame;
            if (test.recorded) test.recorded.push(frame);
          }
        }
      }
    });
  };
})();
