#!/usr/bin/env bash
# Cross-builds Linkor and its tests for Windows (x86_64-w64-mingw32) into
# build-windows/, with everything it stands on kept in build-windows/cache:
#   - Qt for mingw: unpacked from LINKOR_QT_MINGW_TARBALL, or from
#     ../shared/windows/qt6-mingw-6.4.2.tar.xz beside the checkout (checked
#     against the SHA256SUMS beside it); with neither, built from Debian's
#     source with build-qt-mingw.sh (about 9 minutes);
#   - GoogleTest from Debian's googletest sources in /usr/src/googletest;
#   - OpenSSL's libraries from Debian's openssl source package.
# Extra arguments go to CMake. LINKOR_WIN_BUILD_DIR names the build tree,
# LINKOR_WIN_CACHE the cache; JOBS the parallel jobs (default: all CPUs).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here=$root/scripts/windows
build=${LINKOR_WIN_BUILD_DIR:-$root/build-windows}
cache=${LINKOR_WIN_CACHE:-$root/build-windows-cache}
jobs=${JOBS:-$(nproc)}
qt_version=6.4.2
mkdir -p "$build" "$cache"
cache=$(cd "$cache" && pwd)

bash "$root/scripts/install-packages.sh" "$here/packages.txt"

# ---- Qt for mingw -------------------------------------------------------------
qt=$cache/qt6-mingw
if [ ! -x "$qt/wine-run" ]; then
    tarball=${LINKOR_QT_MINGW_TARBALL:-}
    shared=$root/../shared/windows/qt6-mingw-$qt_version.tar.xz
    if [ -z "$tarball" ] && [ -f "$shared" ]; then
        tarball=$shared
    fi
    if [ -n "$tarball" ]; then
        sums=$(dirname "$tarball")/SHA256SUMS
        if [ -f "$sums" ]; then
            (cd "$(dirname "$tarball")" && grep " $(basename "$tarball")\$" SHA256SUMS | sha256sum -c --quiet -) || {
                echo "windows build: $tarball does not match $sums; remove it or set LINKOR_QT_MINGW_TARBALL" >&2
                exit 1
            }
        fi
        echo "windows build: Qt for mingw from $tarball"
        rm -rf "$qt.partial" && mkdir -p "$qt.partial"
        tar -C "$qt.partial" -xJf "$tarball"
        mv "$qt.partial/qt6-mingw" "$qt" && rmdir "$qt.partial"
    else
        echo "windows build: no prebuilt Qt for mingw; building it from Debian's source (about 9 minutes)"
        JOBS=$jobs CPUS=${CPUS:-0-$(($(nproc) - 1))} bash "$here/build-qt-mingw.sh" "$cache/qt-work"
        mv "$cache/qt-work/qt6-mingw" "$qt"
    fi
fi
toolchain=$qt/lib/cmake/mingw-w64-x86_64.cmake

# ---- GoogleTest -----------------------------------------------------------------
gtest=$cache/gtest-mingw
if [ ! -f "$gtest/lib/libgtest.a" ]; then
    echo "windows build: GoogleTest from /usr/src/googletest"
    cmake -G Ninja -S /usr/src/googletest -B "$cache/build-gtest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest" -DBUILD_SHARED_LIBS=OFF >/dev/null
    cmake --build "$cache/build-gtest" -j "$jobs" >/dev/null
    cmake --install "$cache/build-gtest" >/dev/null
fi

# ---- OpenSSL ----------------------------------------------------------------------
openssl=$cache/openssl-mingw
if [ ! -f "$openssl/lib/libssl.a" ]; then
    # A private apt state with the deb-src twins of the machine's entries, so
    # the machine's own lists are left as they are; only the upstream tarball
    # is used, so a missing Debian part is no matter.
    apt=$cache/apt
    mkdir -p "$apt/parts" "$apt/lists/partial" "$apt/cache/archives/partial" "$cache/dl"
    [ -f /etc/apt/sources.list.d/debian.sources ] &&
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$apt/parts/src.sources"
    [ -f /etc/apt/sources.list ] && sed -n 's/^deb \(.*debian.*\)/deb-src \1/p' /etc/apt/sources.list >"$apt/parts/src.list"
    apto=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt/parts"
        -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache")
    if ! ls "$cache"/dl/openssl_*.orig.tar.gz >/dev/null 2>&1; then
        apt-get "${apto[@]}" update >/dev/null 2>&1 || true
        (cd "$cache/dl" && apt-get "${apto[@]}" source --download-only openssl >/dev/null 2>&1 || true)
    fi
    source_tarball=$(ls "$cache"/dl/openssl_*.orig.tar.gz 2>/dev/null | head -n 1 || true)
    if [ -z "$source_tarball" ]; then
        echo "windows build: Debian's openssl source could not be had (apt-get source openssl); it is needed for TLS" >&2
        exit 1
    fi
    echo "windows build: OpenSSL from $(basename "$source_tarball")"
    rm -rf "$cache/openssl-src" && mkdir -p "$cache/openssl-src"
    tar -C "$cache/openssl-src" --strip-components=1 -xzf "$source_tarball"
    (cd "$cache/openssl-src" &&
        ./Configure mingw64 --cross-compile-prefix=x86_64-w64-mingw32- --prefix="$openssl" \
            --libdir=lib no-shared no-tests no-engine no-module >/dev/null &&
        make -j "$jobs" build_libs >/dev/null && make install_dev >/dev/null)
fi

# ---- Linkor -------------------------------------------------------------------------
cmake -G Ninja -S "$root" -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" -DQT_HOST_PATH=/usr \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_FIND_ROOT_PATH="$gtest;$openssl" \
    -DOPENSSL_ROOT_DIR="$openssl" -DOPENSSL_USE_STATIC_LIBS=ON \
    -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST \
    -DLINKOR_BENCH=OFF "$@"
cmake --build "$build" -j "$jobs"
