#!/usr/bin/env bash
# Fuzzes DecryptPassword for a minute: configures a clang build with BRELUNT_FUZZ in a folder of
# its own inside the given build folder, builds the libFuzzer target DecryptPasswordFuzz
# (tests/fuzz: AddressSanitizer and UndefinedBehaviorSanitizer, with the options that every sanitized
# executable carries, tests/sanitizer), runs it on a copy of the committed seeds and fails on any crash
# or sanitizer report.
# Usage: scripts/test-extra-fuzz.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: $0 BUILD_DIR}
mkdir -p "$build"
out=$(cd "$build" && pwd)/fuzz-password-file
mkdir -p "$out"

echo "Building the fuzz target in $out"
cmake -S "$root" -B "$out" -G Ninja -DBRELUNT_FUZZ=ON -DBRELUNT_WERROR=ON -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-g -O1" \
  >"$out/configure.log" 2>&1 || { cat "$out/configure.log"; exit 1; }
cmake --build "$out" --target DecryptPasswordFuzz
fuzzer="$out/tests/fuzz/DecryptPasswordFuzz"

# The fuzzer adds what it finds to its corpus: work on a copy so the committed seeds stay as they are.
corpus=$(mktemp -d "${TMPDIR:-/tmp}/brelunt-fuzz-corpus.XXXXXX")
trap 'rm -rf "$corpus"' EXIT
cp "$root"/tests/fuzz/seeds/* "$corpus"/

log="$out/fuzz.log"
status=0
"$fuzzer" -max_total_time=60 -timeout=60 -rss_limit_mb=2048 \
  -artifact_prefix="$out/" -print_final_stats=1 "$corpus" >"$log" 2>&1 || status=$?

if [ "$status" -ne 0 ] || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|SUMMARY: ' "$log"; then
  tail -n 60 "$log"
  echo "Fuzzing DecryptPassword FAILED (exit $status); log: $log, crash inputs: $out/crash-*" >&2
  exit 1
fi
grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$log" || true
echo "Fuzzing DecryptPassword: no crash in 60 s"
