#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given seconds.
# Fails when a target finds a crash, a leak or a sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${LINKOR_FUZZ_BUILD_DIR:-build-fuzz}
CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLINKOR_FUZZ=ON -DLINKOR_BENCH=OFF
cmake --build "$build" --target fuzz_targets
status=0
for target in "$build"/fuzz/fuzz_*; do
    [ -f "$target" ] && [ -x "$target" ] || continue
    name=$(basename "$target")
    corpus="$build/corpus/$name"
    log="$build/$name.log"
    mkdir -p "$corpus"
    echo "Fuzzing $name for ${seconds}s"
    if "$target" -max_total_time="$seconds" -print_final_stats=1 "$corpus" >"$log" 2>&1; then
        grep -E 'stat::number_of_executed_units' "$log" || true
    else
        echo "$name failed:"
        tail -n 60 "$log"
        status=1
    fi
done
exit "$status"
