'use strict';
// What the page says when this browser cannot run the demo.
function fail(text) {
  var failed = document.getElementById('failed');
  failed.hidden = false;
  failed.textContent = text;
}
if (typeof WebAssembly !== 'object') fail('This browser has no WebAssembly, which the demo needs.');
canvas.addEventListener('webglcontextcreationerror', function (event) {
  fail('This browser could not start WebGL' +
       (event.statusMessage ? ' (' + event.statusMessage + ')' : '') +
       ', which the demo needs. Reloading the page may help.');
});
