#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz) and runs each one for
# a bounded time on its corpus in fuzz/corpus/. Exits non-zero when a target
# crashes, breaks an invariant or trips a sanitizer; the input that did it is
# kept as build-fuzz/fuzz/crash-<target>-*.
#   scripts/fuzz.sh [seconds per target, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
dir=build-fuzz
targets=(command_line pattern number_text)

cmake -S . -B "$dir" -G Ninja -DQN_FUZZ=ON -DQN_WERROR=ON -DCMAKE_CXX_COMPILER=clang++ -DBUILD_TESTING=OFF >/dev/null
cmake --build "$dir"

# Undefined behaviour must stop the run like a crash does.
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=detect_leaks=1

failed=()
summary=()
for target in "${targets[@]}"; do
    # New inputs go to a scratch folder; the committed corpus stays as it is.
    found=$(mktemp -d)
    log="$dir/fuzz/$target.log"
    echo "fuzz: $target for ${seconds}s"
    if "$dir/fuzz/qn_fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$dir/fuzz/crash-$target-" \
        "$found" "fuzz/corpus/$target" >"$log" 2>&1; then
        result=ok
    else
        result=FAILED
        failed+=("$target")
        tail -n 40 "$log" >&2
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    summary+=("$target: $result, ${runs:-?} executions, $(find "$found" -type f | wc -l) new inputs")
    rm -rf "$found"
done

printf 'fuzz: %s\n' "${summary[@]}"
if ((${#failed[@]})); then
    echo "fuzz: failed: ${failed[*]} (see $dir/fuzz/*.log)" >&2
    exit 1
fi
