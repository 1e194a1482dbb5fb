#!/usr/bin/env bash
# The sanitizer build, build-asan: clang with AddressSanitizer and
# UndefinedBehaviorSanitizer, the tests and the libFuzzer targets (the
# libraries these explore instrumented for coverage).
# The test command runs its tests and scripts/fuzz.sh its fuzz targets, so
# the two share one build. Configures the folder and builds the targets
# named (all by default).
# Usage: scripts/sanitizer-build.sh [target ...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build-asan"
# A folder configured with another compiler is configured anew.
if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++' "$dir/CMakeCache.txt"; then
  rm -rf "$dir"
fi
CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DLABELSHEET_WERROR=ON \
  -DCMAKE_BUILD_TYPE=Debug -DLABELSHEET_SANITIZE=ON -DLABELSHEET_FUZZ=ON >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
