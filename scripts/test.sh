#!/usr/bin/env bash
# The test command: installs what is needed, builds with GCC, starts the Firebird test server, runs
# every test, then every test again built with clang and the sanitizers, and stops the server again
# whatever happened. Every build it makes treats a compiler warning as an error (BRELUNT_WERROR). A
# test step that leaves anything in its temporary folder fails.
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

# Each step below runs with a temporary folder of its own (TMPDIR) in this one, made once the server
# has started (the server's state folder is the script's own and stays where it is). Anyone may pass
# through these folders (0711) but not list them: the server runs as its own user and makes the
# server tests' databases in folders that the tests hand to it in there.
tmp_root=$(mktemp -d "${TMPDIR:-/tmp}/brelunt-test-run.XXXXXX")
chmod 711 "$tmp_root"
trap 'rm -rf "$tmp_root"; bash "$root/scripts/firebird-test-server.sh" stop' EXIT

# Runs a step with its own temporary folder; fails, naming it, when anything is left there
# afterwards, whoever owns it (the server's user owns the server tests' database files).
step() {
  local name=$1 dir="$tmp_root/$1" status=0 left
  shift
  mkdir -m 711 "$dir"
  TMPDIR=$dir "$@" || status=$?
  left=$(find "$dir" -mindepth 1 -maxdepth 2 -printf '  %M %-8u %10s %P\n' 2>&1) || true
  if [ -n "$left" ]; then
    echo "== $name left this in its temporary folder $dir:" >&2
    echo "$left" >&2
    status=1
  else
    echo "== $name left nothing in its temporary folder"
  fi
  rm -rf "$dir" || status=1
  return $status
}

status=0
step gcc ctest --test-dir "$build" --output-on-failure -j "$(nproc)" || status=$?
# The same tests built with clang and the sanitizers, in a build folder of their own.
step sanitized bash scripts/test-sanitized.sh "${BRELUNT_SANITIZE_BUILD_DIR:-$build-asan}" || status=1

for extra in scripts/test-extra-*.sh; do
  [ -e "$extra" ] || continue
  echo "== $extra"
  step "$(basename "$extra" .sh)" bash "$extra" "$build" || status=1
done

exit $status
