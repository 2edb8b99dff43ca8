'use strict';
// Full screen: the picture alone on the whole screen, drawn at the screen's
// device pixels, with the keys, the drag and the orbit as on the page; both
// patches side by side, or one above the other on a screen taller than wide.
// The browser's Escape, or the picture's own button, leaves it. Where the
// browser has no Fullscreen API (an iPhone's Safari outside a home-screen
// app), or the page is in a frame that does not allow it, there is no button
// (layout.js).
var picture = document.querySelector('.picture');
var fullScreenButton = document.getElementById('full-screen');
if (document.body.classList.contains('full-screen-able')) {
  for (var button of document.querySelectorAll('button.full-screen')) {
    button.addEventListener('click', function () {
      if (fullScreenElement()) {
        (document.exitFullscreen || document.webkitExitFullscreen).call(document);
        return;
      }
      var asked = (picture.requestFullscreen || picture.webkitRequestFullscreen).call(picture);
      // Refused (no user gesture, a frame's policy): the page stays as it is.
      if (asked) asked.catch(function () {});
    });
  }
  for (var type of ['fullscreenchange', 'webkitfullscreenchange']) {
    document.addEventListener(type, function () {
      fullScreenButton.setAttribute('aria-pressed', String(fullScreenElement() !== null));
      showLayout();
    });
  }
}
