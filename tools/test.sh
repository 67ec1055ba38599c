#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: first a
# normal build, then the same tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh

jobs=$(nproc)
status=0

# -O1 without debug information: the tests' own builds cost half of -O2 -g,
# and the CI machine may have two cores. tools/run.sh builds the program
# optimised in build/.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1" >/dev/null
cmake --build build-test -j "$jobs"
ctest --test-dir build-test -j "$jobs" --output-on-failure --timeout 300 || status=1

if [ "${KVPDA_SKIP_SANITIZE:-0}" != "1" ]; then
  # -Og: the sanitizers' instrumentation costs twice the compile time at -O1
  # and about the same run time.
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKVPDA_SANITIZE=ON -DKVPDA_BENCH=OFF \
    -DCMAKE_CXX_FLAGS_DEBUG="-Og -g1" >/dev/null
  cmake --build build-asan -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan -j "$jobs" --output-on-failure --timeout 600 || status=1
fi

exit $status
