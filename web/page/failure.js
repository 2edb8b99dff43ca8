'use strict';
// What the page says when this browser cannot run the demo.
function fail(text) {
  var failed = document.getElementById('failed');
  failed.hidden = false;
  failed.textContent = text;
}
if (typeof WebAssembly !== 'object') fail('This browser has no WebAssembly, which the demo needs.');
// Anything thrown before the program has started (its WebAssembly refused,
// say) leaves no picture: say so, unless the page has said why already.
window.addEventListener('error', function () {
  if (!started && document.getElementById('failed').hidden)
    fail('The demo could not start. Reloading the page may help.');
});
canvas.addEventListener('webglcontextcreationerror', function (event) {
  fail('This browser could not start WebGL' +
       (event.statusMessage ? ' (' + event.statusMessage + ')' : '') +
       ', which the demo needs. Reloading the page may help.');
});
