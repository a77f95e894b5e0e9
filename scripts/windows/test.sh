#!/usr/bin/env bash
# Runs every Windows test program of build-windows/ under Wine, headless, on a
# fresh Wine prefix, twice in a row (the second run shows that nothing the
# first one left in the prefix, such as registry keys, changes a result), and
# prints CTest's summary of each run. Before each run it starts the native
# Linux demo servers (built into build/ when they are not there), which the
# Windows programs reach on loopback. Extra arguments go to CTest.
# LINKOR_WIN_BUILD_DIR names the build tree, LINKOR_BUILD_DIR the Linux one.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${LINKOR_WIN_BUILD_DIR:-$root/build-windows}
if [ ! -f "$build/CTestTestfile.cmake" ]; then
    echo "windows tests: no build in $build; run scripts/windows/build.sh first" >&2
    exit 1
fi

linux=${LINKOR_BUILD_DIR:-$root/build}
if [ ! -x "$linux/server/qvn-sample-server" ] || [ ! -x "$linux/server/sts/qvn-sample-sts" ]; then
    echo "windows tests: building the Linux demo servers in $linux"
    cmake -S "$root" -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$linux" --target qvn-sample-server qvn-sample-sts
fi
export QVN_SAMPLE_SERVER=$linux/server/qvn-sample-server
export QVN_SAMPLE_STS=$linux/server/sts/qvn-sample-sts
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
auth_port=$(cache_value LINKOR_WIN_DEMO_AUTH_PORT)
auth_port=${auth_port:-19310}

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/linkor-wine.XXXXXX")
export WINEPREFIX
export WINEDEBUG=-all
demo=
demo_pid=
stop_demo() {
    if [ -n "$demo_pid" ]; then
        kill -TERM "$demo_pid" 2>/dev/null || true
        wait "$demo_pid" 2>/dev/null || true
        demo_pid=
    fi
    [ -z "$demo" ] || rm -rf "$demo"
    demo=
}
# Fresh servers and databases for each run: the refused-codes test counts
# against the address's sign-on attempts.
start_demo() {
    demo=$(mktemp -d "${TMPDIR:-/tmp}/linkor-win-demo.XXXXXX")
    bash "$root/scripts/start-demo-servers.sh" --auth "127.0.0.1:$auth_port" \
        --remote "127.0.0.1:$((auth_port + 200))" --sts "127.0.0.1:$((auth_port + 1))" \
        "$demo" >"$demo/servers.out" 2>&1 &
    demo_pid=$!
    local tries=0
    until grep -q '^remote ' "$demo/servers.out" 2>/dev/null; do
        if ! kill -0 "$demo_pid" 2>/dev/null || [ $tries -ge 600 ]; then
            echo "windows tests: the demo servers did not start:" >&2
            cat "$demo/servers.out" >&2
            exit 1
        fi
        tries=$((tries + 1))
        sleep 0.1
    done
}
cleanup() {
    stop_demo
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
known='DroppedConnection\.LeavesTheComponentDisconnectedAndTheNextCallStartsAgain/Reset$'
known+='|SignonConfigDialog\.(ATextColourIsWrittenAndTheDefaultOneDeletedAgain'
known+='|AFontWithStylesIsStoredAsFaceSizeAndLetters)'

for run in 1 2; do
    echo "windows tests, run $run of 2 (WINEPREFIX=$WINEPREFIX)"
    start_demo
    ctest --test-dir "$build" --output-on-failure -j "${JOBS:-8}" --timeout 300 -E "$known" "$@"
    stop_demo
done
