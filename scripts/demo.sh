#!/usr/bin/env bash
# Builds QN and runs its main job on a demo folder: "QN *.BAK /SEC" in a
# folder holding A.BAK (100 bytes), B.BAK (40000 bytes) and a file that does
# not match. Drive C: is mapped to the demo folder, so nothing else is touched.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build
demo=$(mktemp -d /tmp/qn-demo-XXXXXX)
trap 'rm -rf "$demo"' EXIT
mkdir -p "$demo/WORK"
head -c 100 /dev/urandom >"$demo/WORK/A.BAK"
head -c 40000 /dev/urandom >"$demo/WORK/B.BAK"
echo "keep me" >"$demo/WORK/NOTES.TXT"
echo "Before: $(ls "$demo/WORK" | tr '\n' ' ')"
cd "$demo/WORK"
# Without a terminal there is no one to answer the questions, so NOQuery.
if [[ -t 0 && -t 1 ]]; then opts='/SEC'; else opts='/SEC NOQ'; fi
status=0
QN_DRIVE_C="$demo" "$OLDPWD/build/qn" '*.BAK' $opts || status=$?
echo
echo "After:  $(ls "$demo/WORK" | tr '\n' ' ')(exit status $status)"
