#!/usr/bin/env bash
# Every include under src/ points to its own folder or one below it:
# app -> erase -> cli -> console -> platform.
set -euo pipefail
cd "$(dirname "$0")/../src"
order=(platform console cli erase app)
rank() { local i; for i in "${!order[@]}"; do [[ ${order[$i]} == "$1" ]] && { echo "$i"; return; }; done; echo -1; }
bad=0
while IFS=: read -r file _ include; do
    from=${file%%/*}
    to=$(sed -E 's/.*#include "([a-z]+)\/.*/\1/' <<<"$include")
    if (( $(rank "$to") < 0 || $(rank "$to") > $(rank "$from") )); then
        echo "src/$file includes $to/ (above $from/ or outside the stack): $include" >&2
        bad=1
    fi
done < <(grep -rn '#include "' --include='*.h' --include='*.cpp' .  | sed 's|^\./||')
exit "$bad"
