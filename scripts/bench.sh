#!/usr/bin/env bash
# Builds the benchmarks (optimised, no tests) and runs each of them,
# printing medians of repeated runs. Usage: scripts/bench.sh [name-filter]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
dir="$root/build-bench"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLABELSHEET_TESTS=OFF \
  -DLABELSHEET_BENCH=ON >/dev/null
cmake --build "$dir" -j "$(nproc)"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
filter=${1:-}
for exe in $(find "$dir/bench" -maxdepth 3 -type f -executable -name 'bench_*' | sort); do
  case "$(basename "$exe")" in *"$filter"*) ;; *) continue ;; esac
  echo "== $(basename "$exe")"
  "$exe" --benchmark_repetitions=10 --benchmark_report_aggregates_only=true \
    --benchmark_display_aggregates_only=true
done
