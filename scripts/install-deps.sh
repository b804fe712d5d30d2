#!/usr/bin/env bash
# Installs with apt-get what a fresh Debian machine lacks for building and
# testing QN. Does nothing when everything is there already.
set -euo pipefail

packages=(cmake ninja-build g++ clang libclang-rt-dev libgtest-dev tmux hyperfine time coreutils findutils
          util-linux dpkg-dev file man-db)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    if [[ $(id -u) -ne 0 ]]; then
        echo "install-deps: missing packages: ${missing[*]} (run as root or install them)" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
