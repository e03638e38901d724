#!/usr/bin/env bash
# Cross-builds the project for 64-bit Windows and runs the test suite under
# wine64 through CTest, in BUILD_DIR with its own Wine prefix (BUILD_DIR/wine).
#   tools/windows/test.sh BUILD_DIR JOBS
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=$(realpath -m "$1")
jobs=$2

# Build output goes to stderr; the test results to stdout.
"$source_dir/tools/windows/deps.sh" "$build_dir/deps" >&2

export WINEPREFIX=$build_dir/wine
cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/MinGW-w64.cmake" -DTARVEX_WINDOWS_DEPS="$build_dir/deps" \
    -DTARVEX_WINEPREFIX="$WINEPREFIX" -DTARVEX_UNITY_TESTS=ON >&2

# One persistent wineserver for the whole run: without it every test program
# starts a server of its own, seconds each. A server left over from an earlier
# run of this prefix is stopped first. The warm-up's output must not be a pipe.
wine64=$(sed -n 's/^TARVEX_WINE64:FILEPATH=//p' "$build_dir/CMakeCache.txt")
wineserver=$(dirname "$wine64")/wineserver
"$wineserver" -k 2>/dev/null && "$wineserver" -w || true
mkdir -p "$WINEPREFIX"
"$wineserver" -p </dev/null >/dev/null 2>&1
trap '"$wineserver" -k 2>/dev/null || true' EXIT
"$build_dir/wine-run" cmd.exe /c exit </dev/null >/dev/null 2>&1

cmake --build "$build_dir" -j "$jobs" >&2
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs"
