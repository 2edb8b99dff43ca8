#!/usr/bin/env bash
# Cross-builds the program and its unit tests for 64-bit ARM into build-arm64/,
# with the same flags as the native build, against a root of this Debian
# release's own arm64 packages (build-arm64/sysroot). Nothing on this machine
# changes but the cross compiler, qemu and mmdebstrap being installed: no
# dpkg architecture is added.
# Then, under qemu:
#   scripts/arm64.sh unit     every unit test, which pin every float bit
#   scripts/arm64.sh window [PROGRAM]   the program (build-arm64/bumpmap by
#       default), driven by bumpmap-drive ($BUMPMAP_DRIVE): up to the state
#       "plus" of tests/steps.txt its frames must be the very pixels of the
#       native program's ($BUMPMAP_FRAMES), drawn by the sysroot's own Mesa, and
#       it must quit on Escape with status 0.
#   scripts/arm64.sh setup    only installs the packages and makes the sysroot
# Exits 77, saying why, where this release lacks a piece.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/lib.sh arm64
mode=${1:-build}
[[ $mode =~ ^(build|unit|window|setup)$ ]] || { echo "usage: scripts/arm64.sh [unit|window [PROGRAM]|setup]" >&2; exit 2; }
[[ $(dpkg --print-architecture) != arm64 ]] ||
    skip "this machine is arm64 itself, so the native build already runs there"
[[ -n $codename ]] || skip "/etc/os-release names no Debian release to take the arm64 packages from"
need arm64
qemu=$(command -v qemu-aarch64-static || command -v qemu-aarch64) ||
    skip "Debian $codename's qemu has no qemu-aarch64"
echo "arm64: $(aarch64-linux-gnu-g++ --version | head -n1), $("$qemu" --version | head -n1)"

# The root holds what the program and the unit tests link against and Mesa to
# draw with under qemu. The headers of C and C++ come with the cross compiler.
packages=(libgl-dev libglu1-mesa-dev libglut-dev libgl1-mesa-dri libglx-mesa0
    libgtest-dev)
sysroot=build-arm64/sysroot
stamp="$codename ${packages[*]}"
make_sysroot() {
    local started=$SECONDS included
    # A new root means a new build too: nothing built against the old one stays.
    rm -rf build-arm64
    mkdir -p build-arm64
    included=$(IFS=, && echo "${packages[*]}")
    # Only unpacked, so nothing runs, with /bin and /lib links into /usr as
    # Debian has them.
    debian_mmdebstrap --variant=extract --architectures=arm64 --include="$included" \
        --hook-dir=/usr/share/mmdebstrap/hooks/merged-usr "$codename" "$sysroot" \
        >build-arm64/mmdebstrap.log 2>&1 || { tail -n 5 build-arm64/mmdebstrap.log >&2; return 1; }
    # From Debian 13 the packages put nothing in /lib, so the hook moves nothing
    # and makes no link; qemu looks for the loader at /lib.
    for dir in bin lib sbin; do
        [[ -e $sysroot/$dir ]] || ln -s "usr/$dir" "$sysroot/$dir"
    done
    rm -rf "${sysroot:?}"/{dev,usr/share/doc,usr/share/man,usr/share/locale}
    echo "arm64: sysroot of Debian $codename, $(du -sh "$sysroot" | cut -f1), made in $((SECONDS - started)) s"
    echo "$stamp" >build-arm64/sysroot.stamp
}
if [[ $mode == unit || $mode == window ]]; then
    [[ -f build-arm64/sysroot.stamp && -x build-arm64/bumpmap ]] ||
        { echo "arm64: no build-arm64/: scripts/arm64.sh builds it" >&2; exit 1; }
elif [[ -f build-arm64/sysroot.stamp && $(cat build-arm64/sysroot.stamp) == "$stamp" &&
    -e $sysroot/lib/ld-linux-aarch64.so.1 ]]; then
    echo "arm64: sysroot of Debian $codename kept, $(du -sh "$sysroot" | cut -f1)"
else
    make_sysroot
fi
case $mode in
build) cmake --preset arm64 >/dev/null && cmake --build --preset arm64 -j "$(nproc)" ;;
# CTest runs each under qemu (the toolchain file says how).
unit) ctest --preset arm64 ;;
window)
    : "${BUMPMAP_DRIVE:?run it as ctest --preset test -L arm64}"
    # A frame takes a second or more under emulation, and far more beside other
    # tests (the deadline only bounds a failure); fifteen keys are enough
    # for the first frame, the four views and the light moved.
    root=$(realpath "$sysroot")
    exec "$BUMPMAP_DRIVE" --steps tests/steps.txt --until plus --compare "$BUMPMAP_FRAMES" \
        --save build-arm64/frames --mesa-from "$root" --timeout 300 -- "$qemu" -L "$root" "${2:-build-arm64/bumpmap}"
    ;;
esac
