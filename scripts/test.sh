#!/usr/bin/env bash
# Builds everything and runs every test: the unit and end-to-end tests, the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, and each fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))

cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
ctest --preset default

cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -LE no-asan

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
seconds=${FUZZ_SECONDS:-20}
shopt -s nullglob
for f in build-fuzz/fuzzers/*; do
  [ -x "$f" ] || continue
  echo "fuzz: $(basename "$f") for ${seconds}s"
  corpus=$(mktemp -d)
  "$f" -max_total_time="$seconds" -print_final_stats=0 "$corpus" 2>&1 | tail -n 2
  rm -rf "$corpus"
done
echo "all tests passed"
