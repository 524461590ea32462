#!/usr/bin/env bash
# Builds everything and runs every test: the unit and end-to-end tests, the size and complexity
# check of the project's functions (clang-tidy), the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, each fuzz target for a bounded time, then the
# build as packagers make it: a plain Release build with g++ and with clang (warnings as errors),
# installed and run from a temporary prefix, and the Debian package: built from debian/ with the
# upstream tests in its build, checked by lintian, built again elsewhere to be compared byte for
# byte, and tested installed by its autopkgtest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --tests
jobs=${JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}

cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
ctest --preset default
# No function of the project's own sources longer or more tangled than .clang-tidy allows.
bash scripts/tidy.sh build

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

# The plain Release build (-O3) as a packager configures it, with each compiler; its tests are
# built too (they meet the same warnings) and the installed programs are tried.
for compiler in g++ clang++; do
  dir=build-release-${compiler%++}
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$compiler" \
    -DTIRAX_WERROR=ON >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -R '^installed_programs$'
done

TIRAX_WERROR=ON bash scripts/package.sh
bash scripts/reproducible-check.sh
bash scripts/autopkgtest-check.sh
echo "all tests passed"
