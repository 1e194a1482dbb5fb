#!/usr/bin/env bash
# Sets up the machine, builds labelsheet twice (plain, and with
# AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test in both
# builds, then builds and checks the Debian package (scripts/package.sh, in
# the program's build-release of run.sh). Any failure, or any sanitizer
# report, fails the run. The test builds have folders of their own
# (build-test, build-asan), so switching between the scripts rebuilds
# nothing needlessly.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh

jobs=$(nproc)
# The compiler cache is shared by every build of this tree, wherever it is cloned.
export CCACHE_BASEDIR="$root"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:suppressions=$root/scripts/asan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"

run_suite() {
  local name=$1; shift
  local dir="$root/build-$name"
  echo "== $name build"
  cmake -S "$root" -B "$dir" -G Ninja -DLABELSHEET_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== $name tests"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 300)
}

run_suite test -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_suite asan -DCMAKE_BUILD_TYPE=Debug -DLABELSHEET_SANITIZE=ON

# The Debian package, built from the Release build and checked; installed
# for real only where asked (CI's throwaway machine).
echo "== Debian package"
bash scripts/package.sh ${LABELSHEET_INSTALL_PACKAGE:+--install}

if [ -x scripts/fuzz.sh ]; then
  bash scripts/fuzz.sh
fi
