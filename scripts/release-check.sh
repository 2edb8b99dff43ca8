#!/usr/bin/env bash
# Proves the release reproducible and sound: makes it (scripts/release.sh) twice
# at once, in two folders of different names, umasks and time zones, each
# signed with a throwaway key, and fails, naming the file and showing how, if
# one byte differs (the signatures aside); then gpgv over the signatures and
# lintian over both packages.
# Usage: scripts/release-check.sh                 the check
#        scripts/release-check.sh arm64-program   then runs the checked release's
#            arm64 program under qemu against the native program's frames
#            (scripts/arm64.sh window)
#        scripts/release-check.sh setup           only installs what the check
#            needs and makes the arm64 build root (scripts/release-arm64.sh)
# Exits 77, saying why, when the tree has changes not committed (a release is
# made of commits) or this Debian release cannot make or check one of the
# artefacts.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh release-check
mode=${1:-check}
[[ $mode =~ ^(check|arm64-program|setup)$ ]] ||
    { echo "usage: scripts/release-check.sh [arm64-program|setup]" >&2; exit 2; }

need release package package-check
[[ $mode != setup ]] || exec scripts/release-arm64.sh root
version=$(dpkg-parsechangelog -S Version)
one=build-release/one
two=build-release/check/second

# The arm64 package of the check, unpacked, under qemu in scripts/arm64.sh's
# sysroot: its frames must be the native program's, pixel for pixel.
if [[ $mode == arm64-program ]]; then
    deb=$one/dist/bumpmap_${version}_arm64.deb root=build-release/arm64-program
    [[ -f $deb ]] || skip "there is no arm64 package to run (the check makes it)"
    [[ -f build-arm64/sysroot.stamp ]] || skip "there is no arm64 sysroot (scripts/arm64.sh) to run it in"
    rm -rf "$root"
    dpkg-deb -x "$deb" "$root"
    exec scripts/arm64.sh window "$root/usr/bin/bumpmap"
fi
# A check that cannot run leaves no release of an earlier one for arm64-program.
rm -rf "$one/dist"
if [[ -n $(git status --porcelain --untracked-files=no) ]]; then
    git status --short
    skip "the tree has changes that are not committed, and a release is made of commits"
fi

# In folders of different names and depths, with different umasks and time
# zones (POSIX ones, which need no tzdata), each signed with a key made for
# the check in a GnuPG home of its own.
gnupg=$PWD/build-release/check-gnupg
public_key=$PWD/build-release/check-key.gpg
rm -rf "$gnupg" "$public_key"
mkdir -p build-release
mkdir -m 0700 "$gnupg"
export GNUPGHOME=$gnupg
gpg --batch --quiet --pinentry-mode loopback --passphrase '' \
    --quick-gen-key 'bumpmap release check <release-check@bumpmap.invalid>' ed25519 sign never
signing_key=$(gpg --batch --quiet --with-colons --list-keys | awk -F: '$1 == "fpr" { print $10; exit }')
gpg --batch --export "$signing_key" >"$public_key"
echo "release-check: signing both releases with the throwaway key $signing_key"
# Both at once, each with half the cores (at least one job); each one's
# output is shown once it is done.
export JOBS=$((($(nproc) + 1) / 2))
(umask 0022 && TZ=UTC0 SIGNING_KEY=$signing_key RELEASE_DIR=$PWD/$one scripts/release.sh) \
    >build-release/one.log 2>&1 &
first=$!
(umask 0002 && TZ='<+1345>-13:45' SIGNING_KEY=$signing_key RELEASE_DIR=$PWD/$two scripts/release.sh) \
    >build-release/second.log 2>&1 &
status_one=0 status_two=0
wait "$first" || status_one=$?
wait $! || status_two=$?
cat build-release/one.log build-release/second.log
gpgconf --kill gpg-agent
unset GNUPGHOME
if ((status_one != 0 && status_one != 77 || status_two != 0 && status_two != 77)); then
    echo "release-check: a release failed to build" >&2
    exit 1
fi
failed=()

# Every file byte for byte, but the signatures: a signature holds the time it
# was made (gpgv checks both below). diff names the files that differ, and
# diffoscope shows how.
echo "release-check: comparing $one/dist with $two/dist"
if ! diff -rq --exclude=SHA256SUMS.asc "$one/dist" "$two/dist"; then
    failed+=("the two builds differ (above)")
    diffoscope --no-progress --exclude-directory-metadata=yes --exclude=SHA256SUMS.asc \
        "$one/dist" "$two/dist" | head -n 300 || true
fi
(cd "$one/dist" && sha256sum --quiet -c SHA256SUMS) || failed+=(SHA256SUMS)

# Each signature as a user checks it: gpgv with the public key alone, in an
# empty GnuPG home. And it must refuse a SHA256SUMS with one byte changed.
home=$(mktemp -d)
for dir in "$one/dist" "$two/dist"; do
    echo "release-check: gpgv $dir/SHA256SUMS.asc"
    GNUPGHOME=$home gpgv --keyring "$public_key" "$dir/SHA256SUMS.asc" "$dir/SHA256SUMS" ||
        failed+=("the signature in $dir")
done
sed '1s/^./X/' "$one/dist/SHA256SUMS" >"$home/SHA256SUMS"
! GNUPGHOME=$home gpgv --keyring "$public_key" "$one/dist/SHA256SUMS.asc" "$home/SHA256SUMS" 2>/dev/null ||
    failed+=("gpgv took the signature for a changed SHA256SUMS")
rm -rf "$home"

# Both packages as Debian checks them, as the package stage does.
for deb in "$one"/dist/*.deb; do
    echo "release-check: $(basename "$deb") depends on $(dpkg-deb -f "$deb" Depends)"
done
tests/package_check.sh lintian "$one"/dist/*.deb || failed+=(lintian)

echo "release-check: the first build's files:"
(cd "$one/dist" && ls -l && cat SHA256SUMS)
((${#failed[@]} == 0)) || { echo "release-check: failed: ${failed[*]}" >&2; exit 1; }
((status_one != 77)) || skip "the same bits, but not everything could be made here (see above why)"
echo "release-check: every file the same bits in both builds"
