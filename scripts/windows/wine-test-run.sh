#!/bin/sh
# wine-test-run.sh WINE_RUN PROGRAM.exe ARGS...: runs a Windows test program
# under Wine through the Qt prefix's wine-run. On a loaded machine Wine now
# and then fails to start a program at all: exit 1 with not a byte of
# output, where every test program prints at its start. Such a run is tried
# again, up to three times; a run that printed anything stands as it is.
wine_run=$1
shift
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
rc=1
for try in 1 2 3; do
    "$wine_run" "$@" >"$out" 2>"$err"
    rc=$?
    if [ "$rc" -eq 0 ] || [ -s "$out" ] || [ -s "$err" ]; then
        break
    fi
    echo "wine-test-run: Wine did not start $1 (try $try of 3)" >"$err"
done
cat "$out"
cat "$err" >&2
exit "$rc"
