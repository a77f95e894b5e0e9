#!/usr/bin/env bash
# Fails when a production source includes a header of a higher floor, or when
# the folders' include graph has a cycle. Floors, bottom to top; folders on one
# floor may include each other only where that makes no cycle.
#   1 base
#   2 wire
#   3 util settings context
#   4 client
#   5 signon
#   6 token
#   7 cli sample server bench fuzz (the programs)
# Usage: check-layers.sh [SOURCE_ROOT]
set -euo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root"

declare -A floor=(
    [base]=1 [wire]=2 [util]=3 [settings]=3 [context]=3 [client]=4 [signon]=5 [token]=6
    [cli]=7 [sample]=7 [server]=7 [bench]=7 [fuzz]=7)

failures=0
declare -A edges=()
for from in "${!floor[@]}"; do
    [[ -d $from ]] || continue
    while IFS=: read -r file line include; do
        to=${include%%/*}
        [[ $to == "$from" ]] && continue
        if [[ -z ${floor[$to]:-} ]]; then
            echo "$file:$line: includes linkor/$include, which is in no floor" >&2
            failures=$((failures + 1))
        elif ((floor[$to] > floor[$from])); then
            echo "$file:$line: $from (floor ${floor[$from]}) includes linkor/$include" \
                "(floor ${floor[$to]}): includes go only down" >&2
            failures=$((failures + 1))
        else
            edges["$from $to"]=1
        fi
    done < <(grep -rnoE --include='*.h' --include='*.cpp' '^#include "linkor/[^"]+"' "$from" |
        sed -E 's/:#include "linkor\//:/; s/"$//')
done

# A cycle can only run within one floor: look for a path back from each edge.
reaches() {  # reaches FROM TO [SEEN...]
    local from=$1 to=$2 edge next
    shift 2
    [[ $from == "$to" ]] && return 0
    for edge in "${!edges[@]}"; do
        [[ ${edge% *} == "$from" ]] || continue
        next=${edge#* }
        [[ " $* " == *" $next "* ]] && continue
        reaches "$next" "$to" "$@" "$from" && return 0
    done
    return 1
}
for edge in "${!edges[@]}"; do
    from=${edge% *} to=${edge#* }
    if reaches "$to" "$from"; then
        echo "folders $from and $to include each other (a cycle)" >&2
        failures=$((failures + 1))
    fi
done

if ((failures > 0)); then
    echo "check-layers: $failures include(s) break the floors" >&2
    exit 1
fi
echo "check-layers: every include goes down the floors, no cycle"
