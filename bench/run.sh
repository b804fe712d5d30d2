#!/usr/bin/env bash
# qn against the peer tools and the floor program, side by side, on fresh
# copies of the same data sets on one file system.
#
#   bench/run.sh [options]
#     --smoke          tiny data sets, one round: checks in seconds that the suite works
#     --runs N         rounds, one timed run of every row each (default 5; the 1 GiB rows take at most 3)
#     --dir DIR        make the data sets in a new folder under DIR (default /tmp)
#     --no-big         leave out the 1 GiB rows
#     --sets LIST      only these data sets, by id, comma-separated (big,big_cold,data,data_cold,
#                      data64,data64_cold,empty_small,empty_large,empty_huge; default all)
#     --qn PATH        measure this qn instead of building a release build in build-bench/
#     --out DIR        hyperfine exports, peak-memory logs, tools (default build-bench/bench-out)
#     --results FILE   the Markdown report (default bench/results.md; with --smoke OUT/results.md)
#
# The compiler is $CXX (default g++), for qn and the tools alike.
# Needs hyperfine (exit 77 without it); rows whose peer tool is missing are
# left out and named in the report. The table goes to standard output,
# hyperfine's progress to standard error.
set -euo pipefail

bench=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$bench")

smoke=0
runs=5
base=/tmp
big=1
qn=
out=$root/build-bench/bench-out
results=
sets=

while (($#)); do
    case $1 in
    --smoke) smoke=1 ;;
    --runs) runs=$2; shift ;;
    --dir) base=$2; shift ;;
    --no-big) big=0 ;;
    --sets) sets=",$2," ; shift ;;
    --qn) qn=$2; shift ;;
    --out) out=$2; shift ;;
    --results) results=$2; shift ;;
    -h | --help) sed -n '2,19s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; exit 0 ;;
    *) echo "run.sh: unknown option $1" >&2; exit 2 ;;
    esac
    shift
done
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "run.sh: --runs needs a positive number" >&2; exit 2; }

if ! command -v hyperfine >/dev/null; then
    echo "run.sh: hyperfine not found (apt-get install hyperfine); nothing measured" >&2
    exit 77
fi

# Defaults from the caller's environment would change what qn does.
unset QN

mkdir -p "$out"
out=$(cd "$out" && pwd)
if [[ -z $results ]]; then
    if ((smoke)); then results=$out/results.md; else results=$bench/results.md; fi
fi

# Data set sizes: the real ones, or tiny ones for the smoke run.
if ((smoke)); then
    big_size=$((1 << 20)) data_count=20 small_count=20 large_count=200 huge_count=600
    runs=1 big_runs=1 huge_runs=1
else
    big_size=$((1 << 30)) data_count=10000 small_count=10000 large_count=100000 huge_count=300000
    big_runs=$((runs < 3 ? runs : 3)) huge_runs=$((runs < 3 ? runs : 3))
fi
data_size=4096
medium_size=65536

# --- Build --------------------------------------------------------------

tools=$out/bin
mkdir -p "$tools"
cxx=${CXX:-g++}
command -v "$cxx" >/dev/null || cxx=c++
for tool in floor batchfloor mkset; do
    if [[ ! -x $tools/$tool || $bench/$tool.cpp -nt $tools/$tool || $bench/FloorSteps.h -nt $tools/$tool ]]; then
        "$cxx" -std=c++20 -O2 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Werror \
            -o "$tools/$tool" "$bench/$tool.cpp"
    fi
done
floor=$tools/floor
batchfloor=$tools/batchfloor
mkset=$tools/mkset

if [[ -z $qn ]]; then
    generator=()
    command -v ninja >/dev/null && generator=(-G Ninja)
    cmake -S "$root" -B "$root/build-bench" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DCMAKE_CXX_COMPILER="$(command -v "$cxx")" >&2
    cmake --build "$root/build-bench" --target qn >&2
    qn=$root/build-bench/qn
fi
[[ -x $qn ]] || { echo "run.sh: no qn program at $qn" >&2; exit 1; }
qn=$(cd "$(dirname "$qn")" && pwd)/$(basename "$qn")

# --- Data folder and its space --------------------------------------------

mkdir -p "$base"
work=$(mktemp -d "$(cd "$base" && pwd)/qn-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
set_dir=$work/set
lines_file=$work/lines.txt

avail_kib=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
avail_inodes=$(df -Pi "$work" | awk 'NR == 2 { print $4 }')
need_kib=$(((data_count * (medium_size + 4096)) / 1024 + 64 * 1024))
need_inodes=$((huge_count + 1000))
if ((avail_kib < need_kib)) || { [[ $avail_inodes =~ ^[0-9]+$ ]] && ((avail_inodes > 0 && avail_inodes < need_inodes)); }; then
    echo "run.sh: $work has $avail_kib KiB and $avail_inodes inodes free; the small data sets need $need_kib KiB and $need_inodes inodes" >&2
    exit 1
fi
skipped=()
if ((big)) && ((avail_kib < big_size / 1024 + need_kib + 256 * 1024)); then
    big=0
    skipped+=("the $((big_size >> 20)) MiB rows: only $((avail_kib >> 10)) MiB free in $base")
elif ((!big)); then
    skipped+=("the 1 GiB rows (--no-big)")
fi

# --- Rows -----------------------------------------------------------------

quote() { printf "'%s'" "${1//\'/\'\\\'\'}"; }

# 100000 -> 100,000
grouped() { LC_ALL=C printf '%s' "$1" | sed ':a; s/\B[0-9]\{3\}\>/,&/; ta'; }
bytes() {
    if (($1 >= 1 << 30 && $1 % (1 << 30) == 0)); then echo "$(($1 >> 30)) GiB"
    elif (($1 >= 1 << 20 && $1 % (1 << 20) == 0)); then echo "$(($1 >> 20)) MiB"
    elif (($1 >= 1024 && $1 % 1024 == 0)); then echo "$(($1 >> 10)) KiB"
    else echo "$1 bytes"; fi
}

D=$(quote "$set_dir")
QN="cd $D && QN_DRIVE_C=$D exec $(quote "$qn") '*.*' /NOQ"
FLOOR=$(quote "$floor")
BATCHFLOOR=$(quote "$batchfloor")

have() {
    if command -v "$1" >/dev/null; then return 0; fi
    skipped+=("rows with $1: not installed")
    return 1
}

manifest=$out/manifest.tsv
: >"$manifest"
: >"$out/rows.txt"

# Each row: id, label, what the timed command leaves (erased|kept), the qn row
# it is compared with (empty for a qn row of its own), the command.
rows=()
# Fields apart by the unit separator: a tab, being blank to read, would merge
# an empty field into the next.
row() { rows+=("$1"$'\x1f'"$2"$'\x1f'"$3"$'\x1f'"$4"$'\x1f'"$5"); }

# Whether the data set ID is to be measured (--sets).
wanted() { [[ -z $sets || $sets == *",$1,"* ]]; }

# run_group ID TITLE COUNT SIZE ROUNDS [cold]: first one run of each row under
# /usr/bin/time for its peak memory (its errors show here, where hyperfine
# would hide them), then ROUNDS hyperfine runs of one timed run per row.
# Interleaved rounds, each starting one row further on, spread a slow spell
# of a shared disk over all rows instead of one; report.py takes the medians
# over the rounds.
run_group() {
    local id=$1 title=$2 count=$3 size=$4 rounds=$5 temperature=${6-}
    local entry rid label mode ref command lines round i j
    local labels=() prepares=() commands=()
    if ! wanted "$id"; then
        rows=()
        return
    fi
    echo "== $title" >&2
    rm -rf "$set_dir" "$set_dir.timed" "$out/$id".*.json
    for entry in "${rows[@]}"; do
        IFS=$'\x1f' read -r rid label mode ref command <<<"$entry"
        labels+=("$label")
        prepares+=("$(quote "$bench/dataset.sh") make $(quote "$mkset") $D $count $size $mode $temperature")
        commands+=("$command")
        printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$id" "$title" "$count" "$size" "$rounds" \
            "$rid" "$label" "$ref" >>"$manifest"
        printf '%s\t%s\t%s\n' "$title" "$label" "$command" >>"$out/rows.txt"

        rm -f "$out/$id.$rid.time" "$out/$id.$rid.lines"
        "$bench/dataset.sh" make "$mkset" "$set_dir" "$count" "$size" "$mode" $temperature
        if [[ -x /usr/bin/time ]]; then
            if ! /usr/bin/time -v -o "$out/$id.$rid.time" sh -c "$command" >/dev/null </dev/null; then
                echo "run.sh: $label failed on: $title" >&2
                exit 1
            fi
        elif ! sh -c "$command" >/dev/null </dev/null; then
            echo "run.sh: $label failed on: $title" >&2
            exit 1
        fi
        "$bench/dataset.sh" finish "$set_dir"
        if [[ $rid == qn_lines ]]; then
            lines=$(wc -l <"$lines_file")
            if ((lines < count)); then
                echo "run.sh: qn wrote $lines result lines for $count files" >&2
                exit 1
            fi
            echo "$lines $(wc -c <"$lines_file")" >"$out/$id.$rid.lines"
        fi
    done

    local n=${#commands[@]}
    for ((round = 1; round <= rounds; round++)); do
        echo "== $title, round $round of $rounds" >&2
        # JSON only: report.py writes the tables, and hyperfine's own Markdown
        # export fails outright when a tiny row's mean rounds to zero.
        local args=(--style basic --runs 1 --warmup 0
            --export-json "$out/$id.$round.json"
            --cleanup "$(quote "$bench/dataset.sh") finish $D")
        local ordered=()
        for ((i = 0; i < n; i++)); do
            j=$(((i + round - 1) % n))
            args+=(--prepare "${prepares[j]}" --command-name "${labels[j]}")
            ordered+=("${commands[j]}")
        done
        if ! hyperfine "${args[@]}" -- "${ordered[@]}" >&2; then
            cat "$work/dataset.log" >&2 2>/dev/null || true
            echo "run.sh: hyperfine failed on: $title" >&2
            exit 1
        fi
    done
    rows=()
}

if ((big)); then
    row qn_sec "qn SEC" erased "" "$QN NOT SEC </dev/null"
    row floor_sec "floor --secure" erased qn_sec "$FLOOR --secure $D"
    if have dd; then
        row dd "dd bs=32000 conv=notrunc,fdatasync" kept qn_sec \
            "dd if=/dev/zero of=$D/F0000000.DAT bs=32000 count=$big_size iflag=count_bytes conv=notrunc,fdatasync status=none"
        # dd leaves the file; this row pays for the delete as well.
        row dd_rm "dd as above, then rm" erased qn_sec \
            "dd if=/dev/zero of=$D/F0000000.DAT bs=32000 count=$big_size iflag=count_bytes conv=notrunc,fdatasync status=none && rm -f $D/F0000000.DAT"
    fi
    if have shred; then row shred "shred -n0 -z -u" erased qn_sec "shred -n0 -z -u $D/F0000000.DAT"; fi
    run_group big "1 file of $(bytes "$big_size"), SECure" 1 "$big_size" "$big_runs"

    # Not in memory: every piece that ends inside a page needs that page read first.
    row qn_sec "qn SEC" erased "" "$QN NOT SEC </dev/null"
    row floor_sec "floor --secure" erased qn_sec "$FLOOR --secure $D"
    if have dd; then
        row dd_rm "dd as above, then rm" erased qn_sec \
            "dd if=/dev/zero of=$D/F0000000.DAT bs=32000 count=$big_size iflag=count_bytes conv=notrunc,fdatasync status=none && rm -f $D/F0000000.DAT"
    fi
    run_group big_cold "1 file of $(bytes "$big_size"), SECure, cold" 1 "$big_size" "$big_runs" cold
fi

row qn_sec "qn SEC" erased "" "$QN NOT SEC </dev/null"
row qn_sec_ver "qn SEC VER" erased "" "$QN NOT SEC VER </dev/null"
row floor_sec "floor --secure" erased qn_sec "$FLOOR --secure $D"
row floor_sec_ver "floor --secure --verify" erased qn_sec_ver "$FLOOR --secure --verify $D"
row batch_sec "batched floor" erased qn_sec "$BATCHFLOOR $D"
if have shred; then row shred "find -exec shred -n0 -z -u {} +" erased qn_sec "find $D -type f -exec shred -n0 -z -u {} +"; fi
run_group data "$(grouped "$data_count") files of $(bytes "$data_size"), SECure" "$data_count" "$data_size" "$runs"

# Small files against both yardsticks, in memory and not.
secure_rows() {
    row qn_sec "qn SEC" erased "" "$QN NOT SEC </dev/null"
    row floor_sec "floor --secure" erased qn_sec "$FLOOR --secure $D"
    row batch_sec "batched floor" erased qn_sec "$BATCHFLOOR $D"
}
secure_rows
run_group data_cold "$(grouped "$data_count") files of $(bytes "$data_size"), SECure, cold" "$data_count" "$data_size" "$runs" cold
secure_rows
run_group data64 "$(grouped "$data_count") files of $(bytes "$medium_size"), SECure" "$data_count" "$medium_size" "$runs"
secure_rows
run_group data64_cold "$(grouped "$data_count") files of $(bytes "$medium_size"), SECure, cold" "$data_count" "$medium_size" "$runs" cold

# The same rows for both counts of empty files, for the time per file.
empty_rows() {
    row qn "qn" erased "" "$QN NOT </dev/null"
    row qn_ver "qn VER" erased "" "$QN NOT VER </dev/null"
    row floor "floor" erased qn "$FLOOR $D"
    row floor_ver "floor --verify" erased qn_ver "$FLOOR --verify $D"
    row find "find -delete" erased qn "find $D -type f -delete"
    row rm "rm -rf" erased qn "rm -rf $D"
}
empty_rows
run_group empty_small "$(grouped "$small_count") empty files" "$small_count" 0 "$runs"
empty_rows
row qn_not_file "qn NOT >file" erased qn_lines "$QN NOT </dev/null >$(quote "$lines_file")"
row qn_lines "qn >file (result lines)" erased "" "$QN </dev/null >$(quote "$lines_file")"
run_group empty_large "$(grouped "$large_count") empty files" "$large_count" 0 "$runs"

# The time per file must stay flat as the folder grows.
row qn "qn" erased "" "$QN NOT </dev/null"
row floor "floor" erased qn "$FLOOR $D"
run_group empty_huge "$(grouped "$huge_count") empty files" "$huge_count" 0 "$huge_runs"

# --- System calls per file ---------------------------------------------------

# What qn and the floor ask of the kernel for each 4 KiB file with SECure, the
# reach checks included: counted once with strace, outside the timed runs.
calls=$out/syscalls.tsv
rm -f "$calls"
if command -v strace >/dev/null; then
    count_calls() {
        local who=$1 n=$2
        shift 2
        "$bench/dataset.sh" make "$mkset" "$set_dir" "$n" "$data_size" erased
        # A sanitizer build's leak check cannot run under a tracer.
        (cd "$set_dir" && ASAN_OPTIONS=detect_leaks=0 strace -f -c -o "$out/strace.$who.txt" "$@" </dev/null >/dev/null)
        "$bench/dataset.sh" finish "$set_dir"
        awk -v who="$who" -v n="$n" '$1 ~ /^[0-9.]+$/ && NF >= 5 { printf "%s\t%s\t%.2f\n", who, $NF, $4 / n }' \
            "$out/strace.$who.txt" >>"$calls"
    }
    call_count=$((data_count < 1000 ? data_count : 1000))
    count_calls qn "$call_count" env QN_DRIVE_C="$set_dir" "$qn" '*.*' /NOQ NOT SEC
    count_calls floor "$call_count" "$floor" --secure "$set_dir"
else
    skipped+=("system calls per file: strace not installed")
fi

# --- Report ---------------------------------------------------------------

machine=$out/machine.txt
{
    echo "cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
    echo "cores=$(nproc)"
    echo "memory=$(awk '/^MemTotal:/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)"
    echo "kernel=$(uname -sr)"
    echo "filesystem=$(findmnt -n -o FSTYPE,SOURCE -T "$work" 2>/dev/null | tr -s ' ' || stat -f -c %T "$work")"
    echo "mount=$(findmnt -n -o OPTIONS -T "$work" 2>/dev/null || true)"
    device=$(findmnt -n -o SOURCE -T "$work" 2>/dev/null || true)
    if [[ -d /proc/fs/ext4/${device##*/} ]]; then
        if compgen -G "/proc/fs/jbd2/${device##*/}-*" >/dev/null; then
            echo "journal=ext4 with a journal"
        else
            echo "journal=ext4 without a journal"
        fi
    fi
    echo "qn=$(git -C "$root" describe --always --dirty 2>/dev/null || echo unknown) ($qn)"
    echo "compiler=$("$cxx" --version | head -n 1)"
    echo "hyperfine=$(hyperfine --version)"
    command -v shred >/dev/null && echo "coreutils=$(shred --version | head -n 1)"
    echo "date=$(date -u '+%Y-%m-%d %H:%M UTC')"
    echo "smoke=$smoke"
    for note in "${skipped[@]}"; do echo "skipped=$note"; done
} >"$machine"
sed -i -e "s#$work#DIR#g" -e "s#$qn#qn#g" -e "s#$batchfloor#batchfloor#g" -e "s#$floor#floor#g" "$out/rows.txt"

python3 "$bench/report.py" --out "$out" --results "$results"
