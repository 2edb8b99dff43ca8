#!/usr/bin/env bash
# Makes a release in dist/ from the committed tree (it refuses one with changes):
# the source tarball, then, each built from that tarball unpacked, so that the
# tarball is proven complete, the version's release notes from NEWS.md, the
# Debian packages for amd64 and arm64 (scripts/release-arm64.sh), the Windows
# zip and the web page's zip, and SHA256SUMS over them, all dated
# SOURCE_DATE_EPOCH, the date of debian/changelog's last entry: the same commit
# gives the same bytes wherever and whenever it is built (scripts/release-check.sh).
# Usage: [SIGNING_KEY=KEY] [RELEASE_DIR=DIR] [JOBS=N] scripts/release.sh
# SIGNING_KEY, a key in your GnuPG keyring, signs SHA256SUMS into SHA256SUMS.asc;
# RELEASE_DIR puts the release in DIR/dist and its build in DIR/work; JOBS is
# each build's jobs (one a core). Exits 77, saying which and why, when this
# Debian release cannot make one of the artefacts; the others are still made.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh release
export JOBS=${JOBS:-$(nproc)}

need release package windows
top=$PWD
# git archive takes HEAD, so a tracked file changed since would not be in it.
if [[ -n $(git status --porcelain --untracked-files=no) ]]; then
    git status --short
    echo "release: the tree has changes that are not committed; a release is made of commits" >&2
    exit 1
fi
version=$(dpkg-parsechangelog -S Version)
version=${version%-*}
name=bumpmap-$version
# NEWS.md must have this version's entry, and debian/changelog and the
# metainfo the same version and date.
scripts/release-notes.sh
# The one date of every artefact: the changelog's, which dpkg would take anyway,
# which travels in the tarball (the commit's date does not) and which changes
# only when a release is made.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -S Timestamp)
export SOURCE_DATE_EPOCH

# The source: the committed tree by git archive, packed again with GNU tar so
# that its entries are sorted, owned by root and dated like the rest.
source_tarball() {
    git archive --format=tar --prefix="$name/" HEAD | tar -x -C "$work"
    tar -c -C "$work" --sort=name --format=gnu --mtime="@$SOURCE_DATE_EPOCH" \
        --owner=0 --group=0 --numeric-owner --mode=u+w,go-w,a+rX "$name" |
        gzip -n -9 >"$out/$name.tar.gz"
    rm -rf "${work:?}/$name"
    tar -x -f "$out/$name.tar.gz" -C "$work"
}

# This version's entry of NEWS.md, from the tarball.
release_notes() {
    "$src/scripts/release-notes.sh" "$out/$name-notes.md"
}

amd64_package() {
    (cd "$src" && dpkg-buildpackage -us -uc -b -j"$JOBS") >"$work/amd64.log" 2>&1 ||
        { tail -n 30 "$work/amd64.log"; return 1; }
    grep -E '^ *[0-9]+% tests passed' "$work/amd64.log" || true
    cp "$work/bumpmap_$version-1_amd64.deb" "$out/"
}

windows_zip() {
    # freeglut for Windows is built once in this tree's build-windows/ (by the
    # set-up, scripts/windows.sh setup, when the release is checked).
    [[ -f build-windows/freeglut/version ]] || scripts/windows.sh freeglut
    (cd "$src" && cmake --preset windows -DBUMPMAP_FREEGLUT_PREFIX="$top/build-windows/freeglut" &&
        cmake --build --preset windows -j "$JOBS") >"$work/windows.log" 2>&1 ||
        { tail -n 30 "$work/windows.log"; return 1; }
    cp "$src/build-windows/$name-windows-x86_64.zip" "$out/"
    check_zip "$out/$name-windows-x86_64.zip" crlf
}

# What a user reads first in a zip: its README.txt gives the version, and with
# $2 = crlf, for Windows, every text has CR LF line ends and no bare LF.
check_zip() {
    local zip=$1 entry status=0
    [[ $(unzip -p "$zip" "*/README.txt" | head -n1) == "bumpmap $version"* ]] ||
        { echo "release: $(basename "$zip")'s README.txt does not begin with bumpmap $version" >&2; status=1; }
    [[ ${2:-} == crlf ]] || return $status
    # grep reads it all: one that quit at the first bare LF could leave unzip
    # killed by SIGPIPE, which pipefail takes for no bare LF.
    while read -r entry; do
        if unzip -p "$zip" "$entry" | grep -v $'\r$' >/dev/null; then
            echo "release: $(basename "$zip"): $entry has lines without CR LF" >&2
            status=1
        fi
    done < <(unzip -Z1 "$zip" | grep '\.txt$')
    return $status
}

web_zip() {
    local status=0 page=$work/web/$name-web
    (cd "$src" && scripts/web.sh build) >"$work/web.log" 2>&1 || status=$?
    if ((status != 0)); then
        tail -n 30 "$work/web.log"
        ((status == 77)) && skip "the web page cannot be built with this Emscripten"
        return 1
    fi
    mkdir -p "$page"
    cp -r "$src"/build-web/{index.html,manifest.webmanifest,sw.js,icons,README.txt} "$page/"
    cp "$src/LICENSE" "$page/LICENSE.txt"
    grep -qF "<footer>bumpmap $version</footer>" "$page/index.html" ||
        { echo "release: the page's footer does not give bumpmap $version" >&2; return 1; }
    # The page's service worker fetches every file it keeps when it installs,
    # and installs with none if one is missing: each must be in the zip.
    local kept file
    kept=$(sed -n "s/^var FILES = .*concat('\([^']*\)'.*/\1/p" "$page/sw.js")
    [[ -n $kept ]] || { echo "release: no list of the files it keeps in the page's sw.js" >&2; return 1; }
    for file in $kept; do
        [[ -f $page/$file ]] ||
            { echo "release: the page's service worker keeps $file, which the web zip lacks" >&2; return 1; }
    done
    scripts/zip-folder.sh "$out/$name-web.zip" "$page"
    check_zip "$out/$name-web.zip"
}

arm64_package() {
    local deb=bumpmap_$version-1_arm64.deb status=0
    scripts/release-arm64.sh "$out/$name.tar.gz" "$out/$deb" >"$work/arm64.log" 2>&1 || status=$?
    ((status == 0)) || tail -n 30 "$work/arm64.log"
    return $status
}

# SHA256SUMS.asc: SHA256SUMS signed, detached and armoured, with SIGNING_KEY.
sign() {
    [[ -n ${SIGNING_KEY:-} ]] || return 0
    local made
    made=$(gpg --batch --yes --status-fd 1 --local-user "$SIGNING_KEY" --armor --detach-sign \
        --output "$out/SHA256SUMS.asc" "$out/SHA256SUMS" | awk '$2 == "SIG_CREATED" { print $NF }')
    [[ -n $made ]] || { echo "release: gpg made no signature with $SIGNING_KEY" >&2; return 1; }
    echo "release: SHA256SUMS.asc, signed by key $made"
}

# Runs the function $2, with errexit on inside it, and files $1 under failed,
# or under skipped when it exits 77.
failed=() skipped=()
part() {
    local status
    echo "release: $1"
    set +e
    (set -e && "$2")
    status=$?
    set -e
    case $status in
    0) ;;
    77) skipped+=("$1") ;;
    *) failed+=("$1") ;;
    esac
}

out=${RELEASE_DIR:-$top}/dist work=${RELEASE_DIR:-$top/build-release}/work
src=$work/$name
rm -rf "$out" "$work"
mkdir -p "$out" "$work"
echo "release: $name into $out, SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH" \
    "($(date -u -d "@$SOURCE_DATE_EPOCH" '+%F %T UTC')), umask $(umask), TZ=${TZ:-unset}"
part "source tarball" source_tarball
((${#failed[@]} == 0)) || exit 1
part "release notes" release_notes
part "amd64 package" amd64_package
part "arm64 package" arm64_package
part "Windows zip" windows_zip
part "web zip" web_zip
(cd "$out" && LC_ALL=C sha256sum -- bumpmap* >SHA256SUMS)
part "signature" sign
(cd "$out" && ls -l && cat SHA256SUMS)
[[ -f $out/SHA256SUMS.asc ]] ||
    echo "release: unsigned: no SIGNING_KEY, so no SHA256SUMS.asc (see docs/releases.md)"
((${#failed[@]} == 0)) || { echo "release: failed: ${failed[*]}" >&2; exit 1; }
((${#skipped[@]} == 0)) || skip "${skipped[*]} (see above why)"
