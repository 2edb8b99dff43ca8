'use strict';
// The view in the page's address, in short words a person can read and edit:
// #displaced&wireframe&tilt=10&turn=-10&roll=0&light=90&circling. Opening such
// an address opens that view, the picture bit for bit as the same keys give it
// from the start; the address then follows the view, replacing itself rather
// than adding a history entry a step, so that Back still leaves the page. The
// starting view is the plain address. What cannot be read is refused word by
// word, said in a note, and the rest opens; nothing of the address is ever put
// into the page but as text.
var VIEW_ANGLES = [['tilt', 30], ['turn', 0], ['roll', 0], ['light', 0]];
var VIEW_SWITCHES = [['wireframe', 'filled'], ['displaced', 'bumped'], ['circling', 'still']];
// Every whole degree up to 2^24 is a float, exactly; a step adds exactly one.
var LARGEST_ANGLE = 16777216;
var LONGEST_ADDRESS_VIEW = 200;

// The view an address names: the start's, with the words read changed, and
// what was refused, each as [word, why].
function readAddressView(hash) {
  var view = { tilt: 30, turn: 0, roll: 0, light: 0, wireframe: false, displaced: false,
               circling: false };
  var refused = [];
  var text = hash.replace(/^#/, '');
  if (text.length > LONGEST_ADDRESS_VIEW) {
    refused.push([text.slice(LONGEST_ADDRESS_VIEW, LONGEST_ADDRESS_VIEW + 24) + '…',
                  'beyond the first ' + LONGEST_ADDRESS_VIEW + ' characters']);
    text = text.slice(0, LONGEST_ADDRESS_VIEW).replace(/&[^&]*$/, '');
  }
  var named = {};
  for (var raw of text.split('&')) {
    if (raw === '') continue;
    var word;
    try { word = decodeURIComponent(raw); } catch (error) { word = raw; }
    var parts = word.split('=');
    var name = parts[0].toLowerCase();
    var angle = VIEW_ANGLES.find(function (pair) { return pair[0] === name; });
    var toggle = VIEW_SWITCHES.find(function (pair) { return pair.indexOf(name) >= 0; });
    var key = angle ? name : toggle ? toggle[0] : null;
    if (!key) {
      refused.push([word, 'not a word of the view']);
    } else if (named[key]) {
      refused.push([word, 'said again']);
    } else if (toggle) {
      if (parts.length > 1) refused.push([word, 'takes no value']);
      else {
        view[key] = name === toggle[0];
        named[key] = true;
      }
    } else if (parts.length !== 2 || !/^[+-]?[0-9]+$/.test(parts[1])) {
      refused.push([word, 'not a whole number of degrees']);
    } else if (Math.abs(Number(parts[1])) > LARGEST_ANGLE) {
      refused.push([word, 'beyond ' + LARGEST_ANGLE + ' degrees']);
    } else {
      view[key] = Number(parts[1]) + 0; // -0 is no angle the keys reach
      named[key] = true;
    }
  }
  return { view: view, refused: refused };
}

// The address of a view: its words where it differs from the start.
function viewAddress(view) {
  var words = [];
  if (view.displaced) words.push('displaced');
  if (view.wireframe) words.push('wireframe');
  for (var pair of VIEW_ANGLES) {
    if (view[pair[0]] !== pair[1]) words.push(pair[0] + '=' + view[pair[0]]);
  }
  if (view.circling) words.push('circling');
  return words.length ? '#' + words.join('&') : '';
}
