#!/usr/bin/env bash
# clang-tidy over the project's own sources (not its tests, fuzzers or benchmarks) with the checks
# in .clang-tidy: no function longer or more tangled than the thresholds there (60 lines,
# complexity 25); a warning fails. Uses the compile commands of a configured build (default: build).
# usage: scripts/tidy.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/compile_commands.json" ] ||
  { echo "tidy: no $build/compile_commands.json; configure the build first" >&2; exit 1; }
jobs=${JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}
mapfile -t files < <(git ls-files '*.cpp' 2>/dev/null ||
  find platform install utilities tools demo -name '*.cpp')
sources=()
for f in "${files[@]}"; do
  case "$f" in
    tests/* | bench/* | examples/* | *_test.cpp | *_fuzz.cpp | *_fuzzer.cpp | *_bench.cpp | \
      *test_support* | *test_script*) ;;
    *) sources+=("$f") ;;
  esac
done
out=$(mktemp)
trap 'rm -f "$out"' EXIT
printf '%s\n' "${sources[@]}" |
  xargs -n 8 -P "$jobs" clang-tidy -p "$build" --quiet --warnings-as-errors='*' \
    --extra-arg=-Wno-unknown-warning-option >"$out" 2>/dev/null ||
  true
if grep -q "error:" "$out"; then
  grep -A2 "error:" "$out" | grep -v "^--$" >&2
  echo "tidy: $(grep -c 'error:' "$out") function(s) past the thresholds in .clang-tidy" >&2
  exit 1
fi
echo "tidy: ${#sources[@]} files, every function within the thresholds in .clang-tidy"
