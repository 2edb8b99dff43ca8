# shellcheck shell=bash
# What the scripts share. Each sources it from the top of the tree, naming
# itself for its messages:  . scripts/lib.sh NAME
me=${1:?name the script that sources scripts/lib.sh}

# Says why this cannot run here and exits 77, which CTest reports as skipped.
# scripts/test.sh's summary finds the line by ": skipped: "; the Python and
# C++ tests that skip spell it the same.
skip() {
    echo "$me: skipped: $*"
    exit 77
}

# Whether this Debian has a package NAME to install. apt-cache show's status
# says nothing (it succeeds for a name that other packages only mention), and
# grep reads all its output: one that quit early could leave apt-cache killed
# by SIGPIPE, which pipefail takes for a missing package.
has_package() {
    apt-cache show "$1" 2>/dev/null | grep '^Version:' >/dev/null
}

# Installs what the jobs of scripts/install-deps.sh need; skips, naming the
# package, where this Debian has none for one of them.
need() {
    local status=0
    scripts/install-deps.sh --for "$me" "$@" || status=$?
    ((status == 0)) || exit "$status"
}

# This machine's Debian release, by its code name.
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")

# The mirror this machine's apt takes the release's packages from.
debian_mirror() {
    local mirror
    # shellcheck disable=SC2016 # apt's own $(FIELD) placeholders
    mirror=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(CODENAME)' \
        'Identifier: Packages' | awk -v r="$codename" '$2 == r || $3 == r { print $1; exit }')
    [[ -n $mirror ]] || { echo "$me: apt has no source for Debian ${codename:-?}" >&2; return 1; }
    echo "$mirror"
}

# mmdebstrap as root, or for anyone else in a user namespace of its own.
mmdebstrap_mode=unshare
((EUID != 0)) || mmdebstrap_mode=root
# mmdebstrap OPTION... SUITE TARGET from this machine's mirror, with its proxy
# and checks, the archive key named so that mmdebstrap needs no gpg to find it.
debian_mmdebstrap() {
    local mirror option options=()
    mirror=$(debian_mirror) || return 1
    while read -r option; do
        options+=("--aptopt=${option%;}")
    done < <(apt-config dump | grep -E '^Acquire::(https?::Proxy|Check-Valid-Until) ')
    mmdebstrap --mode="$mmdebstrap_mode" "${options[@]}" "$@" \
        "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $codename main"
}
