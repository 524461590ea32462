#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs what was installed from PATH, as a user
# would: every program answers --help and --version, the host tools refuse an unknown option,
# the DOS programs keep any other command line as DOS had it; the manual pages and the
# documents are in their places.
# usage: installed_programs_test.sh BUILD_DIR "MAN_PAGES" [DOCS]  (MAN_PAGES: the pages the build
#   made, may be ""; DOCS 0 when the build leaves the documents to debhelper)
set -uo pipefail
build=$1
man_pages=$2
docs=${3:-1}
prefix=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$prefix" "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || {
  cat "$work/install.log"
  echo "FAIL: cmake --install"
  exit 1
}
export PATH="$prefix/bin:/usr/bin:/bin"
export HOME="$work/home"
mkdir -p "$HOME"

host_tools=(doscmd keycodes scriptasm lzwpack lzwunpack tirax-demo-data tirax-screens)
dos_programs=(tirax-install trajconv dopeview)
for program in "${host_tools[@]}" "${dos_programs[@]}"; do
  [ -x "$prefix/bin/$program" ] || { fail "$program is not installed in bin"; continue; }
  cd "$work" && mkdir -p "run-$program" && cd "run-$program"
  out=$("$program" --help 2>"$work/err"); status=$?
  [ $status -eq 0 ] || fail "$program --help: exit $status"
  [[ $out == "usage: $program"* ]] || fail "$program --help: stdout does not start with the usage"
  [ ! -s "$work/err" ] || fail "$program --help wrote to stderr: $(cat "$work/err")"
  out=$("$program" --version 2>/dev/null); status=$?
  [ $status -eq 0 ] || fail "$program --version: exit $status"
  [[ $out == "$program "*[0-9].[0-9]* ]] || fail "$program --version printed: $out"
  [ -z "$(ls -A)" ] || fail "$program --help or --version left files: $(ls -A)"
done

# Host tools: an unknown option is one line of error, then the usage, on stderr; exit 2.
for program in "${host_tools[@]}"; do
  out=$("$program" --no-such-option 2>"$work/err"); status=$?
  [ $status -eq 2 ] || fail "$program --no-such-option: exit $status, not 2"
  [ -z "$out" ] || fail "$program --no-such-option wrote to stdout"
  first=$(head -n 1 "$work/err"); second=$(sed -n 2p "$work/err")
  [[ $first == "$program: "*"--no-such-option"* ]] || fail "$program: first error line: $first"
  [[ $second == "usage: $program"* ]] || fail "$program: no usage after the error: $second"
done
[ ! -e "$work/run-tirax-demo-data/--no-such-option" ] ||
  fail "tirax-demo-data made a directory of an unknown option"

# DOS programs: --help with anything beside it is a DOS command line again, so the program runs
# (headless here, with no keys: it leaves its screen in the dump).
mkdir -p "$work/c"
for program in "${dos_programs[@]}"; do
  (cd "$work/run-$program" && DOS_KEYS=/dev/null DOS_SCREEN="$work/$program.dump" \
    DOS_DRIVE_C="$work/c" "$program" --help x >/dev/null 2>&1)
  grep -q '^--- screen' "$work/$program.dump" 2>/dev/null ||
    fail "$program --help x: the program did not run"
  help=$("$program" --help)
  for word in DOS_DRIVE_C DOS_KEYS DOS_SCREEN; do
    [[ $help == *"$word"* ]] || fail "$program --help says nothing of $word"
  done
  [[ $help == *"quit"* ]] || fail "$program --help does not say how to quit"
done

# The demo data from the installed generator, and TRAJCONV on it as the README shows.
tirax-demo-data "$work/demo" || fail "tirax-demo-data DIR"
[ -f "$work/demo/TIRAX.EXE" ] || fail "tirax-demo-data wrote no TIRAX.EXE"
(cd "$work/demo" && printf '<Esc>' >"$work/t.keys" && DOS_KEYS="$work/t.keys" DOS_ADAPTER=CGA \
  DOS_DRIVE_C="$work/demo" trajconv >/dev/null 2>&1) || fail "trajconv on the demo data"

# The installed demo disk carries the installed programs, and the installed installer copies
# all nine files from it, the programs among them, unattended.
tirax-demo-data --disk "$work/disk" || fail "tirax-demo-data --disk DIR"
[ -x "$work/disk/INSTALL.EXE" ] || fail "the demo disk has no INSTALL.EXE that runs"
printf '<Enter><Enter><Enter><Esc>' >"$work/copy.keys"
(cd "$work/disk" && DOS_KEYS="$work/copy.keys" DOS_DRIVE_C="$work/c" ./INSTALL.EXE \
  >/dev/null 2>&1) || fail "INSTALL.EXE from the demo disk"
copied=$(ls "$work/c/TIRAX" 2>/dev/null | wc -l)
[ "$copied" -eq 9 ] || fail "the installer copied $copied files, not 9"
[ -x "$work/c/TIRAX/TRAJCONV.EXE" ] && cmp -s "$work/c/TIRAX/TRAJCONV.EXE" "$prefix/bin/trajconv" ||
  fail "TRAJCONV.EXE is not the installed trajconv"

for page in $man_pages; do
  file="$prefix/share/man/man${page##*.}/$page.gz"
  [ -f "$file" ] || { fail "manual page $page.gz not installed"; continue; }
  gzip -dc "$file" | head -c 400 | grep -q '^\.TH ' || fail "$page.gz is no manual page"
done
for name in "${host_tools[@]}" "${dos_programs[@]}"; do
  [ -z "$man_pages" ] || [[ " $man_pages " == *" $name.1 "* ]] || fail "no manual page for $name"
done
doc=$prefix/share/doc/tirax-companion
if [ "$docs" = 1 ]; then
  for file in README.md copyright changelog.gz; do
    [ -f "$doc/$file" ] || fail "share/doc/tirax-companion/$file missing"
  done
  grep -q "^Copyright: 2026 the TIRAX companion team$" "$doc/copyright" ||
    fail "copyright does not name its holder"
  grep -q "^License: Expat$" "$doc/copyright" && grep -q "^ Permission is hereby granted" "$doc/copyright" ||
    fail "copyright does not carry the licence"
  gzip -dc "$doc/changelog.gz" | head -n 1 | grep -q '^tirax-companion ([0-9.]*) ' ||
    fail "changelog.gz has no entry"
fi

if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "installed programs: all checks passed"
