#!/usr/bin/env bash
# Where qn's time goes on one data set: system calls per file (strace -c),
# counters (perf stat) and the hottest functions (perf record), each on a
# fresh copy of the data set.
#
#   bench/profile.sh [--count N] [--size BYTES] [--options "SEC VER"] [--qn PATH] [--dir DIR] [--callgrind]
#
# Defaults: 100000 empty files, plain erase, build-bench/qn, data under /tmp.
# --callgrind adds a valgrind --tool=callgrind run (slow: use a few thousand files).
set -euo pipefail

bench=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$bench")
count=100000
size=0
options=
qn=$root/build-bench/qn
base=/tmp
callgrind=0
while (($#)); do
    case $1 in
    --count) count=$2; shift ;;
    --size) size=$2; shift ;;
    --options) options=$2; shift ;;
    --qn) qn=$2; shift ;;
    --dir) base=$2; shift ;;
    --callgrind) callgrind=1 ;;
    *) echo "profile.sh: unknown option $1" >&2; exit 2 ;;
    esac
    shift
done
unset QN

tools=$root/build-bench/bench-out/bin
mkdir -p "$tools"
if [[ ! -x $tools/mkset || $bench/mkset.cpp -nt $tools/mkset ]]; then
    "${CXX:-g++}" -std=c++20 -O2 -Wall -Wextra -Werror -o "$tools/mkset" "$bench/mkset.cpp"
fi
work=$(mktemp -d "$(cd "$base" && pwd)/qn-profile.XXXXXX")
trap 'rm -rf "$work"' EXIT
set_dir=$work/set
# $options stays unquoted: it is a list of option words.
# shellcheck disable=SC2086
run_qn() { (cd "$set_dir" && QN_DRIVE_C=$set_dir "$@" "$qn" '*.*' /NOQ NOT $options </dev/null >/dev/null); }
fresh() { rm -rf "$set_dir" && "$tools/mkset" "$set_dir" "$count" "$size"; }

echo "== $count files of $size bytes, options: NOQ NOT $options"

if command -v strace >/dev/null; then
    fresh
    run_qn strace -f -c -o "$work/strace.txt"
    echo "-- system calls per file (strace -c)"
    awk -v n="$count" '$1 ~ /^[0-9.]+$/ && NF >= 5 {
            calls = $4; name = $NF
            printf "%-16s %10d calls  %8.2f per file  %6s%% of system time\n", name, calls, calls / n, $1 }' \
        "$work/strace.txt" | sort -k4 -n -r | head -20
fi

if command -v perf >/dev/null; then
    fresh
    echo "-- perf stat"
    run_qn perf stat -e task-clock,context-switches,page-faults 2>&1 | sed -n '/Performance/,$p' | sed '/^$/d'
    fresh
    echo "-- perf record: hottest symbols"
    run_qn perf record -q -g -o "$work/perf.data" 2>/dev/null || true
    perf report -i "$work/perf.data" --stdio --no-children --sort symbol 2>/dev/null |
        grep -E '^ +[0-9.]+%' | sed 's/[ -]*$//' | head -25
fi

if ((callgrind)) && command -v valgrind >/dev/null; then
    fresh
    echo "-- callgrind: inclusive cost by function"
    run_qn valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" 2>/dev/null
    callgrind_annotate --inclusive=yes "$work/callgrind.out" 2>/dev/null | sed -n '1,40p' | grep -v '^--' || true
fi
