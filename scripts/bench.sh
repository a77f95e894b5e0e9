#!/usr/bin/env bash
# Builds Release and runs every benchmark, each figure beside its baseline
# measured in the same run, and prints one table: figure, baseline, ratio,
# goal. Never part of the tests or CI: timings depend on the machine's load.
#
# LINKOR_BENCH_BUILD_DIR names the build tree (build-bench), LINKOR_BENCH_CPU
# the CPU that single-connection figures are pinned to (the last one), and
# LINKOR_BENCH_REPETITIONS how often the TLS timing is repeated (9; medians).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh
bash scripts/install-packages.sh scripts/bench-packages.txt
build=${LINKOR_BENCH_BUILD_DIR:-build-bench}
cpu=${LINKOR_BENCH_CPU:-$(($(nproc) - 1))}
repetitions=${LINKOR_BENCH_REPETITIONS:-9}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLINKOR_BENCH=ON >/dev/null
cmake --build "$build" --target call_bench foundation_bench bench_server_throughput \
    tls_call_bench qvn-sample-server
results=$build/bench-results
rm -rf "$results"
mkdir -p "$results"
call_bench=$build/bench/client/call_bench
foundation_bench=$build/bench/foundation/foundation_bench
pinned=(taskset -c "$cpu")

# Instructions counted by callgrind inside the named function of the main
# thread only (the bench server's thread is not counted).
count_instructions() {
    local out=$1 function=$2
    shift 2
    valgrind --tool=callgrind --separate-threads=yes --collect-atstart=no \
        --toggle-collect="*$function*" --callgrind-out-file="$results/callgrind.%p" "$@" \
        >/dev/null 2>&1
    local file
    file=$(ls "$results"/callgrind.*-01 | head -n 1)
    awk '/^totals:/ { print $2 }' "$file" >"$out"
    rm -f "$results"/callgrind.*
}

echo "Timing the call path beside its raw baseline in paired rounds (pinned to CPU $cpu)..."
for form in tCall strCall lstCall Call; do
    "${pinned[@]}" "$call_bench" --paired-small="$form" --rounds=200 --per-round=200 \
        >"$results/paired-small-$form"
done
for form in strCall lstCall Call; do
    "${pinned[@]}" "$call_bench" --paired-large="$form" --rounds=15 >"$results/paired-large-$form"
done

echo "Peak memory and instructions of one large reply, one process each..."
for form in raw strCall lstCall Call; do
    "${pinned[@]}" "$call_bench" --peak="$form" >"$results/peak-$form"
    count_instructions "$results/instructions-large-$form" MeasuredBulkCall \
        "$call_bench" --peak="$form"
done

echo "System calls and instructions per small call..."
for form in raw tCall strCall lstCall Call; do
    # strace follows only the main thread (no -f), which is the client; the
    # difference of two runs leaves out start-up and sign-on. Pinned like
    # the timings: client and server take turns on one CPU.
    for count in 1000 2000; do
        "${pinned[@]}" strace -qq -c -o "$results/strace-$form-$count" \
            "$call_bench" --calls="$form" --count="$count" >/dev/null
    done
    count_instructions "$results/instructions-$form" MeasuredCalls \
        "$call_bench" --calls="$form" --count=500
done

echo "Parameter composition and list values from 1,000 to 1,000,000 entries..."
"${pinned[@]}" "$foundation_bench" \
    --benchmark_filter='BM_BuildParList|BM_TMultFillAndRead|BM_FoldedHashBaseline' \
    --benchmark_repetitions=3 --benchmark_format=json >"$results/foundation.json"
for kind in tmult hash buildpar; do
    for entries in 1000 10000 100000 1000000; do
        count_instructions "$results/instructions-$kind-$entries" Measured \
            "$foundation_bench" --count="$kind" --entries="$entries"
    done
done

python3 scripts/bench_table.py "$results"

echo
echo "The demo server under 200 connections, beside redis-server in the same run..."
"$build/bench/server/bench_server_throughput" --server "$build/server/qvn-sample-server"

echo
echo "The small call over TLS beside the same call in clear (pinned to CPU $cpu)..."
"${pinned[@]}" "$build/bench/tls/tls_call_bench" --benchmark_repetitions="$repetitions" \
    --benchmark_report_aggregates_only=true --benchmark_format=json >"$results/tls.json"
python3 - "$results/tls.json" <<'TABLE'
import json, sys
runs = {b["run_name"]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("aggregate_name") == "median"}
clear = next(v for k, v in runs.items() if "InClear" in k)
tls = next(v for k, v in runs.items() if "OverTls" in k)
print(f"| small call over TLS | {tls / 1000:.1f} us | in clear {clear / 1000:.1f} us "
      f"| {tls / clear:.2f} | (no goal) |")
TABLE
