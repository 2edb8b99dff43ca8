"""Browser tests of the web page, one description for every engine:
Chromium, Firefox and WebKitGTK (web/tests/engines.py).

Usage: browser_test.py [--engine NAME] PAGE_DIR NATIVE_DIR [TEST...]
           compare the page with the desktop program's frames in NATIVE_DIR
       browser_test.py [--engine NAME] --measure PAGE_DIR
           time the page's frames per view
NAME is chromium (the default), firefox or webkitgtk. Exits 77, saying why,
when that engine is not installed here.

The page is served from PAGE_DIR on 127.0.0.1 as plain static files. Each test
loads it afresh. The desktop frames are PNGs named after the states in
tests/steps.txt, each reached from the one before with the keys listed there:
NATIVE_DIR's at the window's 450 x 300, NATIVE_DIR-WxH's at other sizes. Those
that are not there are made by the harness ($BUMPMAP_DRIVE) from the program
($BUMPMAP) at the size the page draws.
"""

import math
import os
import re
import shutil
import statistics
import subprocess
import sys
import time
import unittest
import urllib.parse

from selenium.webdriver.common.keys import Keys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import engines  # noqa: E402 (after the path above: it uses web/serve.py)
from engines import CHROMIUM_FLAGS, KEYPAD_MINUS, KEYPAD_PLUS, PHONE, WebGLDidNotStart, save_png  # noqa: E402,F401

# RMSE against the desktop frame, as a fraction of full scale. Filled views
# differ only where a browser's rasteriser rounds an edge or a colour
# otherwise than Mesa's; wireframe views are single-pixel lines, where a line
# one pixel off counts twice.
FILLED_RMSE = 0.01
WIREFRAME_RMSE = 0.08

ENGINE = engines.Chromium
PAGE_DIR = None
NATIVE_DIR = None
OUT_DIR = None


def read_steps():
    steps = []
    with open(os.path.join(HERE, "..", "..", "tests", "steps.txt"), encoding="utf-8") as lines:
        for line in lines:
            words = line.split()
            if words and not words[0].startswith("#"):
                steps.append((words[0], words[1:]))
    return steps


def rmse(a, b):
    """Root mean square difference of two pictures' RGB, 0 to 1."""
    result = subprocess.run(
        ["compare", "-metric", "RMSE", "-alpha", "off", a, b, "null:"],
        capture_output=True, text=True, check=False)
    found = re.search(r"\(([0-9.e+-]+)\)", result.stderr)
    if result.returncode > 1 or not found:
        raise RuntimeError(f"compare failed on {a} and {b}: {result.stderr}")
    return float(found.group(1))


def png_size(path):
    with open(path, "rb") as png:
        header = png.read(24)
    return int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")


def desktop_frame(state, size=(450, 300)):
    """The desktop window's frame of a state, at a size in pixels: the one
    made for every port, or made now by the harness with the window at that
    size (each size once a run, every state up to the last one asked for)."""
    width, height = size
    folder = NATIVE_DIR if size == (450, 300) else f"{NATIVE_DIR}-{width}x{height}"
    frame = os.path.join(folder, f"{state}.png")
    if os.path.exists(frame):
        return frame
    folder = os.path.join(OUT_DIR, f"desktop-{width}x{height}")
    frame = os.path.join(folder, f"{state}.png")
    if not os.path.exists(frame):
        steps = os.path.join(HERE, "..", "..", "tests", "steps.txt")
        subprocess.run([os.environ["BUMPMAP_DRIVE"], "--screen", f"{width + 64}x{height + 64}x24",
                        "--size", f"{width}x{height}", "--steps", steps, "--until", state,
                        "--save", folder, "--", os.environ["BUMPMAP"]], check=True,
                       stdout=subprocess.DEVNULL)
    return frame


def check_against_desktop(label, picture, state, report, failures):
    """Compares a picture with the desktop's frame of a state at the same
    size, within the limit for its kind of picture: adds a line to report, and
    label to failures when it is over the limit."""
    difference = rmse(picture, desktop_frame(state, png_size(picture)))
    limit = WIREFRAME_RMSE if "wireframe" in state else FILLED_RMSE
    report.append(f"  {label:34} RMSE {difference * 100:6.3f} % (limit {limit * 100:g} %)")
    if difference > limit:
        failures.append(label)


def page_messages(entries):
    """The console's messages, less the one that headless Chromium writes itself:
    with --disable-gpu it composites in software, so it reads every WebGL frame
    back from SwiftShader and says so ("GPU stall due to ReadPixels"); the page
    reads no pixels."""
    return [entry["message"] for entry in entries
            if not (entry.get("source") == "rendering"
                    and "GL Driver Message" in entry["message"]
                    and "GPU stall due to ReadPixels" in entry["message"])]


def js_round(number):
    """Rounded as JavaScript's Math.round does: halves up."""
    return math.floor(number + 0.5)


def crop(path, width, height, x, y, out):
    """The width x height part of a picture at x, y."""
    subprocess.run(["convert", path, "-crop", f"{width}x{height}+{x}+{y}", "+repage", out],
                   check=True)
    return out


def halves(frame, side_by_side, out):
    """A frame of both patches as its two halves, left and right or top and
    bottom, as the page divides it (the odd pixel to the second)."""
    width, height = png_size(frame)
    if side_by_side:
        first = width // 2
        return (crop(frame, first, height, 0, 0, out % 1),
                crop(frame, width - first, height, first, 0, out % 2))
    first = height // 2
    return (crop(frame, width, first, 0, 0, out % 1),
            crop(frame, width, height - first, 0, first, out % 2))


def open_page(query="", phone=False, page_in_parts=False, ratio=1, page="index.html"):
    """The page in a fresh browser of the engine under test. Under a heavy
    load headless Chromium now and then fails to create SwiftShader's WebGL
    context; the page then says so, and a second browser is tried. A page
    that never gets one still fails."""
    ENGINE.page_dir = PAGE_DIR
    for attempt in range(3):
        try:
            return ENGINE(query, phone, page_in_parts, ratio, page)
        except WebGLDidNotStart as error:
            print(f"\n  attempt {attempt + 1}: {error}", file=sys.stderr)
    raise AssertionError("WebGL did not start in three browsers")


# Records every trusted keydown that the page sees; read once the page's own
# handler has had it: the key, with or without Shift, from which key of the
# keyboard, and whether the page took it.
RECORD_KEYDOWNS = (
    "window.keydowns = [];"
    "window.addEventListener('keydown', function (e) { keydowns.push(e); }, true);")
READ_KEYDOWNS = (
    "return keydowns.filter(e => e.isTrusted && e.key !== 'Shift').map(e =>"
    " [e.key, e.shiftKey, e.code, e.defaultPrevented])")


class PageTest(unittest.TestCase):
    """The page on a screen of two device pixels to a CSS pixel, as most
    laptops' and phones' are: drawn at the device's pixels, it is the
    desktop window's picture at twice the size."""

    def setUp(self):
        self.browser = open_page(ratio=2)
        self.addCleanup(self.browser.close)

    def assert_console_clean(self):
        messages = page_messages(self.browser.console())
        self.assertEqual(messages, [], "the page wrote to the browser console")

    def out(self, name):
        return os.path.join(OUT_DIR, name)

    def test_views_and_keys_match_the_desktop(self):
        """Every state of tests/steps.txt: the same keys give the desktop's
        picture, at the device's pixels."""
        self.assertEqual(self.browser.canvas_size(), [900, 600, 450, 300])
        report, failures = [], []
        for index, (name, keys) in enumerate(read_steps()):
            if keys:
                self.browser.press(*keys)
            page = self.browser.capture(self.out(f"page-{name}.png"))
            if index == 0:
                self.browser.screenshot(self.out("page.png"))
            check_against_desktop(name, page, name, report, failures)
        # The address has followed the view; a view given as an address opens
        # the picture its keys give, pixel for pixel.
        views, keys = {}, []
        for name, step_keys in read_steps():
            keys += step_keys
            views[name] = view_address(view_after(keys))
        self.browser.wait(lambda: self.browser.js("return location.hash") == views[name],
                          f"the address {views[name]}")
        for name in ("displaced-wireframe", "page-down", "pair-displaced-wireframe"):
            self.browser.open("index.html" + views[name])
            opened = self.browser.capture(self.out(f"address-{name}.png"))
            self.assertEqual(rmse(opened, self.out(f"page-{name}.png")), 0.0,
                             f"{views[name]} is not the picture its keys give")
            check_against_desktop(f"{name}, from {views[name]}", opened, name, report, failures)
        print("\npage against the desktop program:\n" + "\n".join(report), file=sys.stderr)
        self.assertEqual(failures, [], "states where the page differs from the desktop")
        self.assert_console_clean()

    def test_plus_and_minus_with_or_without_shift_and_on_the_keypad(self):
        """'+' and '-' move the light as on the desktop however the keyboard
        gives them: a key of its own without Shift (German, Nordic, Swiss
        layouts), Shift and '=' (US), or the keypad."""
        browser = self.browser
        browser.js(RECORD_KEYDOWNS)
        report, failures = [], []
        # From the first frame to the state "plus", then to "minus" and back.
        steps = dict(read_steps())
        up, down = len(steps["plus"]), len(steps["minus"])
        ways = [
            ("'+' without Shift", "plus", up, lambda n: browser.type_unshifted(*"+" * n), "+", False),
            ("'-' without Shift", "minus", down, lambda n: browser.type_unshifted(*"-" * n), "-", False),
            ("keypad '+'", "plus", down, lambda n: browser.keys(*[KEYPAD_PLUS] * n), "+", False),
            ("keypad '-'", "minus", down, lambda n: browser.keys(*[KEYPAD_MINUS] * n), "-", False),
            ("Shift and '+'", "plus", down, lambda n: browser.keys(*"+" * n, shift=True), "+", True),
        ]
        for label, state, count, type_keys, key, shift in ways:
            before = browser.frames()
            type_keys(count)
            browser.wait(lambda: browser.frames() > before, f"frame after {label}")
            browser.settle()
            seen = browser.js(READ_KEYDOWNS)
            browser.js("keydowns = []")
            # The keys went in as meant, and the page took each one.
            self.assertEqual(len(seen), count, f"{label}: keys seen")
            for seen_key, seen_shift, code, taken in seen:
                self.assertEqual((seen_key, seen_shift), (key, shift), f"{label}: typed as {code}")
                self.assertTrue(taken, f"{label}: the page left {code} to the browser")
            check_against_desktop(f"{label} x {count}", browser.capture(self.out(f"keys-{state}.png")),
                                  state, report, failures)
        print("\n" + "\n".join(report), file=sys.stderr)
        self.assertEqual(failures, [], "where '+' or '-' did not move the light as on the desktop")
        self.assert_console_clean()

    def test_layout_and_full_screen_at_the_device_pixels(self):
        """On a wide screen the key table stands beside the picture. The
        picture follows a change of pixel density, where the engine can make
        one. Full screen fills what the browser gives it with the picture
        alone, drawn at its device pixels as the window would be at that size;
        keys work there, and leaving it gives back the page as it was."""
        browser = self.browser
        canvas, table = browser.js(
            "return [canvas.getBoundingClientRect().toJSON(),"
            " document.querySelector('table').getBoundingClientRect().toJSON()]")
        self.assertEqual((canvas["width"], canvas["height"]), (450, 300))
        self.assertGreater(table["left"], canvas["right"], "the key table is not beside the picture")
        self.assertLess(table["top"], canvas["bottom"], "the key table is not beside the picture")
        report, failures = [], []
        if ENGINE.changes_ratio:
            # The window moved to a screen of one device pixel to one, and back.
            for ratio, size in ((1, [450, 300, 450, 300]), (2, [900, 600, 450, 300])):
                browser.set_ratio(ratio)
                browser.wait_drawn(lambda: browser.canvas_size() == size,
                                   f"the picture drawn at {ratio} device pixels to one")
                check_against_desktop(f"at ratio {ratio}", browser.capture(
                    self.out(f"ratio-{ratio}.png")), "start", report, failures)
        if not browser.js("return document.fullscreenEnabled"):
            self.assertEqual(failures, [], "a change of pixel density")
            self.assertFalse(browser.shown("#full-screen"), "a full-screen button that cannot work")
            self.skipTest(f"{ENGINE.name} has no Fullscreen API here")
        browser.click(browser.find("#full-screen"))
        browser.wait_drawn(lambda: browser.js(
            "var box = canvas.getBoundingClientRect();"
            "return document.fullscreenElement !== null && box.width === innerWidth"
            " && box.height === innerHeight"
            " && canvas.width === Math.round(innerWidth * devicePixelRatio)"
            " && canvas.height === Math.round(innerHeight * devicePixelRatio)"),
            "the picture filling the screen at its device pixels")
        shown = browser.js("return [innerWidth, innerHeight, screen.width, screen.height]")
        full = browser.last_frame(self.out("full-screen.png"))
        print(f"\nfull screen: {shown[0]} x {shown[1]} CSS pixels of a {shown[2]} x {shown[3]}"
              f" screen, drawn {' x '.join(map(str, png_size(full)))}", file=sys.stderr)
        check_against_desktop("full screen", full, "start", report, failures)
        browser.press("space")
        check_against_desktop("full screen, Space", browser.last_frame(self.out("full-screen-space.png")),
                              "displaced", report, failures)
        # Escape there is the browser's, which leaves full screen: it never
        # ends the demo. Where the driver's Escape does not reach the
        # browser, the picture's own button leaves.
        browser.keys(Keys.ESCAPE)
        browser.settle()
        self.assertFalse(browser.js("return ended"), "Escape in full screen ended the demo")
        if browser.js("return document.fullscreenElement !== null"):
            browser.click(browser.find("#leave-full-screen"))
        browser.wait_drawn(lambda: browser.js("return document.fullscreenElement === null"
                                              " && canvas.width === 900"),
                           "the page back from full screen")
        self.assertEqual(browser.canvas_size(), [900, 600, 450, 300])
        check_against_desktop("back on the page", browser.capture(self.out("after-full-screen.png")),
                              "displaced", report, failures)
        print("\n".join(report), file=sys.stderr)
        self.assertEqual(failures, [], "full screen")
        self.assert_console_clean()

    def test_buttons_send_the_keys(self):
        start = self.browser.capture(self.out("buttons-start.png"))
        before = self.browser.frames()
        self.browser.click(self.browser.find('button[title="Space"]'))
        self.browser.wait(lambda: self.browser.frames() > before, "frame after the Space button")
        self.browser.settle()
        displaced = self.browser.capture(self.out("buttons-displaced.png"))
        self.assertGreater(rmse(start, displaced), FILLED_RMSE)
        self.assertLessEqual(rmse(displaced, desktop_frame("displaced", png_size(displaced))),
                             FILLED_RMSE)
        # The button did not take the focus: the keyboard still drives the demo.
        self.browser.press("space")
        self.assertLessEqual(rmse(self.browser.capture(self.out("buttons-back.png")), start),
                             FILLED_RMSE)
        self.assert_console_clean()

    def test_unbound_keys_and_bad_addresses_change_nothing(self):
        browser = self.browser
        start = browser.capture(self.out("unbound-start.png"))
        before = browser.frames()
        browser.keys("A", "q", "1", "=", Keys.HOME, Keys.END, Keys.INSERT, Keys.F2, Keys.TAB,
                     Keys.BACKSPACE, Keys.DELETE)
        # A key the demo took would have asked for a frame as it came.
        browser.settle()
        self.assertEqual(browser.frames(), before, "an unbound key drew a frame")
        self.assertEqual(rmse(start, browser.capture(self.out("unbound-after.png"))), 0.0)
        self.assert_console_clean()
        # An address's words the page cannot read are each refused, named in a
        # note, as text, and the rest of the view opens; then the address is
        # the view's own.
        markup = "<img src=x onerror=window.injected=1>"
        refused = ["tilt=1.5", "turn=abc", "light=1e999", "roll=NaN", "wobble", "displaced",
                   "light=16777217", "wireframe=yes", markup]
        words = ["displaced"] + refused[:-1] + [urllib.parse.quote(markup)]
        long_tail = "x" * 300
        for address, state, expected in (("#" + "&".join(words), "displaced", refused),
                                         ("#displaced&wireframe&" + long_tail,
                                          "displaced-wireframe", [long_tail[:24]])):
            browser.open("index.html" + address)
            note = browser.js("var note = document.getElementById('address-note');"
                              "return note.hidden ? '' : note.textContent")
            print(f"\n  {note}", file=sys.stderr)
            for word in expected:
                self.assertIn(f"“{word}", note, "a refused word not named")
            self.assertIsNone(browser.js("return document.querySelector('img')"),
                              "the address went into the page as markup")
            self.assertIsNone(browser.js("return window.injected"))
            report, failures = [], []
            check_against_desktop(state, browser.capture(self.out(f"address-{state}.png")), state,
                                  report, failures)
            print("\n".join(report), file=sys.stderr)
            self.assertEqual(failures, [], "the rest of the view did not open")
            browser.wait(lambda: browser.js("return location.hash") ==
                         view_address(view_after(keys_up_to(state))), "the view's own address")
            self.assert_console_clean()

    def test_the_orbit_draws_every_degree_and_stops(self):
        """Return starts the light circling, a degree a frame: its first frames
        are the page's own pictures after one, two, three ... presses of '+'.
        Return again stops it where it is."""
        browser = self.browser
        degrees = 6
        by_hand = []
        for degree in range(1, degrees + 1):
            browser.press("plus")
            by_hand.append(browser.last_frame(self.out(f"orbit-plus-{degree}.png")))
        browser.press(*["minus"] * degrees)
        browser.record_frames()
        browser.keys(Keys.RETURN)
        browser.wait(lambda: browser.recorded(degrees), f"{degrees} frames of orbit")
        browser.keys(Keys.RETURN)
        browser.settle()
        stopped = browser.frames()
        circled = browser.recorded_frames(degrees, self.out("orbit-%d.png"))
        for degree, (frame, expected) in enumerate(zip(circled, by_hand), 1):
            self.assertEqual(rmse(frame, expected), 0.0,
                             f"frame {degree} of the orbit is not the light at {degree} degrees")
        # Stopped, it asks for no frame: the page is as still as it was, and
        # its address names where the light stopped.
        browser.settle()
        self.assertEqual(browser.frames(), stopped, "the orbit went on after Return")
        light = int(browser.js("return Module._webViewValue(3)"))
        browser.wait(lambda: browser.js("return location.hash") == f"#light={light}",
                     "the address of the light where it stopped")
        self.assert_console_clean()

    def test_escape_ends_the_demo_visibly(self):
        self.assertFalse(self.browser.shown("#ended"))
        self.browser.keys(Keys.RETURN)
        self.browser.keys(Keys.ESCAPE)
        self.browser.wait(lambda: self.browser.shown("#ended"), "line saying the demo ended")
        self.assertEqual(self.browser.js("return bumpmapStats.exitStatus"), 0)
        self.browser.settle()
        after = self.browser.frames()
        self.browser.keys(Keys.SPACE, "a", "+")
        self.browser.settle()
        self.assertEqual(self.browser.frames(), after, "the demo went on after Escape")
        self.assert_console_clean()
        # Start again: a fresh demo at its first frame.
        self.browser.mark_page()
        self.browser.click(self.browser.find("#restart"))
        self.browser.loaded()
        self.assertFalse(self.browser.shown("#ended"))
        page = self.browser.capture(self.out("restarted.png"))
        self.assertLessEqual(rmse(page, desktop_frame("start", png_size(page))), FILLED_RMSE)
        self.assert_console_clean()


# A drag's turn: one degree for every 2.5 of the picture's pixels, as the page has it.
PICTURE_PIXELS_PER_DEGREE = 2.5

# Records every key that a handler took from the browser (the page calls
# preventDefault on each key it hands the program).
RECORD_PREVENTED_KEYS = (
    "window.preventedKeys = []; var prevent = Event.prototype.preventDefault;"
    "Event.prototype.preventDefault = function () {"
    "  if (this.isTrusted && this.type === 'keydown') preventedKeys.push(this.key);"
    "  return prevent.call(this); };")


class HandsTest(unittest.TestCase):
    """The page without a mouse, by drag, by a held button, offline and from
    the disk."""

    def setUp(self):
        self.browser = open_page()
        self.addCleanup(self.browser.close)

    def out(self, name):
        return os.path.join(OUT_DIR, name)

    def assert_picture(self, state, name):
        report, failures = [], []
        check_against_desktop(name, self.browser.capture(self.out(f"{name}.png")), state,
                              report, failures)
        print("\n" + "\n".join(report), file=sys.stderr, end="")
        self.assertEqual(failures, [], f"{name}: not the desktop's {state}")

    def focused(self):
        return self.browser.js("var e = document.activeElement;"
                               "return e === canvas ? 'picture' : e.title || e.id || e.tagName")

    def keys(self, *keys, shift=False):
        self.browser.keys(*keys, shift=shift)

    def test_keyboard_only_session(self):
        browser = self.browser
        browser.js(RECORD_PREVENTED_KEYS)
        order = ["picture"] + browser.js(
            "return Array.from(document.querySelectorAll('.demo button, .demo a[href]'))"
            ".filter(b => b.getClientRects().length).map(b => b.title)")
        reached = []
        for _ in order:
            self.keys(Keys.TAB)
            reached.append(self.focused())
            outline = browser.js("return getComputedStyle(document.activeElement).outlineStyle")
            self.assertNotEqual(outline, "none", f"no focus drawn on {reached[-1]}")
        self.assertEqual(reached, order, "Tab's order")
        back = []
        for _ in order[1:]:
            self.keys(Keys.TAB, shift=True)
            back.append(self.focused())
        self.assertEqual(back, order[-2::-1], "Shift+Tab's order")
        self.keys(Keys.HOME, Keys.END, Keys.BACKSPACE, Keys.F5, Keys.F11)
        self.assertEqual(browser.js("return preventedKeys"), [],
                         "the page took keys that the demo does not use")
        # On the focused "a" button, Space and Return press it, once each,
        # and the demo does not see them; its own keys still reach it.
        self.keys(*[Keys.TAB] * order.index("a"))
        self.assertEqual(self.focused(), "a")
        before = browser.frames()
        self.keys(Keys.SPACE)
        browser.wait(lambda: browser.frames() > before, "frame after Space on the a button")
        browser.settle()
        self.assert_picture("bumped-wireframe", "keyboard-space-on-a")
        before = browser.frames()
        self.keys(Keys.RETURN)
        browser.wait(lambda: browser.frames() > before, "frame after Return on the a button")
        browser.settle()
        self.assert_picture("start", "keyboard-return-on-a")
        self.assertEqual(browser.js("return preventedKeys"), [], "the demo took Space or Return")
        browser.press("a")
        self.assertEqual(self.focused(), "a")
        self.assert_picture("bumped-wireframe", "keyboard-a-key-on-a")
        # Back on the picture, Space is the demo's again.
        self.keys(*[Keys.TAB] * order.index("a"), shift=True)
        self.assertEqual(self.focused(), "picture")
        browser.press("space")
        self.assert_picture("displaced-wireframe", "keyboard-space-on-picture")
        self.assertEqual(browser.js("return preventedKeys"), ["a", " "])
        self.assertEqual(page_messages(browser.console()), [])

    def test_drag_turns_as_the_arrow_keys(self):
        browser = self.browser
        history = browser.js("return history.length")
        browser.press(*keys_up_to("minus"))
        # Each state of tests/steps.txt reached by arrow keys alone, by a drag
        # of as many degrees and 0.4 of one more, which the page must drop.
        directions = {"Left": (-1, 0), "Right": (1, 0), "Up": (0, -1), "Down": (0, 1)}
        for state, keys in read_steps():
            if state not in ("left", "right", "up", "down"):
                continue
            x, y = directions[keys[0]]
            pixels = round((len(keys) + 0.4) * PICTURE_PIXELS_PER_DEGREE)
            browser.drag(x * pixels, y * pixels)
            self.assert_picture(state, f"drag-{state}")
        self.assertEqual(browser.js("return window.scrollY"), 0)
        self.assertEqual(page_messages(browser.console()), [])
        # The address has followed the keys and the drags in place, so that
        # Back leaves the page.
        address = view_address(view_after(keys_up_to("down")))
        browser.wait(lambda: browser.js("return location.hash") == address, f"the address {address}")
        self.assertEqual(browser.js("return history.length"), history, "a history entry a change")
        browser.back()
        browser.wait(lambda: not browser.js("return location.href").startswith(browser.address("")),
                     "Back to leave the page")

    def test_held_button_repeats_and_stops_on_release(self):
        browser = self.browser
        # Held until it has repeated twice: the first key goes as it is
        # pressed, the repeats after 0.4 s and every 40 ms.
        browser.hold(browser.find('button[title="Right"]'),
                     lambda: browser.js("return bumpmapTest.keysSent") >= 3, "the button's repeats")
        # Released, it has no repeat to come.
        self.assertIsNone(browser.js("return repeating"), "the button goes on after release")
        browser.settle()
        sent = browser.js("return bumpmapTest.keysSent")
        # Each repeat was one degree: as many Left keys undo them exactly.
        browser.press(*["Left"] * sent)
        self.assert_picture("start", "held-right-undone")
        # A toggle held sends nothing and waits for no repeat; it acts once,
        # as it is let go.
        sent = browser.js("return bumpmapTest.keysSent")
        held = []
        browser.hold(browser.find('button[title="a"]'), lambda: held.append(
            browser.js("return [bumpmapTest.keysSent, repeating]")) or True, "the toggle held")
        self.assertEqual(held, [[sent, None]], "a held toggle acted, or would repeat")
        browser.settle()
        self.assertEqual(browser.js("return bumpmapTest.keysSent"), sent + 1)
        self.assertEqual(page_messages(browser.console()), [])

    def test_reports_an_error_that_only_webgl_sees_once(self):
        """WebGL is asked for its error before a frame, not after it: the
        program still reports an error made between two frames, once."""
        browser = self.browser
        browser.js("Module.ctx.enable(0x1234)")  # no such capability: INVALID_ENUM

        def reported():
            return [m for m in page_messages(browser.console()) if "Erreur OpenGL" in m]

        browser.typed(Keys.ARROW_LEFT)
        browser.wait(reported, "report of the error")
        browser.typed(Keys.ARROW_RIGHT)
        browser.typed(Keys.ARROW_LEFT)
        reports = reported()
        self.assertEqual(len(reports), 1, reports)
        self.assertIn("Erreur OpenGL: 1280", reports[0])

    def test_draws_the_filled_patch_in_one_call(self):
        """The patch's hundred strips reach WebGL as one draw, the light's
        marker as another."""
        browser = self.browser
        browser.js("var gl = Module.ctx; window.drawCalls = [];"
                   "['drawArrays', 'drawElements'].forEach(function (name) {"
                   "  var call = gl[name];"
                   "  gl[name] = function (mode) {"
                   "    drawCalls.push(name + ' ' + mode); return call.apply(gl, arguments); }; })")
        before = browser.frames()
        browser.typed(Keys.ARROW_LEFT)
        drawn = browser.frames() - before
        self.assertEqual(browser.js("return drawCalls"), ["drawArrays 5"] * 2 * drawn)

    def test_second_load_draws_without_the_server(self):
        browser = self.browser
        browser.wait(lambda: browser.js("return navigator.serviceWorker.controller !== null"),
                     "the service worker")
        browser.stop_server()
        browser.refresh()
        self.assert_picture("start", "offline")

    def test_opens_from_the_disk(self):
        """index.html is the whole demo: opened as a file, it runs."""
        self.browser.mark_page()
        self.browser.navigate("file://" + os.path.join(self.browser.served_dir(), "index.html"))
        self.browser.loaded()
        self.assert_picture("start", "from-disk")

    def test_says_so_when_its_webassembly_is_refused(self):
        page = os.path.join(self.browser.served_dir(), "index.html")
        broken = os.path.abspath(os.path.join(OUT_DIR, "broken-index.html"))
        with open(page, encoding="utf-8") as original, open(broken, "w", encoding="utf-8") as copy:
            copy.write(original.read().replace("<head>", "<head>\n<script>WebAssembly.Module ="
                                               " function () { throw new WebAssembly.CompileError("
                                               "'refused'); };</script>", 1))
        self.browser.navigate("file://" + broken)
        self.browser.wait(self.browser.failure, "word that it could not start")
        self.assertEqual(self.browser.failure(),
                         "The demo could not start. Reloading the page may help.")


def keys_up_to(last):
    """Every key from the first state to the state named last, in order."""
    keys = []
    for name, step_keys in read_steps():
        keys += step_keys
        if name == last:
            return keys
    raise AssertionError(f"no state {last} in tests/steps.txt")


# Each key's change to the view, as the program makes it.
VIEW_STEPS = {"Up": ("tilt", -1), "Down": ("tilt", 1), "Left": ("turn", -1), "Right": ("turn", 1),
              "Prior": ("roll", 1), "Next": ("roll", -1), "plus": ("light", 1),
              "minus": ("light", -1)}
VIEW_START = (("tilt", 30), ("turn", 0), ("roll", 0), ("light", 0))


def view_after(keys):
    """The view the keys (X names) reach from the start."""
    view = {"displaced": False, "wireframe": False, **dict(VIEW_START)}
    for key in keys:
        if key in ("space", "a"):
            switch = "displaced" if key == "space" else "wireframe"
            view[switch] = not view[switch]
        else:
            name, step = VIEW_STEPS[key]
            view[name] += step
    return view


def view_address(view):
    """A view's words in the page's address, as a person would write them."""
    words = [switch for switch in ("displaced", "wireframe") if view[switch]]
    words += [f"{name}={view[name]}" for name, start in VIEW_START if view[name] != start]
    return "#" + "&".join(words) if words else ""


class SlowNetworkTest(unittest.TestCase):
    """The page as a slow network brings it, shown part by part as it comes."""

    def test_nothing_shown_moves_while_the_page_arrives(self):
        for query in ("", "?compare"):
            browser = open_page(query, page_in_parts=True)
            try:
                if not browser.js("return PerformanceObserver.supportedEntryTypes"
                                  ".includes('layout-shift')"):
                    self.skipTest(f"{ENGINE.name} does not report layout shifts")
                # Every shift since navigation, and what moved: the buffered
                # entries, and any that the next two frames bring.
                shifts = browser.js_async(
                    "var done = arguments[0], shifts = [];"
                    "function note(entries) {"
                    "  for (var entry of entries) shifts.push([entry.value,"
                    "    entry.sources.map(s => s.node ? s.node.nodeName + '#' + s.node.id"
                    "                                  : '?')]); }"
                    "var observer = new PerformanceObserver(function (list) {"
                    "  note(list.getEntries()); });"
                    "observer.observe({type: 'layout-shift', buffered: true});"
                    "requestAnimationFrame(function () { requestAnimationFrame(function () {"
                    "  note(observer.takeRecords()); observer.disconnect(); done(shifts); }); });")
                with self.subTest(query or "one patch"):
                    self.assertEqual(shifts, [], "what the page showed moved as the rest came")
            finally:
                browser.close()


class SideBySideTest(unittest.TestCase):
    """The side-by-side view on a wide screen: both halves from one view state."""

    def setUp(self):
        self.browser = open_page("?compare")
        self.addCleanup(self.browser.close)

    def out(self, name):
        return os.path.join(OUT_DIR, name)

    def halves(self, name):
        """The last frame as its left and right halves."""
        return halves(self.browser.last_frame(self.out(f"{name}.png")), True,
                      self.out(f"{name}-%d.png"))

    def labels(self):
        return self.browser.js("return [document.getElementById('first-label').textContent,"
                               " document.getElementById('second-label').textContent]")

    def test_each_half_matches_the_desktop_and_space_swaps_them(self):
        self.assertEqual(self.browser.js("return [canvas.width, canvas.height]"), [900, 300])
        self.browser.press(*keys_up_to("pair-bumped"))
        self.browser.screenshot(self.out("side-by-side.png"), self.browser.find(".demo"))
        report, failures = [], []

        def check(name, half, desktop):
            check_against_desktop(name, half, desktop, report, failures)

        left, right = self.halves("pair")
        check("left, bumped", left, "pair-bumped")
        check("right, displaced", right, "pair-displaced")
        self.assertEqual(self.labels(), ["bumped (flat)", "displaced"])
        self.browser.press("space")
        left, right = self.halves("pair-swapped")
        check("Space: left, displaced", left, "pair-displaced")
        check("Space: right, bumped", right, "pair-bumped")
        self.assertEqual(self.labels(), ["displaced", "bumped (flat)"])
        self.browser.press("a")
        left, right = self.halves("pair-wireframe")
        check("a: left, displaced, wireframe", left, "pair-displaced-wireframe")
        check("a: right, bumped, wireframe", right, "pair-bumped-wireframe")
        # Full screen: both halves, each at its own size there.
        if self.browser.js("return document.fullscreenEnabled"):
            self.browser.click(self.browser.find("#full-screen"))
            self.browser.wait_drawn(lambda: self.browser.js(
                "return document.fullscreenElement !== null && pageLayout === 1"
                " && canvas.width === Math.round(innerWidth * devicePixelRatio)"
                " && canvas.height === Math.round(innerHeight * devicePixelRatio)"),
                "both patches in full screen")
            left, right = self.halves("pair-full-screen")
            check("full screen: left", left, "pair-displaced-wireframe")
            check("full screen: right", right, "pair-bumped-wireframe")
        print("\nside by side against the desktop program:\n" + "\n".join(report),
              file=sys.stderr)
        self.assertEqual(failures, [], "halves that differ from the desktop")
        self.assertEqual(page_messages(self.browser.console()), [])

    def test_a_drag_turns_both_halves(self):
        # pair-bumped's state, with its Up and Left steps made by one drag.
        keys = keys_up_to("pair-bumped")
        own = dict(read_steps())["pair-bumped"]
        up, left = own.count("Up"), own.count("Left")
        self.browser.press(*keys[:len(keys) - len(own)],
                           *[key for key in own if key not in ("Up", "Left")])
        self.browser.drag(-round((left + 0.4) * PICTURE_PIXELS_PER_DEGREE),
                          -round((up + 0.4) * PICTURE_PIXELS_PER_DEGREE))
        report, failures = [], []
        left_half, right_half = self.halves("pair-dragged")
        check_against_desktop("drag: left, bumped", left_half, "pair-bumped", report, failures)
        check_against_desktop("drag: right, displaced", right_half, "pair-displaced", report,
                              failures)
        print("\n" + "\n".join(report), file=sys.stderr)
        self.assertEqual(failures, [], "halves that differ from the desktop after a drag")
        self.assertEqual(page_messages(self.browser.console()), [])

    def test_the_orbit_moves_both_halves_together(self):
        before = self.browser.frames()
        self.browser.keys(Keys.RETURN)
        self.browser.wait(lambda: self.browser.frames() >= before + 10, "ten frames of orbit")
        self.browser.keys(Keys.RETURN)
        self.browser.settle()
        left, right = self.halves("orbit")
        # Both halves left the first frame's light ...
        self.assertGreater(rmse(left, os.path.join(NATIVE_DIR, "start.png")), FILLED_RMSE)
        self.assertGreater(rmse(right, os.path.join(NATIVE_DIR, "displaced.png")), FILLED_RMSE)
        # ... for the same place on the circle: each is the single view of
        # its patch at the state where the orbit stopped.
        before = self.browser.frames()
        self.browser.click(self.browser.find("#compare"))
        self.browser.wait(lambda: self.browser.frames() > before, "frame of the single view")
        self.browser.settle()
        self.assertEqual(self.browser.js("return [canvas.width, canvas.height]"), [450, 300])
        self.assertNotIn("compare", self.browser.js("return location.search"))
        bumped = self.browser.last_frame(self.out("orbit-single-bumped.png"))
        self.assertLessEqual(rmse(left, bumped), FILLED_RMSE / 10)
        self.browser.press("space")
        displaced = self.browser.last_frame(self.out("orbit-single-displaced.png"))
        self.assertLessEqual(rmse(right, displaced), FILLED_RMSE / 10)
        self.assertEqual(page_messages(self.browser.console()), [])


class EmbedTest(unittest.TestCase):
    """The page in a frame of a course page (course_page.html: 640 x 400,
    allow="fullscreen"), at two device pixels to one."""

    def setUp(self):
        self.browser = open_page(ratio=2, page="course_page.html")
        self.addCleanup(self.browser.close)

    def demo(self, script, *arguments):
        """A script run in the frame's page; its window is demo."""
        return self.browser.js("var demo = window.demo();" + script, *arguments)

    def demo_settled(self):
        self.browser.wait(lambda: self.demo(
            "return demo.frameRequested === false && demo.bumpmapTest.lastFrame !== null"),
            "the frame's page to draw")

    def test_fills_the_frame_and_takes_keys_only_with_the_focus(self):
        browser = self.browser
        browser.wait(lambda: self.demo("return demo.bumpmapStats !== undefined"
                                       " && demo.bumpmapStats.frames > 0"), "the frame's first frame")
        self.demo("demo.bumpmapTest.keepFrame = true; demo.viewGiven = ''; demo.requestFrame()")
        self.demo_settled()
        browser.wait(lambda: self.demo("return demo.document.getElementById('full-page').href")
                     .endswith("/index.html#displaced"), "the link to the full page, with the view")
        # The picture fills the frame above one row of buttons, at its device pixels.
        shown = self.demo(
            "var box = demo.canvas.getBoundingClientRect(), row = demo.document.querySelector('.buttons');"
            "var tops = Array.from(row.children).filter(b => b.getClientRects().length)"
            "    .map(b => b.getBoundingClientRect().top);"
            "return {width: box.width, height: box.height, buffer: [demo.canvas.width, demo.canvas.height],"
            " frame: [demo.innerWidth, demo.innerHeight], rowFits: row.scrollWidth <= row.clientWidth,"
            " oneRow: new Set(tops).size === 1, bottom: row.getBoundingClientRect().bottom,"
            " hint: demo.document.getElementById('focus-hint').hidden === false,"
            " fullScreen: demo.document.getElementById('full-screen').getClientRects().length > 0}")
        print(f"\n  in a 640 x 400 frame: the picture {shown['width']} x {shown['height']} CSS"
              f" pixels, drawn {shown['buffer'][0]} x {shown['buffer'][1]}", file=sys.stderr)
        self.assertEqual(shown["width"], shown["frame"][0], "the picture is not the frame's width")
        self.assertLessEqual(shown["bottom"], shown["frame"][1], "the buttons are below the frame")
        self.assertGreater(shown["height"], shown["frame"][1] - 60, "the picture leaves room unused")
        self.assertEqual(shown["buffer"], [js_round(shown["width"] * 2), js_round(shown["height"] * 2)])
        self.assertTrue(shown["rowFits"] and shown["oneRow"], "the buttons are not in one row that fits")
        self.assertTrue(shown["hint"], "no word that the keys need the frame's focus")
        self.assertTrue(shown["fullScreen"], "no full-screen button with allow=\"fullscreen\"")
        report, failures = [], []
        check_against_desktop("in the frame", save_png(self.demo("return demo.bumpmapTest.lastFrame"),
                                                       os.path.join(OUT_DIR, "embedded.png")),
                              "displaced", report, failures)
        # The course page keeps its own keys and scrolling while it has the focus.
        frames = self.demo("return demo.bumpmapStats.frames")
        browser.keys("a", Keys.PAGE_DOWN)
        browser.wait(lambda: browser.js("return window.scrollY > 0"), "the course page to scroll")
        # Its scroll, smooth in some engines, has ended once it stands still
        # over two animation frames.
        browser.wait(lambda: browser.js_async(
            "var done = arguments[0], at = scrollY;"
            "requestAnimationFrame(() => requestAnimationFrame(() => done(scrollY === at)))"),
            "the course page's scroll to end")
        self.demo_settled()
        self.assertEqual(self.demo("return demo.bumpmapStats.frames"), frames,
                         "the demo took a key of the course page's")
        self.assertEqual(browser.js("return hostKeys"), ["a", "PageDown"])
        # A click on the picture gives the frame the keys; the course page
        # neither sees them nor scrolls.
        browser.click(browser.find("#demo"))
        browser.wait(lambda: self.demo("return demo.document.getElementById('focus-hint').hidden"),
                     "the focus word gone once the frame has the focus")
        scrolled = browser.js("return window.scrollY")
        browser.keys("a")
        browser.wait(lambda: self.demo("return demo.bumpmapStats.frames") > frames, "a frame for a")
        self.demo_settled()
        check_against_desktop("in the frame, a", save_png(self.demo("return demo.bumpmapTest.lastFrame"),
                                                          os.path.join(OUT_DIR, "embedded-a.png")),
                              "displaced-wireframe", report, failures)
        browser.keys(Keys.PAGE_DOWN)
        browser.wait(lambda: self.demo("return demo.Module._webViewValue(2)") == -1, "PageDown's roll")
        self.assertEqual(browser.js("return [hostKeys.length, window.scrollY]"), [2, scrolled],
                         "the course page saw the demo's keys, or scrolled")
        print("\n".join(report), file=sys.stderr)
        self.assertEqual(failures, [], "the picture in the frame")
        # Offline, the frame's page opens from the service worker's cache.
        browser.wait(lambda: self.demo("return demo.navigator.serviceWorker.controller !== null"),
                     "the service worker")
        browser.stop_server()
        self.demo("demo.bumpmapOldPage = true; demo.location.reload()")
        browser.wait(lambda: self.demo("return demo.bumpmapOldPage === undefined"
                                       " && demo.bumpmapStats !== undefined"
                                       " && demo.bumpmapStats.frames > 0"), "the frame's page offline")
        self.assertEqual(page_messages(browser.console()), [])


class PhoneTest(unittest.TestCase):
    """The page on a 360 x 740 touch screen of three device pixels to one, in
    Chromium: the only engine here that emulates a phone."""

    def setUp(self):
        if not ENGINE.emulates_phone:
            self.skipTest(f"{ENGINE.name} emulates no phone")
        self.browser = open_page(phone=True)
        self.addCleanup(self.browser.close)

    def assert_fits(self, view, whole_height):
        """Nothing scrolls sideways, and every button is whole on the screen
        (across; and down too when whole_height) and a fingertip's size."""
        page = self.browser.js(
            "var e = document.documentElement;"
            "return {scroll: e.scrollWidth, width: window.innerWidth, height: window.innerHeight,"
            " canvas: canvas.getBoundingClientRect().width}")
        print(f"\n  {view}: page {page['scroll']} px wide in {page['width']} px,"
              f" canvas shown {page['canvas']:.0f} px wide", file=sys.stderr)
        # A page wider than the screen also widens the window it is laid out
        # in (the phone zooms out), so both are held to the screen's width.
        self.assertLessEqual(max(page["scroll"], page["width"]), PHONE["width"],
                             f"{view}: the page scrolls sideways")
        self.browser.js("window.scrollTo(0, 0)")
        for name, *box in self.browser.js(
                "return Array.from(document.querySelectorAll('.buttons button'))"
                ".filter(b => b.getClientRects().length).map(b => {"
                "  var r = b.getBoundingClientRect(); return [b.title, r.left, r.top, r.right, r.bottom]; })"):
            self.assertGreaterEqual(box[0], 0, f"{view}: {name} off the left edge")
            self.assertLessEqual(box[2], PHONE["width"], f"{view}: {name} off the right edge")
            if whole_height:
                self.assertGreaterEqual(box[1], 0, f"{view}: {name} above the screen")
                self.assertLessEqual(box[3], page["height"], f"{view}: {name} below the screen")
            self.assertGreaterEqual(box[2] - box[0], 44, f"{view}: {name} too narrow for a finger")
            self.assertGreaterEqual(box[3] - box[1], 44, f"{view}: {name} too low for a finger")

    def test_fits_and_every_button_answers_a_tap(self):
        self.assert_fits("one patch", whole_height=True)
        self.browser.screenshot(os.path.join(OUT_DIR, "phone.png"))
        # Drawn at the phone's three device pixels to one.
        width, height, css_width, css_height = self.browser.canvas_size()
        print(f"  the picture: {css_width:g} x {css_height:g} CSS pixels,"
              f" drawn {width} x {height}", file=sys.stderr)
        self.assertEqual((width, height), (js_round(css_width * 3), js_round(css_height * 3)))
        report, failures = [], []
        check_against_desktop("one patch", self.browser.last_frame(
            os.path.join(OUT_DIR, "phone-one.png")), "start", report, failures)
        # Both patches, one above the other, each the desktop's picture.
        compare = self.browser.find("#compare")
        self.browser.tap(compare)
        self.browser.wait(lambda: self.browser.js("return pageLayout === 2 && !frameRequested"),
                          "both patches one above the other")
        self.browser.settle()
        self.assert_fits("both patches", whole_height=False)
        top, bottom = halves(self.browser.last_frame(os.path.join(OUT_DIR, "phone-both.png")),
                             False, os.path.join(OUT_DIR, "phone-both-%d.png"))
        check_against_desktop("top half", top, "start", report, failures)
        check_against_desktop("bottom half", bottom, "displaced", report, failures)
        print("\n".join(report), file=sys.stderr)
        self.assertEqual(failures, [], "the phone's pictures")
        self.browser.tap(compare)
        self.browser.wait(lambda: self.browser.js("return pageLayout === 0 && !frameRequested"),
                          "one patch")
        self.browser.settle()
        # A finger's drag on the picture turns it as the arrows do, as far
        # for a drag across the picture as on a wide screen, and neither
        # scrolls the page nor logs.
        self.browser.js("window.scrollTo(0, 0)")
        self.browser.press(*keys_up_to("minus"))
        # Up and to the right, 3.4 degrees each way: the state "up" (Right x 3,
        # Up x 3 from "minus"). A finger moving up would scroll the page down.
        shown = self.browser.canvas_size()[3]
        pixels = round(3.4 * PICTURE_PIXELS_PER_DEGREE * shown / 300)
        self.browser.drag(pixels, -pixels, finger=True)
        self.assertEqual(self.browser.js("return window.scrollY"), 0, "the drag scrolled the page")
        report, failures = [], []
        check_against_desktop("a finger's drag", self.browser.last_frame(
            os.path.join(OUT_DIR, "phone-drag.png")), "up", report, failures)
        print("\n".join(report), file=sys.stderr)
        self.assertEqual(failures, [], "a finger's drag is not the desktop's arrow keys")
        for button in self.browser.find_all(".buttons button[data-key]"):
            name = self.browser.js("return arguments[0].title", button)
            if name == "Escape":
                continue
            before = self.browser.frames()
            self.browser.tap(button)
            self.browser.wait(lambda: self.browser.frames() > before, f"frame after tapping {name}")
            if name == "Return":
                self.browser.tap(button)
            self.browser.settle()
        self.browser.tap(self.browser.find('button[title="Escape"]'))
        self.browser.wait(lambda: self.browser.shown("#ended"), "line saying the demo ended")
        self.assertEqual(page_messages(self.browser.console()), [])


VIEWS = [("bumped, filled", []), ("displaced, filled", ["space"]),
         ("displaced, wireframe", ["a"]), ("bumped, wireframe", ["space"])]


def measure_views(query, ratio):
    """Per view, with the light circling: the page's work per frame (median,
    10th and 90th percentiles, in ms) and the frames per second. A benchmark,
    not a test: it times the orbit for a second's warm-up, then five."""
    browser = open_page(query, ratio=ratio)
    try:
        results = []
        browser.js("bumpmapTest.measuring = true; bumpmapTest.keepFrame = false")
        for _, keys in VIEWS:
            if keys:
                browser.press(*keys)
            browser.keys(Keys.RETURN)
            time.sleep(1.0)
            browser.js("bumpmapTest.work = []; bumpmapTest.times = [];")
            time.sleep(5.0)
            work, times = browser.js("return [bumpmapTest.work, bumpmapTest.times]")
            browser.keys(Keys.RETURN)
            browser.settle()
            deciles = statistics.quantiles(work, n=10)
            fps = (len(times) - 1) / ((times[-1] - times[0]) / 1000)
            results.append((statistics.median(work), deciles[0], deciles[-1], fps))
        messages = page_messages(browser.console())
        if messages:
            print("console:", *messages, sep="\n  ")
        return results
    finally:
        browser.close()


def measure():
    """The page's own work per frame and the frames per second, per view: one
    patch at one and at two device pixels to a CSS pixel, and both side by
    side at one (the view naming the first half); printed as a Markdown table."""
    runs = [("one patch, ratio 1", "", 1), ("one patch, ratio 2", "", 2),
            ("side by side, ratio 1", "?compare", 1)]
    results = [measure_views(query, ratio) for _, query, ratio in runs]
    print("| view | " + " | ".join(f"{name}: page work ms, median (p10–p90) | frames/s"
                                   for name, _, _ in runs) + " |")
    print("|---|" + "---|---|" * len(runs))
    for index, (view, _) in enumerate(VIEWS):
        print(f"| {view} | " + " | ".join(
            f"{r[index][0]:.2f} ({r[index][1]:.2f}–{r[index][2]:.2f}) | {r[index][3]:.1f}"
            for r in results) + " |")


def unavailable(engine):
    """Why the engine cannot run here, or None: one of its Debian packages
    (engine.packages) is not installed."""
    def installed(package):
        status = subprocess.run(["dpkg-query", "-W", "-f=${Status}", package],
                                capture_output=True, text=True, check=False)
        return status.stdout == "install ok installed"

    missing = [entry.replace("|", " or ") for entry in engine.packages
               if not any(installed(package) for package in entry.split("|"))]
    if engine.name == "webkitgtk" and not engines.mini_browser():
        missing.append("MiniBrowser")
    return f"{engine.name} needs {', '.join(missing)}, which are not installed" if missing else None


def main():
    global ENGINE, PAGE_DIR, NATIVE_DIR, OUT_DIR
    arguments = sys.argv[1:]
    if arguments[:1] == ["--engine"] and len(arguments) > 1:
        if arguments[1] not in engines.ENGINES:
            sys.exit(__doc__)
        ENGINE = engines.ENGINES[arguments[1]]
        arguments = arguments[2:]
    # Chromium runs headless, and a DISPLAY, above all one whose X server has
    # gone, only costs the page its WebGL context; the others use the one
    # bumpmap-drive started for them.
    engines.X_DISPLAY = os.environ.pop("DISPLAY", None)
    reason = unavailable(ENGINE)
    if reason:
        print(f"browser_test: skipped: {reason}", file=sys.stderr)
        sys.exit(77)
    if len(arguments) == 2 and arguments[0] == "--measure":
        PAGE_DIR = arguments[1]
        measure()
        return
    if len(arguments) < 2:
        sys.exit(__doc__)
    PAGE_DIR, NATIVE_DIR = arguments[:2]
    # Each run's own pictures, and desktop frames made for this build's program.
    OUT_DIR = os.path.join(PAGE_DIR, "test", ENGINE.name)
    shutil.rmtree(OUT_DIR, ignore_errors=True)
    os.makedirs(OUT_DIR)
    print(f"browser_test: {ENGINE.name}", file=sys.stderr)
    result = unittest.main(argv=[sys.argv[0], "-v", *arguments[2:]], exit=False).result
    print(f"browser_test: {ENGINE.name}: {engines.first_frame_summary()}", file=sys.stderr)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
