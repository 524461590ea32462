#!/usr/bin/env bash
# tirax-demo-data replaces nothing unless told: a second run into the same directory fails and
# leaves every file as it was, also one whose name differs only in case; --force replaces them.
# usage: demo_data_test.sh TIRAX_DEMO_DATA
set -uo pipefail
generator=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
cd "$work"

"$generator" data || fail "first run into a new directory"
count=$(ls data | wc -l)
[ "$count" -gt 10 ] || fail "only $count files written"
echo "mine" >data/TIRAX.EXE
"$generator" data 2>err; status=$?
[ $status -eq 1 ] || fail "second run: exit $status, not 1"
grep -q 'data/[^ ]* exists (--force replaces it)' err || fail "second run does not name a file: $(cat err)"
[ "$(cat data/TIRAX.EXE)" = mine ] || fail "second run replaced TIRAX.EXE"

mkdir lower && echo "mine" >lower/tirax.exe
"$generator" lower 2>/dev/null && fail "a tirax.exe in lower case was not seen"
[ "$(ls lower)" = tirax.exe ] || fail "a refused run wrote files: $(ls lower | head -3)"

"$generator" --force data || fail "--force"
[ "$(head -c 2 data/TIRAX.EXE)" = MZ ] || fail "--force left TIRAX.EXE as it was"
[ "$(ls data | wc -l)" -eq "$count" ] || fail "--force changed the number of files"
[ -z "$(ls -A data | grep -v "^[A-Z0-9._]*$")" ] || fail "a work file was left behind: $(ls -A data)"

# Whatever begins with - is an option, never a directory; -- lets such a name through.
"$generator" -x 2>/dev/null; [ $? -eq 2 ] || fail "-x was not refused with 2"
"$generator" --help >/dev/null || fail "--help"
[ ! -e ./-x ] && [ ! -e ./--help ] || fail "an option became a directory"
"$generator" -- -odd || fail "-- -odd"
[ -f ./-odd/TIRAX.EXE ] || fail "-- -odd wrote nothing into ./-odd"

if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "demo data generator: all checks passed"
