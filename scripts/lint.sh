#!/usr/bin/env bash
# The style checks CI runs: clang-format in check mode over every tracked C++
# file, and clang-tidy (the checks in .clang-tidy) over src/ with the compile
# commands of a build folder, configured here when it has none. Fails on any
# finding.
#   scripts/lint.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
dir=${1:-build}

echo "lint: clang-format"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

[[ -f $dir/compile_commands.json ]] || cmake -S . -B "$dir" -G Ninja >/dev/null
echo "lint: clang-tidy on src/"
run-clang-tidy -quiet -p "$dir" -j "$(nproc)" "$PWD/src/.*\.cpp\$" >"$dir/clang-tidy.log" 2>&1 || {
    sed "s/\x1b\[[0-9;]*m//g" "$dir/clang-tidy.log" | grep -E "(warning|error):" | sort -u >&2
    echo "lint: clang-tidy found the above (whole output: $dir/clang-tidy.log)" >&2
    exit 1
}
echo "lint: clean"
