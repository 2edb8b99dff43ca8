'use strict';
// The page inside another (?embed): the picture alone, filling the frame, with
// one row of buttons and a link to the full page. Keys reach the demo only
// while the frame has the focus, as a frame's do; the picture says so until
// it has it.
if (embedded) {
  var focusHint = document.getElementById('focus-hint');
  var showFocusHint = function () { focusHint.hidden = document.hasFocus(); };
  window.addEventListener('focus', showFocusHint);
  window.addEventListener('blur', showFocusHint);
  showFocusHint();
}
