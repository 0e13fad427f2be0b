#!/usr/bin/env bash
# The test command: installs what is needed, builds with GCC, starts the Firebird test server, runs
# every test, then every test again built with clang and the sanitizers, and stops the server again
# whatever happened. Every build it makes treats a compiler warning as an error (BRELUNT_WERROR).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh

build="${BRELUNT_BUILD_DIR:-$root/build}"
# A folder configured before with another compiler is configured afresh: on a change of compiler
# CMake would start a new cache and drop every other setting given here.
fresh=()
grep -qx 'CMAKE_CXX_COMPILER:[A-Z]*=.*/g++' "$build/CMakeCache.txt" 2>/dev/null || fresh=(--fresh)
cmake "${fresh[@]}" -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBRELUNT_WERROR=ON
cmake --build "$build" -j "$(nproc)"

export BRELUNT_TEST_FB_PASSWORD="${BRELUNT_TEST_FB_PASSWORD:-brelunt-test}"
export BRELUNT_TEST_SERVER=127.0.0.1
export BRELUNT_TEST_STATE_DIR="${BRELUNT_TEST_STATE_DIR:-/tmp/brelunt-test-server}"
trap 'bash "$root/scripts/firebird-test-server.sh" stop' EXIT
bash scripts/firebird-test-server.sh start

status=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" || status=$?
# The same tests built with clang and the sanitizers, in a build folder of their own.
bash scripts/test-sanitized.sh "${BRELUNT_SANITIZE_BUILD_DIR:-$build-asan}" || status=1

for extra in scripts/test-extra-*.sh; do
  [ -e "$extra" ] || continue
  echo "== $extra"
  bash "$extra" "$build" || status=1
done

exit $status
