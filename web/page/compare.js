'use strict';
// The side-by-side view: both patches from the one view state, each half
// drawn as the desktop window draws that patch at the half's size. The page
// has its layout already (layout.js); the program follows in the next frame.
var compareButton = document.getElementById('compare');
var labelled = -1;
function showLayout() {
  compareButton.setAttribute('aria-pressed', String(bothPatches));
  if (ended) return;
  var layout = layOutPage();
  canvas.setAttribute('aria-label', layout ? 'Bump mapping, both patches' : 'Bump mapping');
  requestFrame();
}
// Each half says which patch it shows; Space swaps them.
function labelHalves() {
  var firstDisplaced = Module._webFirstDisplaced();
  if (firstDisplaced === labelled) return;
  labelled = firstDisplaced;
  var names = ['bumped (flat)', 'displaced'];
  document.getElementById('first-label').textContent = names[firstDisplaced];
  document.getElementById('second-label').textContent = names[1 - firstDisplaced];
}
compareButton.addEventListener('click', function () {
  bothPatches = !bothPatches;
  labelled = -1;
  // The address says which view is open, so that it can be shared or reloaded.
  var query = location.search.replace(/^\?/, '').split('&').filter(function (word) {
    return word && word !== 'compare';
  });
  if (bothPatches) query.push('compare');
  history.replaceState(null, '', location.pathname + (query.length ? '?' + query.join('&') : '') +
                       location.hash);
  showLayout();
});
window.addEventListener('resize', showLayout);
showLayout();
