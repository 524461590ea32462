#!/usr/bin/env bash
# Every host tool that writes files the user names keeps the old ones when a write fails: a file
# size limit the new file outgrows, and a target that is a directory (both fail as root too). The
# failure is told on standard error with a non-zero status; each file is as it was or as a run
# without the fault writes it, the target as it was, and no work file is left.
# usage: write_failures_test.sh LZWPACK LZWUNPACK SCRIPTASM DEMO_DATA SCREENS SCRIPT DUMP
set -uo pipefail
lzwpack=$1 lzwunpack=$2 scriptasm=$3 demodata=$4 screens=$5 script=$6 dump=$7
work=$(mktemp -d) && trap 'rm -rf "$work"' EXIT
err=$work/err
faults=()  # what went wrong, one entry a finding
fail() { faults+=("$*"); }
mkdir "$work/in" && cd "$work/in"
head -c 65536 /dev/urandom >DATA.BIN
"$lzwpack" GOOD.ARC DATA.BIN || fail "lzwpack without a fault"
"$scriptasm" asm "$script" GOOD.IMG || fail "scriptasm asm without a fault"

# Runs a command with files limited to 1 KB; writing past that fails (EFBIG) instead of killing.
limited() { (trap '' XFSZ; ulimit -f 1; exec "$@"); }
listing() { (cd "$1" && ls -A && cksum -- * 2>/dev/null); }

# check NAME DIR TARGET COMMAND...: the command writes into DIR (made here), TARGET among its files.
check() {
  local name=$1 dir=$2 target=$3
  shift 3
  rm -rf "$dir" "$work/good" && mkdir "$dir"
  "$@" >/dev/null 2>"$err" || fail "$name without a fault: $(cat "$err")"
  cp -r "$dir" "$work/good"
  for fault in limit directory; do
    # The user's files: every one the tool writes holds something older.
    for f in "$work/good"/*; do printf 'old %s\n' "${f##*/}" >"$dir/${f##*/}"; done
    if [ $fault = directory ]; then
      rm "$target" && mkdir "$target" && printf 'old inside\n' >"$target/inside"
    fi
    if [ $fault = limit ]; then limited "$@" >/dev/null 2>"$err"; else "$@" >/dev/null 2>"$err"; fi
    local status=$?
    local reason="File too large"
    [ $fault = directory ] && reason="Is a directory"
    [ $status -ne 0 ] || fail "$name ($fault): exit 0"
    grep -q "$reason" "$err" || fail "$name ($fault): the failure is not told: $(cat "$err")"
    for f in $(ls -A "$dir"); do
      if [ -d "$dir/$f" ]; then
        [ "$dir/$f" = "$target" ] && [ "$(cat "$target/inside")" = "old inside" ] ||
          fail "$name ($fault): $f is not the directory it was"
      elif [ ! -e "$work/good/$f" ]; then
        fail "$name ($fault): $f was left behind"
      elif ! cmp -s "$dir/$f" "$work/good/$f" && [ "$(cat "$dir/$f")" != "old $f" ]; then
        fail "$name ($fault): $f is neither old nor whole"
      fi
    done
    [ $fault = directory ] || [ "$(cat "$target")" = "old ${target##*/}" ] ||
      fail "$name ($fault): the target was replaced"
    [ $fault = limit ] || rm -rf "$target"
  done
}

check lzwpack "$work/pack" "$work/pack/OUT.ARC" "$lzwpack" "$work/pack/OUT.ARC" DATA.BIN
check "lzwunpack -f" "$work/unpack" "$work/unpack/DATA.BIN" "$lzwunpack" -f GOOD.ARC "$work/unpack"
check "scriptasm asm" "$work/asm" "$work/asm/OUT.IMG" "$scriptasm" asm "$script" "$work/asm/OUT.IMG"
check "scriptasm dis" "$work/dis" "$work/dis/OUT.TXT" "$scriptasm" dis GOOD.IMG "$work/dis/OUT.TXT"
check "scriptasm build" "$work/build" "$work/build/OUT" "$scriptasm" build "$script" "$work/build/OUT"
check "tirax-demo-data --force" "$work/demo" "$work/demo/TIRAX.EXE" "$demodata" --force "$work/demo"
check tirax-screens "$work/screens" "$work/screens/index.html" "$screens" "$dump" "$work/screens"

[ ${#faults[@]} -eq 0 ] && { echo "host tools: every failed write kept the old files"; exit 0; }
printf 'FAIL: %s\n' "${faults[@]}"
exit 1
