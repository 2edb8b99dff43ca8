#!/usr/bin/env bash
# The program for 64-bit Windows, cross-compiled with MinGW-w64. Installs what
# is missing, builds Debian's freeglut source for this release once as a static
# library, then the preset `windows`: build-windows/bumpmap.exe and the zip a
# Windows user unpacks.
# Usage: scripts/windows.sh            build
#        scripts/windows.sh run        build, then run it under Wine on $DISPLAY
#        scripts/windows.sh test       test the exe under Wine with bumpmap-drive
#            ($BUMPMAP_DRIVE): at every state of tests/steps.txt exactly the
#            desktop's pixels ($BUMPMAP_FRAMES); Escape and the window manager's
#            close each end it with status 0, printing nothing
#        scripts/windows.sh freeglut   only freeglut, anew if its version changed,
#            for builds elsewhere (scripts/release.sh)
#        scripts/windows.sh setup      only freeglut, as above, and Wine
# Exits 77, saying why, where this Debian has no Wine to test with.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh windows
mode=${1:-build}
[[ $mode =~ ^(build|run|test|freeglut|setup)$ ]] ||
    { echo "usage: scripts/windows.sh [run|test|freeglut|setup]" >&2; exit 2; }
build_dir=build-windows
freeglut_prefix=$build_dir/freeglut
sources_dir=$build_dir/apt

# Its own Wine prefix, apart from the one of `run`: a Wine session belongs to
# the X display its first program opened, and waiting for it to end would wait
# for a demo still open on the user's display. No Mono or Gecko: the program
# needs neither, and Wine would ask for them.
wine_prefix() {
    export WINEPREFIX=$PWD/$build_dir/wine-test WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    # Wine's server outlives its programs for a while; it goes with this
    # script, and one an interrupted run left would draw on its old display.
    trap 'wineserver -k 2>/dev/null || true' EXIT
    wineserver -k 2>/dev/null || true
    if [[ ! -f $WINEPREFIX/system.reg ]]; then
        echo "windows: making the Wine prefix $WINEPREFIX (once)"
        DISPLAY='' wineboot --init >/dev/null 2>&1
    fi
    wineserver -w
}
test_exe() {
    : "${BUMPMAP_DRIVE:?run it as ctest --preset test -L windows}"
    [[ -f $build_dir/bumpmap.exe ]] || { echo "windows: no $build_dir/bumpmap.exe to test" >&2; exit 1; }
    need windows-test
    wine_prefix
    # Wine hands DISPLAY on into the Windows environment, where freeglut would
    # take it for a device name and complain; cmd clears it there, and the
    # window still goes to the X display Wine uses. cmd ends with the exe's
    # status, and bumpmap-drive follows the exe as cmd's child.
    local exe=(wine cmd /c "set DISPLAY=&& $build_dir\\bumpmap.exe") status=0
    echo "windows: $(wine --version), the states against the desktop's frames, then Escape"
    "$BUMPMAP_DRIVE" --steps tests/steps.txt --compare "$BUMPMAP_FRAMES" --save "$build_dir/test" \
        -- "${exe[@]}" || status=1
    echo "windows: closed as a window manager closes it"
    "$BUMPMAP_DRIVE" --end close -- "${exe[@]}" || status=1
    return $status
}

need windows
[[ $mode != test ]] || { test_exe; exit; }

# When a mirror lacks Debian's packaging of this release's freeglut, builds
# the upstream tarball that the same Debian source ships (shared by every
# Debian revision of that upstream version, so more often at hand), checked
# against the hash in this release's Sources index: $1 version, $2 folder,
# then the private apt options.
unpack_upstream_tarball() {
    local version=$1 work=$2 uri name _ hash
    shift 2
    read -r uri name _ hash < <(apt-get "$@" source --print-uris "freeglut=$version" 2>/dev/null |
        grep "\.orig\.tar\.")
    echo "windows: Debian's packaging of freeglut $version cannot be fetched here" \
        "($(grep -m1 '^E:' "$work/fetch.log" || echo "see $work/fetch.log")); building" \
        "its upstream tarball $name, checked against the release's Sources index," \
        "without Debian's patches"
    uri=${uri#\'}
    /usr/lib/apt/apt-helper -qq "$@" download-file "${uri%\'}" "$work/$name" "$hash"
    rm -rf "$work/source"
    mkdir "$work/source"
    tar -xf "$work/$name" -C "$work/source" --strip-components=1
}

# Debian's freeglut source for this release, fetched from the mirror of this
# machine's apt through a private sources folder (the machine's own apt
# configuration stays as it is) and built with the same toolchain file as the
# program. Only the set-up looks for a newer version; a build takes the one
# built. Prints nothing when it is up to date.
build_freeglut() {
    [[ ! -f $freeglut_prefix/version || $mode =~ ^(setup|freeglut)$ ]] || return 0
    local mirror version
    mirror=$(debian_mirror)
    mkdir -p "$sources_dir/lists/partial"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $codename main" \
        >"$sources_dir/debian.list"
    local private=(-o "Dir::Etc::SourceList=$PWD/$sources_dir/debian.list"
        -o "Dir::Etc::SourceParts=$PWD/$sources_dir/none" -o "Dir::State::Lists=$PWD/$sources_dir/lists")
    # apt's download user cannot reach a folder under root's home, and would
    # say so for every file; the files are root's own here anyway.
    [[ $(id -u) != 0 ]] || private+=(-o APT::Sandbox::User=root)
    if ! apt-get -qq "${private[@]}" update; then
        [[ -f $freeglut_prefix/version ]] || return 1
        echo "windows: cannot reach Debian's sources; keeping freeglut $(cat "$freeglut_prefix/version")" >&2
        return 0
    fi
    version=$(apt-cache "${private[@]}" showsrc freeglut 2>/dev/null |
        awk '/^Version:/ { print $2; exit }')
    [[ -n $version ]] || { echo "windows: Debian's sources have no freeglut" >&2; return 1; }
    [[ ! -f $freeglut_prefix/version || $(cat "$freeglut_prefix/version") != "$version" ]] || return 0

    echo "windows: building Debian's freeglut $version for Windows (once)"
    local work=$build_dir/freeglut-source
    rm -rf "$work" "$freeglut_prefix" "$build_dir/freeglut-build"
    mkdir -p "$work"
    if ! (cd "$work" && apt-get -qq "${private[@]}" source --download-only "freeglut=$version" &&
        dpkg-source --no-check -x ./*.dsc source) >/dev/null 2>"$work/fetch.log"; then
        unpack_upstream_tarball "$version" "$work" "${private[@]}"
    fi
    # Static, so that the zip needs no DLL of its own; REPLACE_GLUT installs
    # GL/glut.h and names the library libglut.a, which FindGLUT looks for.
    # Its own warnings are not this project's to fix: they go to a log, shown
    # only if the build fails. CMake 4 refuses freeglut 3.4.0's minimum
    # version (3.0) unless told which policies to assume; older ones ignore it.
    local log=$build_dir/freeglut-build.log
    if ! {
        cmake -S "$work/source" -B "$build_dir/freeglut-build" \
            -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
            -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PWD/$freeglut_prefix" \
            -DFREEGLUT_BUILD_SHARED_LIBS=OFF -DFREEGLUT_BUILD_STATIC_LIBS=ON \
            -DFREEGLUT_BUILD_DEMOS=OFF -DFREEGLUT_REPLACE_GLUT=ON \
            -DCMAKE_POLICY_VERSION_MINIMUM=3.5 &&
            cmake --build "$build_dir/freeglut-build" -j "$(nproc)" &&
            cmake --install "$build_dir/freeglut-build"
    } >"$log" 2>&1; then
        tail -n 30 "$log" >&2
        echo "windows: building freeglut failed (whole log: $log)" >&2
        return 1
    fi
    # Its licence asks for the notice to go wherever the library goes.
    mkdir -p "$freeglut_prefix/share/doc/freeglut"
    cp "$work/source/COPYING" "$freeglut_prefix/share/doc/freeglut/COPYING"
    echo "$version" >"$freeglut_prefix/version"
    rm -rf "$work" "$build_dir/freeglut-build"
}

build_freeglut
[[ $mode != freeglut ]] || exit 0
if [[ $mode == setup ]]; then
    need windows-test
    wine_prefix
    exit 0
fi
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)"
echo "windows: $build_dir/bumpmap.exe and $(ls "$build_dir"/bumpmap-*-windows-x86_64.zip)"

[[ $mode == run ]] || exit 0
need windows-run
export WINEPREFIX=$PWD/$build_dir/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
exec wine cmd /c "set DISPLAY=&& $build_dir\\bumpmap.exe"
