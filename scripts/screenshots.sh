#!/bin/sh
# Renders every window of the windows layer to PNG files in the build tree,
# with the demo server's intro text, so that anyone can look at them.
# Usage: scripts/screenshots.sh [BUILD_DIR]   (default: build)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug
fi
ninja -C "$build" render_windows
out="$build/screenshots"
mkdir -p "$out"
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"
seed="$root/server/seeds/authenticating.json"
if command -v xvfb-run >/dev/null 2>&1 && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
    QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1024x768x24' \
        "$build/tests/screenshots/render_windows" "$out" "$seed"
else
    QT_QPA_PLATFORM=offscreen "$build/tests/screenshots/render_windows" "$out" "$seed"
fi
# The sample's window and the division and notification windows.
ninja -C "$build" render_sample_windows
if command -v xvfb-run >/dev/null 2>&1 && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
    QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1024x768x24' \
        "$build/tests/sample/render_sample_windows" "$out" "$seed"
else
    QT_QPA_PLATFORM=offscreen "$build/tests/sample/render_sample_windows" "$out" "$seed"
fi
echo "screenshots in $out"
