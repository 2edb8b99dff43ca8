#!/usr/bin/env bash
# Installs the Debian packages that the named jobs need, when any is missing;
# the table below is the one list of them. Exits 77, saying which, when this
# Debian has no package for one of them.
# Usage: scripts/install-deps.sh [--for NAME] JOB...   (NAME starts its skip line)
#        scripts/install-deps.sh --list JOB...         only lists the jobs' packages
set -euo pipefail
cd "$(dirname "$0")/.."
name=install-deps list=''
case ${1:-} in
--for) name=$2 && shift 2 ;;
--list) list=yes && shift ;;
esac
. scripts/lib.sh "$name"

# Each job's packages. "a|b": the first that this Debian has, where releases
# name one package differently.
packages() {
    case $1 in
    build) echo build-essential cmake libgl-dev libglu1-mesa-dev libglut-dev ;;
    run) echo libgl1-mesa-dri ;;
    test) echo libgtest-dev xvfb libgl1-mesa-dri libx11-dev libxtst-dev libpng-dev ;;
    bench) echo libbenchmark-dev xvfb libgl1-mesa-dri python3 ;;
    lint) echo clang-format clang-tidy iwyu cppcheck ;;
    # Debian's Node and npm, unless an npm is already on PATH: installing
    # Debian's beside another Node would fight it.
    npm) command -v npm >/dev/null || echo nodejs npm ;;
    pictures) echo xvfb libgl1-mesa-dri imagemagick ;;
    memcheck) echo valgrind xvfb libgl1-mesa-dri ;;
    package) echo build-essential debhelper dpkg-dev cmake libgl-dev libglu1-mesa-dev libglut-dev libgtest-dev ;;
    package-check) echo lintian desktop-file-utils appstream man-db xvfb libgl1-mesa-dri ;;
    web) echo emscripten cmake make python3 ;;
    localhost) echo libnss-myhostname ;;
    # Each browser engine, as scripts/web-test.sh and web/tests/ read it.
    # WebKitGTK's WebDriver is webkit2gtk-driver on Debian 12, webkitgtk-webdriver
    # from 13 on (13 keeps the old name as a transitional package).
    web-chromium) echo chromium chromium-driver python3-selenium imagemagick ;;
    web-firefox) echo firefox-esr python3-websocket python3-selenium xvfb xdotool libgl1-mesa-dri imagemagick ;;
    web-webkitgtk) echo 'webkitgtk-webdriver|webkit2gtk-driver' python3-selenium xvfb xdotool libgl1-mesa-dri imagemagick ;;
    windows) echo cmake g++-mingw-w64-x86-64-win32 dpkg-dev zip icoutils debian-archive-keyring ;;
    windows-run) echo wine wine64 libgl1-mesa-dri ;;
    windows-test) echo wine wine64 libgl1-mesa-dri xvfb ;;
    # qemu: qemu-user-static on Debian 12 and 13, only qemu-user (static
    # itself) on 14.
    arm64) echo cmake make g++-aarch64-linux-gnu 'qemu-user-static|qemu-user' mmdebstrap debian-archive-keyring xvfb ;;
    release) echo dpkg-dev git mmdebstrap debian-archive-keyring zip unzip gpg gpg-agent gpgv diffoscope-minimal ;;
    load) echo stress-ng ;;
    *)
        echo "install-deps: unknown job '$1'" >&2
        return 2
        ;;
    esac
}

listed=''
for job in "$@"; do
    listed+=" $(packages "$job")" || exit 2
done
mapfile -t wanted < <(tr ' ' '\n' <<<"$listed" | grep . | sort -u)
[[ -z $list ]] || { printf '%s\n' "${wanted[@]}"; exit 0; }

missing=()
for entry in "${wanted[@]}"; do
    for package in ${entry//|/ }; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' && continue 2
    done
    missing+=("$entry")
done
((${#missing[@]})) || exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" apt-get update -qq
install=() lacking=()
for entry in "${missing[@]}"; do
    for package in ${entry//|/ }; do
        has_package "$package" && { install+=("$package") && continue 2; }
    done
    lacking+=("${entry//|/ or }")
done
if ((${#lacking[@]})); then
    printf -v names '%s, ' "${lacking[@]}"
    skip "Debian ${codename:-of this machine} has no package ${names%, }"
fi
echo "Installing ${install[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${install[@]}" >/dev/null
