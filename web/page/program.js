'use strict';
// The program and what the page knows of it: it has started once main has
// run, and ended once Escape has called exit. Each of the page's parts adds to
// Module.postRun what it does once it has started.
// The program comes last in the page, its WebAssembly inside it, compiled and
// run as it is parsed: it has started before the browser's first animation
// frame, which draws the picture. Frames are asked for only from then on; one
// asked for earlier would be drawn empty, and some browsers draw their second
// frame long after their first.
// bumpmapStats holds the figures anyone may read: frames drawn, when the
// first came (ms from navigation) and the exit status.
var canvas = document.getElementById('canvas');
var started = false;
var ended = false;
var bumpmapStats = { frames: 0, firstFrameAt: null, exitStatus: null };
var Module = {
  canvas: canvas,
  requestFrame: function () { requestFrame(); },
  postRun: [function () {
    started = true;
    requestFrame();
  }]
};

// A key for the program: a character for its keyboard callback (its code), or
// a named key for its special-key callback (GLUT's code).
var characterKeys = new Map([[' ', 32], ['Enter', 13], ['Escape', 27], ['a', 97], ['+', 43],
                             ['-', 45]]);
var specialKeys = new Map([['ArrowLeft', 100], ['ArrowUp', 101], ['ArrowRight', 102],
                           ['ArrowDown', 103], ['PageUp', 104], ['PageDown', 105]]);
function toProgram(key) {
  if (ended || !started) return;
  try {
    if (characterKeys.has(key)) Module._webKey(characterKeys.get(key));
    else Module._webSpecialKey(specialKeys.get(key));
    followView(); // Return changes the view with no frame
  } catch (thrown) {
    if (!thrown || thrown.name !== 'ExitStatus') throw thrown;
    endDemo(thrown.status);
  }
}

// The program ends through the C library's exit, which unwinds the program's
// stack with an ExitStatus thrown out of its key callback. It is the
// program's end, not an error: stop the orbit and every key, and say so.
function endDemo(status) {
  ended = true;
  bumpmapStats.exitStatus = status;
  try { Module._webEnd(); } catch (e) { /* the runtime may be gone */ }
  canvas.classList.add('ended');
  document.getElementById('ended').hidden = false;
  for (var button of document.querySelectorAll('.buttons button')) button.disabled = true;
  for (var stop of whenEnded) stop();
}
var whenEnded = [];
// What waits for the first frame, run in the task after it.
var whenDrawn = [];
document.getElementById('restart').addEventListener('click', function () {
  history.replaceState(null, '', openedAddress);
  location.reload();
});
