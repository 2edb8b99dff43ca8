'use strict';
// A drag on the picture turns the scene through the arrows' steps, one key
// (one call of the program's own special-key callback) per whole degree of
// the way from where the drag began: sideways as Left / Right, up and down as
// Up / Down. A degree is 2.5 CSS pixels of a picture 300 CSS pixels high, as
// the page shows it on a wide screen: a drag down one picture turns it 120
// degrees, across it 180, whatever its size on the screen (a phone's, full
// screen) and whatever the screen's pixel density.
var PAGE_PICTURE_HEIGHT = 300;
var PAGE_PIXELS_PER_DEGREE = 2.5;
var drag = null;
canvas.addEventListener('pointerdown', function (event) {
  if (!event.isPrimary || event.button !== 0 || ended || !started) return;
  event.preventDefault();
  canvas.focus({ preventScroll: true });
  canvas.setPointerCapture(event.pointerId);
  drag = { pointer: event.pointerId, x: event.clientX, y: event.clientY, across: 0, down: 0 };
});
canvas.addEventListener('pointermove', function (event) {
  if (!drag || event.pointerId !== drag.pointer || ended) return;
  var pictureHeight = canvas.getBoundingClientRect().height / (pageLayout === 2 ? 2 : 1);
  var degrees = function (cssPixels) {
    return Math.trunc(cssPixels * PAGE_PICTURE_HEIGHT / pictureHeight / PAGE_PIXELS_PER_DEGREE);
  };
  var across = degrees(event.clientX - drag.x);
  var down = degrees(event.clientY - drag.y);
  for (; drag.across < across; drag.across++) toProgram('ArrowRight');
  for (; drag.across > across; drag.across--) toProgram('ArrowLeft');
  for (; drag.down < down; drag.down++) toProgram('ArrowDown');
  for (; drag.down > down; drag.down--) toProgram('ArrowUp');
});
for (var type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
  canvas.addEventListener(type, function () { drag = null; });
}
