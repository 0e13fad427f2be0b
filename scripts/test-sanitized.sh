#!/usr/bin/env bash
# Every test once more, built with clang (the plain build of the test command is GCC's, so every run
# checks both compilers) and AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer (CMake
# option BRELUNT_SANITIZE) in a build folder of its own, warnings as errors: a report fails the test
# it came from, and so the test command. Takes the test server settings from the environment, as
# scripts/test.sh exports them. clang's sanitizer runtime comes from libclang-rt-14-dev.
# Usage: scripts/test-sanitized.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: $0 BUILD_DIR}

# The sanitizers' options and leak suppressions are built into every executable of this build
# (tests/sanitizer/SanitizerDefaults.cpp): nothing needs to be set here, and ctest run directly on the
# build folder gives the same result.

# The test programs already run while they are built (the test list is read from them).
# A folder configured before with another compiler is configured afresh: on a change of compiler
# CMake would start a new cache and drop every other setting given here.
fresh=()
grep -qx 'CMAKE_CXX_COMPILER:[A-Z]*=.*/clang++' "$build/CMakeCache.txt" 2>/dev/null || fresh=(--fresh)
cmake "${fresh[@]}" -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBRELUNT_SANITIZE=ON -DBRELUNT_WERROR=ON
cmake --build "$build" -j "$(nproc)"

echo "== sanitized build: $build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
