#!/bin/sh
# Installs what is missing, builds, and runs every test: the unit and tool
# tests in the plain build, then the filter's tests and the end-to-end tests
# in a build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
./scripts/install-deps.sh

jobs=$(nproc)
./scripts/build.sh build
./scripts/build.sh build-asan -DTARVO_SANITIZE=ON -DTARVO_BUILD_TOOL=OFF -DTARVO_BUILD_BENCH=OFF

# A sanitizer report ends the program with a failure, so it fails its test.
ASAN_OPTIONS=abort_on_error=0:detect_leaks=1:halt_on_error=1
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS UBSAN_OPTIONS

status=0
ctest --test-dir build -LE e2e --output-on-failure -j "$jobs" || status=1
ctest --test-dir build-asan --output-on-failure -j "$jobs" || status=1
exit $status
