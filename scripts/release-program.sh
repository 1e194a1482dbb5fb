#!/usr/bin/env bash
# Builds the program alone in Release (build-release, the folder of run.sh,
# through ccache where the machine has it) and prints its path: the
# benchmarks measure the program the package ships.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build-release"
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$root")} CCACHE_NOHASHDIR=1
launcher=()
command -v ccache >/dev/null &&
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLABELSHEET_TESTS=OFF \
  "${launcher[@]}" >/dev/null
cmake --build "$dir" --target labelsheet >/dev/null
echo "$dir/src/app/labelsheet"
