#!/usr/bin/env bash
# The floor check passes on a tree whose includes go down, and names both an
# include that goes up and two folders of one floor that include each other.
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{base,wire,util,settings,client}
echo '#include "linkor/base/Exception.h"' >"$tree/wire/Wsockc.cpp"
echo '#include "linkor/util/ZQRFont.h"' >"$tree/settings/SgnonCnf.cpp"
bash "$check" "$tree" >/dev/null

echo '#include "linkor/client/Trpcl.h"' >>"$tree/wire/Wsockc.cpp"
echo '#include "linkor/settings/SgnonCnf.h"' >"$tree/util/ZQRFont.cpp"
if output=$(bash "$check" "$tree" 2>&1); then
    echo "an upward include and a cycle passed the check" >&2
    exit 1
fi
grep -q 'wire/Wsockc.cpp:2: wire (floor 2) includes linkor/client/Trpcl.h' <<<"$output"
grep -q 'include each other' <<<"$output"
echo "the check names both faults"
