#!/usr/bin/env bash
# Sets up the machine, builds labelsheet twice and runs every test in both
# builds: the plain build (build-test: g++, Release), from which the Debian
# package is then made and checked (scripts/package.sh), and the sanitizer
# build (build-asan: clang with AddressSanitizer and
# UndefinedBehaviorSanitizer, scripts/sanitizer-build.sh), whose libFuzzer
# targets are then run (scripts/fuzz.sh). Any failure, or any sanitizer
# report, fails the run. Two compilers see the code, and each build serves
# two checks.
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

run_tests() {
  local name=$1
  echo "== $name tests"
  (cd "$root/build-$name" && ctest --output-on-failure -j "$jobs" --timeout 300)
}

echo "== test build"
cmake -S "$root" -B "$root/build-test" -G Ninja -DLABELSHEET_WERROR=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build-test" -j "$jobs"
run_tests test

# The Debian package, from the same Release build, checked; installed for
# real only where asked (CI's throwaway machine).
echo "== Debian package"
LABELSHEET_RELEASE_DIR="$root/build-test" bash scripts/package.sh ${LABELSHEET_INSTALL_PACKAGE:+--install}

echo "== asan build"
bash scripts/sanitizer-build.sh
run_tests asan

bash scripts/fuzz.sh
