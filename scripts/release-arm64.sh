#!/usr/bin/env bash
# The release's arm64 package, cross-built the Debian way in a throwaway root
# that mmdebstrap makes, so that no arm64 architecture is added to this
# machine. The root, with the cross compilers and the arm64 build dependencies
# of debian/control installed, is kept as a tarball (build-release/cache) and
# unpacked afresh for every build.
# Usage: scripts/release-arm64.sh root            only makes the root, if it is not there
#        scripts/release-arm64.sh TARBALL DEB     builds DEB from the source TARBALL,
#            with $JOBS jobs and the tarball's SOURCE_DATE_EPOCH
# Exits 77, saying why, where this machine or Debian release cannot make it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh release-arm64
[[ $# == 1 && $1 == root || $# == 2 ]] ||
    { echo "usage: scripts/release-arm64.sh root|TARBALL DEB" >&2; exit 2; }

[[ $(dpkg --print-architecture) == amd64 ]] ||
    skip "the arm64 package is cross-built from amd64, and this machine is $(dpkg --print-architecture)"
command -v mmdebstrap >/dev/null || skip "Debian $codename has no mmdebstrap to make the build root"
has_package crossbuild-essential-arm64 || skip "Debian $codename has no crossbuild-essential-arm64"
cache=$PWD/build-release/cache
tarball=$cache/arm64-root-$codename.tar
stamp="$codename $(md5sum <debian/control)"
if [[ ! -f $tarball || $(cat "$tarball.stamp" 2>/dev/null) != "$stamp" ]]; then
    mkdir -p "$cache"
    rm -f "$tarball"
    echo "release-arm64: making the arm64 build root of Debian $codename (once)"
    # shellcheck disable=SC2016 # $1 is the root, for mmdebstrap's hooks
    debian_mmdebstrap --variant=buildd --architectures=amd64,arm64 --include=crossbuild-essential-arm64 \
        --customize-hook='mkdir -p "$1/root/source/debian"' \
        --customize-hook="upload $PWD/debian/control /root/source/debian/control" \
        --customize-hook='chroot "$1" apt-get build-dep -y -a arm64 -P nocheck /root/source' \
        --customize-hook='rm -rf "$1/root/source"' \
        "$codename" - 2>"$cache/arm64-root.log" |
        mmtarfilter --path-exclude='/dev/*' >"$tarball.new" ||
        { tail -n 30 "$cache/arm64-root.log"; rm -f "$tarball.new"; exit 1; }
    mv "$tarball.new" "$tarball"
    echo "$stamp" >"$tarball.stamp"
fi
[[ $1 != root ]] || exit 0

# Without the tests: arm64 programs cannot run in the root. scripts/arm64.sh
# runs the unit tests under qemu, and the release check the packaged program.
source=$(realpath "$1") deb=$(realpath -m "$2")
name=$(basename "$source" .tar.gz)
build=$(mktemp)
trap 'rm -f "$build"' EXIT
cat >"$build" <<EOF
set -e
cd /root
tar -xzf $name.tar.gz
cd $name
export SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH DEB_BUILD_OPTIONS="nocheck parallel=${JOBS:-$(nproc)}"
dpkg-buildpackage -a arm64 --build-profiles=nocheck -b -us -uc
EOF
# shellcheck disable=SC2016 # $1 is the root, for mmdebstrap's hooks
mmdebstrap --mode="$mmdebstrap_mode" --variant=custom --skip=update \
    --setup-hook="tar-in $tarball /" \
    --customize-hook="upload $source /root/$name.tar.gz" \
    --customize-hook="upload $build /root/build.sh" \
    --customize-hook='chroot "$1" sh /root/build.sh' \
    --customize-hook="download /root/$(basename "$deb") $deb" \
    "$codename" /dev/null
