'use strict';
// The view as it stands: said in words by the picture, kept in the address
// (address.js) and copied as a link, read from the program after each frame it
// draws. A held button or the orbit changes it many times a second, so the
// words and the address follow at most twice a second, the last change always
// among them: browsers limit how often a page may replace its address, and a
// screen reader reads out each new line. While the light circles, the line
// says so rather than giving its angle.
var viewLine = document.getElementById('view-line');
var addressNote = document.getElementById('address-note');
var fullPageLink = document.getElementById('full-page');
var VIEW_EVERY_MS = 500;
var shownView = null;
var viewShowing = null;
var viewShownAt = -Infinity;
// Start again opens the page as it was opened, with the view its address named.
var openedAddress = location.href;

function programView() {
  var value = Module._webViewValue;
  return { tilt: value(0), turn: value(1), roll: value(2), light: value(3),
           wireframe: value(4) === 0, displaced: value(5) === 1, circling: value(6) === 1 };
}

function viewWords(view) {
  return (view.displaced ? 'displaced' : 'bumped') + ', ' +
         (view.wireframe ? 'wireframe' : 'filled') + ' · tilt ' + view.tilt + '°, turn ' +
         view.turn + '°, roll ' + view.roll + '° · light ' +
         (view.circling ? 'circling' : view.light + '°');
}

// After each frame the program drew.
function followView() {
  var view = programView();
  if (shownView && Object.keys(view).every(function (name) {
    return view[name] === shownView[name];
  })) return;
  shownView = view;
  if (viewShowing === null) {
    viewShowing = setTimeout(showView,
                             Math.max(0, viewShownAt + VIEW_EVERY_MS - performance.now()));
  }
}

function showView() {
  clearTimeout(viewShowing);
  viewShowing = null;
  viewShownAt = performance.now();
  if (ended) return;
  viewLine.textContent = viewWords(shownView);
  var address = viewAddress(shownView);
  history.replaceState(history.state, '', location.pathname + location.search + address);
  fullPageLink.href = 'index.html' + location.search.replace(/[?&]embed\b/, '').replace(/^&/, '?') +
                      address;
}

// The view an address names, opened as the program's; what was refused, said.
function openAddressView() {
  var read = readAddressView(location.hash);
  var view = read.view;
  Module._webOpenView(view.tilt, view.turn, view.roll, view.light, view.wireframe ? 0 : 1,
                      view.displaced ? 1 : 0, view.circling ? 1 : 0);
  followView();
  addressNote.hidden = read.refused.length === 0;
  addressNote.textContent = read.refused.length === 0 ? '' :
      'Left out of the view in the address, which opened without it: ' +
      read.refused.map(function (refusal) {
        var word = refusal[0].length > 40 ? refusal[0].slice(0, 40) + '…' : refusal[0];
        return '“' + word + '” (' + refusal[1] + ')';
      }).join(', ') + '.';
}
Module.postRun.push(function () {
  if (location.hash.length > 1) openAddressView();
});
window.addEventListener('hashchange', function () {
  if (started && !ended) openAddressView();
});

document.getElementById('copy-link').addEventListener('click', function () {
  var button = this;
  if (shownView) showView();
  var said = function (text) {
    button.textContent = text;
    setTimeout(function () { button.textContent = 'Copy link'; }, 2000);
  };
  var copy = navigator.clipboard ? navigator.clipboard.writeText(location.href)
                                 : Promise.reject(new Error('no clipboard'));
  copy.then(function () { said('Copied'); }, function () { said('Not copied'); });
});
