#!/usr/bin/env bash
# Installs with apt-get what a fresh Debian machine lacks for building and
# testing QN. Does nothing when everything is there already. When another
# apt or dpkg run holds the package manager's locks, waits for it (up to
# QN_APT_LOCK_WAIT seconds, default 600) instead of failing.
set -euo pipefail

# One package a line, so that additions merge without conflicts.
packages=(
    btrfs-progs
    clang
    clang-format
    clang-tidy
    cmake
    coreutils
    dpkg-dev
    e2fsprogs
    file
    findutils
    g++
    gzip
    hyperfine
    libclang-rt-dev
    libgtest-dev
    lintian
    man-db
    ninja-build
    time
    tmux
    util-linux
    xfsprogs
)
lock_wait=${QN_APT_LOCK_WAIT:-600}

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]})) || exit 0

if [[ $(id -u) -ne 0 ]]; then
    echo "install-deps: missing packages: ${missing[*]} (run as root or install them)" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive LC_ALL=C

# DPkg::Lock::Timeout makes apt-get wait for dpkg's locks, but the locks of
# the package lists and the download cache are taken without waiting: a run
# that hits one of those is tried again until the time is up.
apt_get() {
    local deadline=$((SECONDS + lock_wait)) out told=
    until out=$(apt-get -o DPkg::Lock::Timeout="$lock_wait" "$@" 2>&1); do
        if [[ $out != *"Could not get lock"* ]] || ((SECONDS >= deadline)); then
            printf '%s\n' "$out" >&2
            return 1
        fi
        [[ -n $told ]] || echo "install-deps: waiting for another package manager run to finish" >&2
        told=1
        sleep 3
    done
    [[ -z $out ]] || printf '%s\n' "$out"
}

apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
