#!/bin/sh
# wine-test-run.sh WINE_RUN PROGRAM.exe ARGS...: runs a Windows test program
# under Wine through the Qt prefix's wine-run. On a loaded machine Wine now
# and then fails to start a program at all (exit 1, no output). CTest asks
# each program for its tests once before a run, and one such lost start would
# fail the whole run, so the listing is tried up to three times; the tests
# themselves run once.
wine_run=$1
shift
case " $* " in
*" --gtest_list_tests "*)
    rc=1
    for try in 1 2 3; do
        if listing=$("$wine_run" "$@"); then
            printf '%s\n' "$listing"
            exit 0
        fi
        rc=$?
        if [ -n "$listing" ]; then
            printf '%s\n' "$listing"
            exit "$rc"
        fi
        echo "wine-test-run: Wine did not start $1 (try $try of 3)" >&2
    done
    exit "$rc"
    ;;
esac
exec "$wine_run" "$@"
