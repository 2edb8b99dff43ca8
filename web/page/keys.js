'use strict';
// The demo's keys by what they mean, KeyboardEvent.key, whatever the browser
// and the keyboard's layout: '+' is '+' with Shift or without, on the main
// keys or the keypad. No key code decides. The demo takes only its own keys,
// with no Ctrl, Alt or Meta: every other key, Tab and the browser's shortcuts
// among them, stays the browser's. While a control has the keyboard's focus,
// Space and Return press it, as on any page; in full screen, Escape leaves it.
function controlFocused() {
  var focused = document.activeElement;
  return focused !== null && focused !== canvas &&
         focused.matches('button, a[href], input, select, textarea');
}
window.addEventListener('keydown', function (event) {
  var key = event.key;
  if (ended || !started || !event.isTrusted || event.isComposing) return;
  if (!characterKeys.has(key) && !specialKeys.has(key)) return;
  if (event.ctrlKey || event.altKey || event.metaKey) return;
  if ((key === ' ' || key === 'Enter') && controlFocused()) return;
  if (key === 'Escape' && fullScreenElement()) return;
  event.preventDefault();
  toProgram(key);
});
