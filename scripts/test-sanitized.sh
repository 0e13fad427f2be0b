#!/usr/bin/env bash
# Every test once more, built with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer
# (CMake option BRELUNT_SANITIZE) in a build folder of its own: a report fails the test it came from,
# and so the test command. Takes the test server settings from the environment, as scripts/test.sh
# exports them.
# Usage: scripts/test-sanitized.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: $0 BUILD_DIR}

# detect_leaks: LeakSanitizer at every exit, the Firebird client (loaded by dlopen at the first
# connection) included; what libraries we do not own keep for good is listed in tests/lsan.supp.
# intercept_tls_get_addr=0: GCC 12's runtime misreads the dynamic TLS blocks of today's glibc, and
# LeakSanitizer then crashes at the exit of a process that loaded the Firebird engine.
export ASAN_OPTIONS="detect_leaks=1:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# The test programs already run while they are built (the test list is read from them).
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRELUNT_SANITIZE=ON
cmake --build "$build" -j "$(nproc)"

echo "== sanitized build: $build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
