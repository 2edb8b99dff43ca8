'use strict';
// The view is laid out as soon as there is a page to lay out, before the rest
// of it arrives: a slow network shows each part as it comes, and nothing shown
// may move. Layouts as the program takes them: 0 one patch, 1 both side by
// side, where there is room for both at full size (in full screen or another
// page's frame, where the picture is wider than tall), 2 one above the other.
var bothPatches = /[?&]compare\b/.test(location.search);
var embedded = /[?&]embed\b/.test(location.search);
document.body.classList.toggle('embedded', embedded);
var pageLayout = 0;
function fullScreenElement() {
  return document.fullscreenElement || document.webkitFullscreenElement || null;
}
function roomForBothSideBySide() {
  return fullScreenElement() || embedded ? innerWidth >= innerHeight
                                         : document.querySelector('main').clientWidth >= 900;
}
// One patch needs no measure of the page, which would lay it out before its
// time.
function layOutPage() {
  pageLayout = !bothPatches ? 0 : roomForBothSideBySide() ? 1 : 2;
  document.body.classList.toggle('both', bothPatches);
  document.body.classList.toggle('side', pageLayout === 1);
  document.body.classList.toggle('stacked', pageLayout === 2);
  return pageLayout;
}
layOutPage();
// The full-screen button only where the browser has full screen.
document.body.classList.toggle('full-screen-able',
                               !!(document.fullscreenEnabled || document.webkitFullscreenEnabled));
