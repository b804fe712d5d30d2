#!/usr/bin/env bash
# Builds QN and runs the whole test suite. A compiler warning fails the build
# here (QN_WERROR, off in a plain cmake build); CI runs this same command, so
# it fails on a warning too. A later -DQN_WERROR=OFF argument wins.
#   scripts/test.sh [build-dir [extra cmake arguments...]]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
dir=${1:-build}
shift || true
cmake -S . -B "$dir" -G Ninja -DBUILD_TESTING=ON -DQN_WERROR=ON "$@" >/dev/null
cmake --build "$dir"
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
