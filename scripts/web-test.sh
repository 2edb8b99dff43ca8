#!/usr/bin/env bash
# Browser tests of the web page (web/tests/browser_test.py) against the desktop
# program's frames ($BUMPMAP_FRAMES, which CTest makes): Chromium headless,
# Firefox and WebKitGTK as windows on an Xvfb that bumpmap-drive --run
# ($BUMPMAP_DRIVE) starts for them. CTest runs each engine as a test of the
# label web, and the audits (scripts/web-audit.sh).
# Usage: scripts/web-test.sh ENGINE     chromium, firefox or webkitgtk
#        scripts/web-test.sh page       builds the page (scripts/web.sh build)
#        scripts/web-test.sh setup      installs every engine this Debian has
#                                       and the npm tools, and builds the page
#        scripts/web-test.sh --measure [ENGINE]   frame times per view instead
#        scripts/web-test.sh --first-frame [LOADS [PAGE_DIR...]]   the first frame of
#                                       cold visits in every engine, against a floor
#                                       page and one with the page's text (9 loads),
#                                       and other builds' pages beside
# Exits 77, saying why, when this Emscripten cannot build the page or this
# Debian has no package for the engine.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-}
engine=${2:-chromium}
[[ $mode == --measure ]] || engine=$mode
[[ $mode == --first-frame ]] && engine=page
[[ $engine =~ ^(chromium|firefox|webkitgtk|page|setup)$ ]] ||
    { echo "usage: scripts/web-test.sh chromium|firefox|webkitgtk|page|setup|--measure [ENGINE]|--first-frame [LOADS]" >&2; exit 2; }
. scripts/lib.sh web-test

# The page, with Debian's Emscripten, which not every release may have.
build_page() {
    need web
    local status=0
    scripts/web.sh build || status=$?
    ((status != 77)) || skip "this Emscripten cannot build the page (above)"
    return $status
}

case $mode in
setup)
    lacking=''
    for engine in chromium firefox webkitgtk; do
        status=0
        scripts/install-deps.sh --for "web-test: $engine" "web-$engine" || status=$?
        ((status == 0 || status == 77)) || exit "$status"
        ((status == 0)) || lacking=yes
    done
    scripts/npm-tools.sh
    build_page
    [[ -z $lacking ]] || exit 77
    ;;
page) build_page ;;
--measure)
    need "web-$engine"
    exec /usr/bin/python3 web/tests/browser_test.py --engine "$engine" --measure build-web
    ;;
--first-frame)
    # The windowed engines need an X server: the harness's (ctest builds it).
    drive=${BUMPMAP_DRIVE:-build-test/tests/harness/bumpmap-drive}
    [[ -x $drive ]] || { echo "web-test: no $drive: cmake --build --preset test makes it" >&2; exit 1; }
    exec "$drive" --run --screen 1380x900x24 -- /usr/bin/python3 web/tests/first_frame.py "${2:-9}" \
        chromium,firefox,webkitgtk build-web "${@:3}"
    ;;
*)
    : "${BUMPMAP_DRIVE:?run it as ctest --preset test -L web}" "${BUMPMAP_FRAMES:?}"
    [[ -f build-web/index.html ]] || { echo "web-test: no page in build-web/" >&2; exit 1; }
    need "web-$engine"
    # chromedriver reaches Chromium's DevTools through the name localhost, which a
    # machine without /etc/hosts (a minimal Debian root) does not resolve until
    # Debian's libnss-myhostname answers for it.
    getent hosts localhost >/dev/null || scripts/install-deps.sh localhost
    test=(/usr/bin/python3 web/tests/browser_test.py --engine "$engine" build-web "$BUMPMAP_FRAMES")
    # Headless Chromium needs no X server; the windowed engines share one, with
    # room for a 1280 x 720 window at two device pixels to one.
    [[ $engine == chromium ]] || test=("$BUMPMAP_DRIVE" --run --screen 2760x1800x24 -- "${test[@]}")
    exec "${test[@]}"
    ;;
esac
