#!/usr/bin/env bash
# Builds Vantrel and every test with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-sanitize/ and runs the whole suite there;
# the first sanitizer report fails the run. Warnings are not errors here:
# with the sanitizers GCC reports uninitialised values inside the standard
# library that are not there (std::regex); scripts/test.sh builds with
# warnings as errors. Usage: bash scripts/sanitize.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:strict_string_checks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_SANITIZE=ON -DVANTREL_WARNINGS_AS_ERRORS=OFF \
  -DVANTREL_BUILD_BENCHMARKS=OFF
cmake --build build-sanitize -j2
ctest --test-dir build-sanitize --output-on-failure -j2
