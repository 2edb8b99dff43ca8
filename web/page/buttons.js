'use strict';
// The buttons send their keys. A click or tap gives the keyboard to the
// picture, not the button, so that the next key goes to the demo (in another
// page's frame too, which takes keys only while it has the focus). The step buttons send their key as the pointer goes down and repeat
// it while it is held, as a held key does; the toggles act on the click. A
// click from the keyboard (Space or Return on a focused button) sends the key
// once.
var REPEAT_DELAY_MS = 400;
var REPEAT_EVERY_MS = 40;
var repeating = null;
function stopRepeat() {
  clearTimeout(repeating);
  repeating = null;
}
whenEnded.push(stopRepeat);
window.addEventListener('blur', stopRepeat);
for (var button of document.querySelectorAll('.buttons button')) {
  button.addEventListener('pointerdown', function (event) {
    event.preventDefault();
    canvas.focus({ preventScroll: true });
  });
}
for (var button of document.querySelectorAll('.buttons button[data-key]')) {
  var key = button.dataset.key;
  var step = button.hasAttribute('data-repeat');
  button.addEventListener('click', function (key, step, event) {
    if (!step || event.detail === 0) toProgram(key);
  }.bind(null, key, step));
  if (!step) continue;
  button.addEventListener('pointerdown', function (key, event) {
    if (event.button !== 0 || ended) return;
    stopRepeat();
    toProgram(key);
    var again = function () {
      if (ended) return;
      toProgram(key);
      repeating = setTimeout(again, REPEAT_EVERY_MS);
    };
    repeating = setTimeout(again, REPEAT_DELAY_MS);
  }.bind(null, key));
  for (var type of ['pointerup', 'pointercancel', 'pointerleave']) {
    button.addEventListener(type, stopRepeat);
  }
  button.addEventListener('contextmenu', function (event) { event.preventDefault(); });
}
