#!/usr/bin/env bash
# Sets up, builds and runs every test. Exits non-zero on any failure.
#
#   scripts/run-tests.sh              the ordinary build in ./build
#   scripts/run-tests.sh --sanitize   the whole suite built with AddressSanitizer
#                                     and UndefinedBehaviorSanitizer in
#                                     ./build-sanitize (any finding fails the test)
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=0
for arg in "$@"; do
  case "$arg" in
    --sanitize) sanitize=1 ;;
    *) echo "usage: $0 [--sanitize]" >&2; exit 2 ;;
  esac
done

scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen

if [ "$sanitize" -eq 1 ]; then
  flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  export BUILD_DIR=${BUILD_DIR:-build-sanitize}
  # Benchmarks measure the ordinary build; they are left out here.
  scripts/build.sh -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DDRAVIK_BUILD_BENCH=OFF
  # Leak reports are off: Qt and the JavaScript engine keep process-lifetime
  # allocations that are no fault of ours. Every other finding aborts the test.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:strict_string_checks=1:check_initialization_order=1:suppressions=$PWD/tests/asan.supp}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  cd "$BUILD_DIR"
  test_jobs=${TEST_JOBS:-${JOBS:-$(nproc)}}
else
  # The benchmarks are no tests: a folder made here leaves them out (the
  # first configure decides; scripts/perf-figures.sh says how to add them).
  scripts/build.sh -DDRAVIK_BUILD_BENCH=OFF
  # Each library file changed since it last passed compiles on its own too.
  scripts/check-includes.sh "${BUILD_DIR:-build}"
  cd "${BUILD_DIR:-build}"
  # Two tests per core, at most four more than the cores: most of them wait
  # on child processes, local servers and timers rather than compute. On 2
  # cores the suite took 331 s at -j2 and 186 s at -j4 (284 CPU-s: the cores
  # 77 % busy), every test passing; a many-core machine gains little from
  # more and its timed tests would only crowd each other. TEST_JOBS sets
  # another count.
  cores=${JOBS:-$(nproc)}
  test_jobs=${TEST_JOBS:-$((2 * cores < cores + 4 ? 2 * cores : cores + 4))}
fi
ctest --output-on-failure --timeout 300 -j "$test_jobs"
