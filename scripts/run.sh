#!/usr/bin/env bash
# Installs what the program needs, builds it (build-release) and runs it.
# The program writes BarCode.png and ErrorLog.Htm in the current folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DLABELSHEET_TESTS=OFF >/dev/null
cmake --build "$root/build-release" --target labelsheet
exec "$root/build-release/src/app/labelsheet"
