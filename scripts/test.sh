#!/usr/bin/env bash
# Installs what the build needs, configures, builds and runs every test.
# Extra arguments go to CMake; LINKOR_BUILD_DIR names the build tree.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh
build=${LINKOR_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300
