'use strict';
// The program's frames: one per animation frame that it asks for (a posted
// redisplay, or its idle callback while the light circles, which then runs
// once a frame, just before the frame is drawn), at the canvas's shown size
// in device pixels: its CSS size times devicePixelRatio, rounded. The picture
// is then the window's at that many pixels, sharp on any screen. The size is
// taken again whenever the canvas's box or the pixel density changes (a zoom,
// another screen, a phone turned, full screen), and applied in the frame that
// draws at it, as setting the buffer's size clears it.
var frameRequested = false;
var shownCss = null; // the canvas's CSS size, as last laid out
var viewGiven = '';  // layout and size, as the program has them

function requestFrame() {
  if (frameRequested || ended || !started) return;
  frameRequested = true;
  requestAnimationFrame(drawFrame);
}

function drawFrame() {
  if (ended || !started) {
    frameRequested = false;
    return;
  }
  giveView(); // asks for a redisplay, which this frame draws
  frameRequested = false;
  if (!Module._webFrame()) return;
  if (bumpmapStats.frames++ === 0) {
    bumpmapStats.firstFrameAt = performance.now();
    setTimeout(function () { for (var then of whenDrawn) then(); });
  }
  if (pageLayout !== 0) labelHalves();
  followView();
}

function giveView() {
  if (!shownCss) {
    var box = canvas.getBoundingClientRect();
    shownCss = [box.width, box.height];
  }
  var width = Math.round(shownCss[0] * devicePixelRatio);
  var height = Math.round(shownCss[1] * devicePixelRatio);
  var view = pageLayout + ' ' + width + ' ' + height;
  if (view === viewGiven || width < 1 || height < 1) return;
  viewGiven = view;
  canvas.width = width;
  canvas.height = height;
  Module._webSetCanvas(pageLayout, width, height);
}

new ResizeObserver(function (entries) {
  var box = entries[entries.length - 1].contentRect;
  shownCss = [box.width, box.height];
  requestFrame();
}).observe(canvas);
// A change of pixel density alone (another screen, a zoom) changes no CSS box.
(function watchPixelRatio() {
  matchMedia('(resolution: ' + devicePixelRatio + 'dppx)').addEventListener('change', function () {
    watchPixelRatio();
    requestFrame();
  }, { once: true });
})();
window.addEventListener('resize', requestFrame);
