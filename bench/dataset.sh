#!/usr/bin/env bash
# The prepare and cleanup steps that run.sh hands to hyperfine.
#
#   dataset.sh make MKSET FOLDER COUNT SIZE MODE [cold]
#       checks what the previous timed run left (see below), then makes the
#       data set afresh (with "cold", its pages dropped from memory) and notes
#       MODE for the next check
#   dataset.sh finish FOLDER
#       checks what the last timed run left and removes the data set
#
# MODE "erased": the timed command must leave no F*.DAT file in FOLDER
# (FOLDER itself may be gone); MODE "kept" (dd): all COUNT files must be there.
# A tool that quietly did nothing would otherwise look fast.
set -euo pipefail

# hyperfine hides what its prepare and cleanup steps print, so run.sh shows
# this log when one of them fails.
complain() {
    echo "dataset: $*" >&2
    echo "dataset: $*" >>"$(dirname "$folder")/dataset.log"
    exit 1
}

check() {
    local note="$folder.timed"
    [[ -f $note ]] || return 0
    local mode count left=0
    read -r mode count <"$note"
    rm -f "$note"
    if [[ -d $folder ]]; then
        left=$(find "$folder" -maxdepth 1 -type f -name 'F*.DAT' | wc -l)
    fi
    if [[ $mode == erased && $left -ne 0 ]]; then
        complain "the timed command left $left of $count files in $folder"
    fi
    if [[ $mode == kept && $left -ne $count ]]; then
        complain "the timed command left $left of $count files in $folder, expected all"
    fi
}

case ${1-} in
make)
    [[ $# -eq 6 || ($# -eq 7 && $7 == cold) ]] || { echo "usage: dataset.sh make MKSET FOLDER COUNT SIZE MODE [cold]" >&2; exit 2; }
    mkset=$2 folder=$3 count=$4 size=$5 mode=$6 temperature=${7-}
    check
    rm -rf "$folder"
    # shellcheck disable=SC2086  # no word, or the one word "cold"
    "$mkset" "$folder" "$count" "$size" $temperature || complain "could not make $count files of $size bytes in $folder"
    echo "$mode $count" >"$folder.timed"
    ;;
finish)
    [[ $# -eq 2 ]] || { echo "usage: dataset.sh finish FOLDER" >&2; exit 2; }
    folder=$2
    check
    rm -rf "$folder"
    ;;
*)
    echo "usage: dataset.sh make|finish ..." >&2
    exit 2
    ;;
esac
