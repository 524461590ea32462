#!/usr/bin/env bash
# Makes a fresh demo data directory (BUILD/demo-data) and runs DOPEVIEW in it, as drive C:.
# usage: demo/run_dopeview.sh [BUILD]   (default: the build tree of the default preset)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
data=$build/demo-data
rm -rf "$data"
"$build/demo/tirax-demo-data" "$data"
cd "$data"
DOS_DRIVE_C="$data" exec "$build/utilities/dopeview/dopeview"
