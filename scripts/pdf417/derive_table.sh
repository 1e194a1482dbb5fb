#!/bin/bash
# Regenerates src/barcode/pdf417_symbol_characters.cpp from the zint program:
#   bash scripts/pdf417/derive_table.sh [BUILD_DIR]   (default build-x)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-x}
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target pdf417_derive_table -j2
"$build/scripts/pdf417/pdf417_derive_table" "$root/src/barcode/pdf417_symbol_characters.cpp"
