#!/usr/bin/env bash
# Builds every libFuzzer target under fuzz/ in the sanitizer build
# (scripts/sanitizer-build.sh: clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, the project's libraries instrumented for
# coverage) and runs each for a bounded time on a copy of its seed corpus.
# Any crash, leak or time-out fails the run.
# The run is repeatable: a fixed seed and a fixed number of inputs per target
# (FUZZ_RUNS, FUZZ_SEED), with a time limit as a guard. Longer explorations:
# FUZZ_RUNS=-1 FUZZ_SEED=0 scripts/fuzz.sh 600.
# Usage: scripts/fuzz.sh [seconds per target at most, default 300]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-${FUZZ_SECONDS:-300}}
runs=${FUZZ_RUNS:-100000}
seed=${FUZZ_SEED:-1}

bash scripts/setup.sh
bash scripts/sanitizer-build.sh fuzz_targets
dir="$root/build-asan"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"

# Seeds of a target fuzz/<topic>/: the files of tests/data/<topic> and of its
# seeds/ folder (inputs that once failed stay there).
fuzz_one() {
  local exe=$1 topic name corpus artifacts
  topic=$(basename "$(dirname "$exe")")
  name=$(basename "$exe")
  corpus=$(mktemp -d)
  artifacts="$dir/artifacts/$name"
  mkdir -p "$artifacts"
  if [ -d "tests/data/$topic" ]; then find "tests/data/$topic" -maxdepth 1 -type f -exec cp {} "$corpus/" \; ; fi
  if [ -d "tests/data/$topic/seeds" ]; then cp -r "tests/data/$topic/seeds/." "$corpus/"; fi
  local result=0
  "$exe" "$corpus" -runs="$runs" -seed="$seed" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
    -artifact_prefix="$artifacts/" -print_final_stats=1 2>"$dir/$name.log" || result=$?
  rm -rf "$corpus"
  return $result
}

# The targets run side by side, each on its own corpus; each is reported
# once all are done.
targets=$(find "$dir/fuzz" -maxdepth 2 -type f -executable -name 'fuzz_*' | sort)
declare -A pids
for exe in $targets; do
  echo "== $(basename "$exe") ($runs inputs, seed $seed, ${seconds}s at most)"
  fuzz_one "$exe" &
  pids[$exe]=$!
done
status=0
for exe in $targets; do
  name=$(basename "$exe")
  if ! wait "${pids[$exe]}"; then
    tail -n 60 "$dir/$name.log"
    echo "fuzz: $name failed; inputs in $dir/artifacts/$name"
    status=1
  else
    echo "$name: $(grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$dir/$name.log" | tr -s ' \n' ' ')"
  fi
done
exit $status
