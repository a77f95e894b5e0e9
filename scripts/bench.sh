#!/usr/bin/env bash
# Builds Release and runs every benchmark, each figure beside its baseline
# measured in the same run, and prints one table: figure, baseline, ratio,
# goal. Never part of the tests or CI: timings depend on the machine's load.
#
# LINKOR_BENCH_BUILD_DIR names the build tree (build-bench), LINKOR_BENCH_CPU
# the CPU that single-connection figures are pinned to (the last one the
# caller may run on, so that a taskset around this script holds), and
# LINKOR_BENCH_REPETITIONS how often the TLS timing is repeated (9; medians).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh
bash scripts/install-packages.sh scripts/bench-packages.txt
build=${LINKOR_BENCH_BUILD_DIR:-build-bench}
# The last CPU of this process's mask, e.g. "0-3,8-11" gives 11.
last_allowed_cpu() {
    awk '/^Cpus_allowed_list:/ { n = split($2, parts, /[,-]/); print parts[n] }' /proc/self/status
}
cpu=${LINKOR_BENCH_CPU:-$(last_allowed_cpu)}
repetitions=${LINKOR_BENCH_REPETITIONS:-9}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLINKOR_BENCH=ON >/dev/null
cmake --build "$build" --target call_bench list_call_bench foundation_bench \
    bench_server_throughput bench_epoll_echo_server tls_call_bench qvn-sample-server \
    async_call_bench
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
for form in checked tCall strCall lstCall Call; do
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
    # The same call after a like one, as the timed rounds make it.
    count_instructions "$results/instructions-settled-$form" MeasuredBulkCall \
        "$call_bench" --settled="$form"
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
echo "A call with one list parameter beside the raw send of the same bytes (pinned to CPU $cpu)..."
echo "| list entries | call per entry | raw / call (quartiles) | call / (folded QHash fill + raw) | client instructions per entry | goal |"
list_call_bench=$build/bench/client/list_call_bench
for entries in 100 1000 10000 100000 1000000; do
    per_round=$((100000 / entries))
    per_round=$((per_round < 1 ? 1 : per_round))
    rounds=$((entries >= 1000000 ? 5 : 15))
    "${pinned[@]}" "$list_call_bench" --entries="$entries" --rounds="$rounds" \
        --per-round="$per_round" >"$results/list-$entries"
    read -r ratio low high over_hash per_entry <"$results/list-$entries"
    # One call after a settling one, the server's thread not counted.
    count_instructions "$results/instructions-list-$entries" MeasuredListCall \
        "$list_call_bench" --entries="$entries" --count
    instructions=$(($(cat "$results/instructions-list-$entries") / entries))
    echo "| $entries | $per_entry ns | $ratio ($low-$high) | $over_hash | $instructions | >= 0.5 of raw at 1k; <= 3 of hash+raw at 100k |"
done
python3 - "$results" <<'SLOPE'
import math, pathlib, sys
per_entry = {n: float((pathlib.Path(sys.argv[1]) / f"list-{n}").read_text().split()[4])
             for n in (1000, 1000000)}
slope = 1 + math.log(per_entry[1000000] / per_entry[1000]) / math.log(1000)
print(f"| time slope of the list call, 1k to 1M entries | {slope:.3f} | | | <= 1.02 |")
SLOPE

echo
echo "Replies of 64-byte lines, 1 KiB to 64 MiB, beside a raw read into a kept buffer (pinned to CPU $cpu)..."
echo "| reply | form | raw / form (quartiles) | peak (x its bytes) | raw peak | goal |"
for lines in 16 1024 4096 16384 262144 1048576; do
    per_round=$((65536 / lines))
    per_round=$((per_round < 1 ? 1 : per_round > 100 ? 100 : per_round))
    rounds=$((lines >= 262144 ? 7 : 15))
    raw_peak=$("${pinned[@]}" "$call_bench" --peak=raw --lines="$lines")
    for form in strCall lstCall Call; do
        read -r ratio low high _ _ < <("${pinned[@]}" "$call_bench" --paired-large="$form" \
            --lines="$lines" --rounds="$rounds" --per-round="$per_round" --raw-kept=1)
        peak=$("${pinned[@]}" "$call_bench" --peak="$form" --lines="$lines")
        echo "| $((lines * 64 / 1024)) KiB | $form | $ratio ($low-$high) | $peak | $raw_peak | >= 0.8; peak <= 3.0 |"
    done
done

echo
echo "The non-blocking small call beside the raw ping-pong and beside a raw socket read from the"
echo "event loop's notifier (the floor of any call that leaves the thread to its loop), and a 10 ms"
echo "timer while a call waits 5 s (pinned to CPU $cpu)..."
"${pinned[@]}" "$build/bench/client/async_call_bench" || true

echo
# Inside this process's CPU mask: the servers on its first CPUs, the load
# generator on the rest.
echo "The demo server under 200 connections, beside an epoll echo server on the same CPUs..."
"$build/bench/server/bench_server_throughput" --server "$build/server/qvn-sample-server" \
    --strace

echo
echo "The small call over TLS beside the same call in clear (pinned to CPU $cpu)..."
"${pinned[@]}" "$build/bench/tls/tls_call_bench" --benchmark_repetitions="$repetitions" \
    --benchmark_report_aggregates_only=true --benchmark_format=json >"$results/tls.json"
python3 - "$results/tls.json" <<'TABLE'
import json, sys
scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
runs = {b["run_name"]: b["real_time"] * scale[b["time_unit"]]
        for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("aggregate_name") == "median"}
for what, name in (("small call", "SmallCall"), ("first call", "FirstCall")):
    clear = next(v for k, v in runs.items() if name + "InClear" in k)
    tls = next(v for k, v in runs.items() if name + "OverTls" in k)
    print(f"| {what} over TLS | {tls / 1e6:.3f} ms | in clear {clear / 1e6:.3f} ms "
          f"| {clear / tls:.2f} | (no goal) |")
TABLE

echo
echo "The small call over TLS beside a raw TLS client repeating its request, and what TLS adds on the"
echo "demo server beside a minimal OpenSSL server, in paired rounds (pinned to CPU $cpu)..."
read -r ratio low high raw_us component_us demo_us minimal_us < <("${pinned[@]}" \
    "$build/bench/tls/tls_call_bench" --paired-small --rounds=41 --per-round=500)
echo "| small call over TLS | raw / component (quartiles) | raw us | component us | goal |"
echo "| echo of twelve bytes | $ratio ($low-$high) | $raw_us | $component_us | >= 0.97 |"
echo "| TLS cost a call | demo server us | minimal server us | demo / minimal | goal |"
echo "| echo of twelve bytes | $demo_us | $minimal_us | $(python3 -c "print(f'{$demo_us / $minimal_us:.2f}')") | <= 2 |"

echo
echo "The first call over TLS beside a raw TLS client sending the same requests (pinned to CPU $cpu)..."
echo "| first call over TLS | raw / component (quartiles) | raw ms | component ms | goal |"
read -r ratio low high raw_ms component_ms < <("${pinned[@]}" "$build/bench/tls/tls_call_bench" \
    --paired-first --rounds=21)
echo "| connect, handshake, sign-on, context, echo, good-bye | $ratio ($low-$high) | $raw_ms | $component_ms | >= 0.95 |"

echo
echo "The same first call in clear beside a raw TCP client sending the same requests (pinned to CPU $cpu)..."
echo "| first call in clear | raw / component (quartiles) | raw ms | component ms | goal |"
read -r ratio low high raw_ms component_ms < <("${pinned[@]}" "$build/bench/tls/tls_call_bench" \
    --paired-first --clear --rounds=21)
echo "| connect, handshake, sign-on, context, echo, good-bye | $ratio ($low-$high) | $raw_ms | $component_ms | >= 0.95 |"
