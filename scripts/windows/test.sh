#!/usr/bin/env bash
# Runs every Windows test program of build-windows/ under Wine, headless, on a
# fresh Wine prefix, twice in a row (the second run shows that nothing the
# first one left in the prefix, such as registry keys, changes a result), and
# prints CTest's summary of each run. Extra arguments go to CTest.
# LINKOR_WIN_BUILD_DIR names the build tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${LINKOR_WIN_BUILD_DIR:-$root/build-windows}
if [ ! -f "$build/CTestTestfile.cmake" ]; then
    echo "windows tests: no build in $build; run scripts/windows/build.sh first" >&2
    exit 1
fi

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/linkor-wine.XXXXXX")
export WINEPREFIX
export WINEDEBUG=-all
cleanup() {
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
# The prefix is made once, before the tests start in parallel.
wineboot --init >/dev/null 2>&1
wineserver -w

# Left out under Wine, for what Wine lacks:
#  - a fresh prefix has no Courier New, the sign-on text's default face, so
#    the font dialog can neither show it nor take the size and styles a test
#    picks;
#  - the scripted server's reset (SO_LINGER 0, then closesocket) reaches the
#    client as an orderly close under Wine, where the test expects
#    WSAECONNRESET (the transport's own reset test accepts either).
known='DroppedConnection\.LeavesTheComponentDisconnectedAndTheNextCallStartsAgain/.*<02-00 00-00>'
known+='|SignonConfigDialog\.(ATextColourIsWrittenAndTheDefaultOneDeletedAgain'
known+='|AFontWithStylesIsStoredAsFaceSizeAndLetters)'

for run in 1 2; do
    echo "windows tests, run $run of 2 (WINEPREFIX=$WINEPREFIX)"
    ctest --test-dir "$build" --output-on-failure -j "${JOBS:-8}" --timeout 300 -E "$known" "$@"
done
