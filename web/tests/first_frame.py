"""How soon the page shows its first frame on a cold first visit, against the
floor: the same time for a page that does only what any WebGL page must
(floor.html). A benchmark, not a test.

Usage: first_frame.py LOADS ENGINES PAGE_DIR [OTHER_PAGE_DIR...]

ENGINES is a comma-separated list. Each load is a fresh browser on a fresh
profile, each page and the floor taken in turn, served as the tests serve them
(web/serve.py: gzip, no-cache); the time is bumpmapStats.firstFrameAt, in ms
from navigation. Prints per engine and page the median and range, the page's
own time (page - floor) and page / floor, as a Markdown table: another build's
page beside this one's, measured in the same run, says what a change gave.
A second floor, the page's text: the first page's HTML and style with the
floor's script in place of every script, says how much of the page's own time
its text and layout take in a fresh browser, and so how much is the program's.
"""

import os
import re
import shutil
import statistics
import sys
import tempfile

import browser_test
import engines

HERE = os.path.dirname(os.path.abspath(__file__))


def cold_visit(engine, served, page):
    """The first frame's time of one visit to a page in a fresh browser."""

    class Visit(engine):
        def served_dir(self):
            return served

        def loaded(self):
            self.wait(lambda: self.js("return typeof bumpmapStats == 'object'"
                                      " && bumpmapStats.firstFrameAt !== null"), "the first frame", 60)

    browser = Visit(page=page)
    try:
        browser.loaded()
        return browser.js("return bumpmapStats.firstFrameAt")
    finally:
        browser.close()


def served_copy(page_dir, folder):
    """The page as users get it, and the floor beside it."""
    shutil.copytree(page_dir, folder, ignore=shutil.ignore_patterns("test"))
    shutil.copy(os.path.join(HERE, "floor.html"), folder)
    return folder


def text_floor(folder):
    """floor-text.html beside the page: the page without its scripts, drawing
    as the floor does."""
    with open(os.path.join(folder, "index.html"), encoding="utf-8") as page:
        html = re.sub(r"<script\b.*?</script>\n?", "", page.read(), flags=re.S)
    with open(os.path.join(HERE, "floor.html"), encoding="utf-8") as floor:
        draw = re.search(r"<script>.*?</script>", floor.read(), re.S).group(0)
    with open(os.path.join(folder, "floor-text.html"), "w", encoding="utf-8") as out:
        out.write(html.replace("</body>", draw + "\n</body>", 1))
    return "floor-text.html"


def spread(times):
    return f"{statistics.median(times):.0f} ({min(times):.0f}–{max(times):.0f})"


def main():
    loads, names, page_dirs = int(sys.argv[1]), sys.argv[2].split(","), sys.argv[3:]
    engines.X_DISPLAY = os.environ.pop("DISPLAY", None)
    work = tempfile.mkdtemp(prefix="bumpmap-first-frame-")
    try:
        served = [served_copy(page_dir, os.path.join(work, str(n)))
                  for n, page_dir in enumerate(page_dirs)]
        visits = [(folder, "index.html") for folder in served] + [
            (served[0], text_floor(served[0])), (served[0], "floor.html")]
        print("| engine | page | first frame, ms: median (range) | the page's own time (page − floor)"
              " | page ÷ floor |")
        print("|---|---|---|---|---|")
        for name in names:
            engine = engines.ENGINES[name]
            reason = browser_test.unavailable(engine)
            if reason:
                print(f"| {name} | skipped: {reason} | | | |")
                continue
            times = {visit: [] for visit in visits}
            for _ in range(loads):
                for visit in visits:
                    times[visit].append(cold_visit(engine, *visit))
            floor = statistics.median(times[visits[-1]])
            for (folder, page), page_dir in zip(visits[:-1], page_dirs + ["the page's text"]):
                own = statistics.median(times[(folder, page)])
                print(f"| {name} | {page_dir} | {spread(times[(folder, page)])} | {own - floor:+.0f}"
                      f" | {own / floor:.2f} |")
            print(f"| {name} | the floor | {spread(times[visits[-1]])} | | |", flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
