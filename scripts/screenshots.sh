#!/usr/bin/env bash
# Makes the README's screenshots: runs the demo headless (the installer on the demo disk,
# TRAJCONV and DOPEVIEW on the demo data), draws the screens with tirax-screens and keeps the
# chosen ones as docs/screens/NAME.svg. Virtual time starts at a fixed moment, so the images
# change only when the screens do.
# usage: scripts/screenshots.sh [--check] [BUILD_DIR]
#   --check: build nothing, write nothing; exit 1 and name the images that differ from
#   docs/screens (a test does this). With UPDATE_GOLDEN=1, as for the golden screens, it writes
#   them anew instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
check=0
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi
build=${1:-$root/build}
if [ "$check" -eq 0 ]; then
  cmake --build "$build" --target tirax-install trajconv dopeview tirax-demo-data tirax-screens \
    >/dev/null
fi
build=$(cd "$build" && pwd)
# Where the build put the programs; the build's own test and target name them exactly.
installer=${TIRAX_INSTALL_BIN:-$build/install/engine/tirax-install}
trajconv=${TRAJCONV_BIN:-$build/utilities/trajconv/trajconv}
dopeview=${DOPEVIEW_BIN:-$build/utilities/dopeview/dopeview}
demo_data=${DEMO_DATA_BIN:-$build/demo/tirax-demo-data}
renderer=${SCREENS_BIN:-$build/tools/screens/tirax-screens}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export DOS_TIME="2026-12-20 14:30:00" HOME="$work/home"
mkdir -p "$HOME" "$work/out"
for v in $(env | grep -o '^DOS_[A-Z0-9_]*'); do
  [ "$v" = DOS_TIME ] || unset "$v"
done

# shot NAME SCREEN DIR PROGRAM KEYS [SETTING=VALUE...]: runs PROGRAM headless in DIR on KEYS and
# keeps screen number SCREEN (counted from 1; "last" for the screen it left).
shot() {
  local name=$1 screen=$2 dir=$3 program=$4 keys=$5
  shift 5
  printf '%s' "$keys" >"$work/$name.keys"
  (cd "$dir" && env "$@" DOS_KEYS="$work/$name.keys" DOS_SCREEN="$work/$name.dump" \
    "$program" >/dev/null 2>&1) || true
  "$renderer" --keys "$work/$name.keys" --title "$name" \
    "$work/$name.dump" "$work/$name" >/dev/null
  local file
  if [ "$screen" = last ]; then
    file=$(ls "$work/$name"/screen-*.svg | tail -n 1)
  else
    file=$(printf '%s/screen-%03d.svg' "$work/$name" "$screen")
  fi
  [ -f "$file" ] || { echo "screenshots: $name has no screen $screen" >&2; exit 1; }
  cp "$file" "$work/out/$name.svg"
}

"$demo_data" --disk "$work/disk"
# The disk as the build's demo-disk target makes it: the programs under their DOS names.
cp "$installer" "$work/disk/INSTALL.EXE"
cp "$trajconv" "$work/disk/TRAJCONV.EXE"
cp "$dopeview" "$work/disk/DOPEVIEW.EXE"
"$demo_data" "$work/data"
mkdir -p "$work/empty" "$work"/c{1,2,3,4,5}
shot installer-opening last "$work/disk" "$installer" "" DOS_DRIVE_C="$work/c1"
shot installer-options last "$work/disk" "$installer" "<Enter>" DOS_DRIVE_C="$work/c2"
shot installer-copy last "$work/disk" "$installer" "<Enter><Enter><Enter>" DOS_DRIVE_C="$work/c3"
shot installer-print 5 "$work/disk" "$installer" "<Enter><Down><Enter><Enter><Enter>" \
  DOS_DRIVE_C="$work/c4" DOS_LPT1="$work/printer.txt"
shot installer-error last "$work/empty" "$installer" "<Enter><Enter><Enter>" DOS_DRIVE_C="$work/c5"
cp -r "$work/data" "$work/data-trajconv"
shot trajconv 3 "$work/data-trajconv" "$trajconv" "2y1n" \
  DOS_DRIVE_C="$work/data-trajconv" DOS_ADAPTER=VGA
shot dopeview last "$work/data" "$dopeview" "y2<Enter>" \
  DOS_DRIVE_C="$work/data"

docs=$root/docs/screens
if [ "$check" -eq 1 ] && [ "${UPDATE_GOLDEN:-}" != 1 ]; then
  stale=()
  for f in "$work"/out/*.svg; do
    cmp -s "$f" "$docs/$(basename "$f")" || stale+=("$(basename "$f")")
  done
  if ((${#stale[@]})); then
    echo "screenshots: docs/screens differs from the screens now: ${stale[*]}" >&2
    echo "screenshots: run scripts/screenshots.sh (or UPDATE_GOLDEN=1 ctest) to make them anew" >&2
    exit 1
  fi
  echo "screenshots: docs/screens is up to date"
  exit 0
fi
mkdir -p "$docs"
cp "$work"/out/*.svg "$docs/"
echo "screenshots: $(ls "$work"/out | wc -l) images in docs/screens"
