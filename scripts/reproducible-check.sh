#!/usr/bin/env bash
# Builds the Debian package twice, as two rebuilders would, and checks the two give the same bytes:
# different directories (of different depths), one after the other, with a different umask, time
# zone and locale. SOURCE_DATE_EPOCH comes from debian/changelog (dpkg-buildpackage sets it).
# Where the .deb files differ, diffoscope (when installed) says where.
# usage: scripts/reproducible-check.sh [WORK_DIR]   (default: a temporary directory, removed after)
set -euo pipefail
cd "$(dirname "$0")/.."
work=${1:-}
if [ -z "$work" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
first=$work/first
second=$work/second/a/longer/path
# The upstream tests ran in the package build already; they do not change what is packed.
(umask 022; TZ=UTC LC_ALL=C.UTF-8 LANG=C.UTF-8 DEB_BUILD_OPTIONS=nocheck \
  bash scripts/package.sh "$first" >"$work/first.log" 2>&1) ||
  { tail -n 30 "$work/first.log"; echo "reproducible: the first build failed" >&2; exit 1; }
(umask 007; TZ=Pacific/Kiritimati LC_ALL=C LANG=C DEB_BUILD_OPTIONS=nocheck \
  bash scripts/package.sh "$second" >"$work/second.log" 2>&1) ||
  { tail -n 30 "$work/second.log"; echo "reproducible: the second build failed" >&2; exit 1; }

status=0
for deb in "$first"/*.deb; do
  name=$(basename "$deb")
  if [ ! -f "$second/$name" ]; then
    echo "reproducible: the second build made no $name" >&2
    status=1
  elif cmp -s "$deb" "$second/$name"; then
    echo "reproducible: $name is the same in both builds ($(sha256sum <"$deb" | cut -c1-16))"
  else
    echo "reproducible: $name differs between the builds" >&2
    command -v diffoscope >/dev/null &&
      diffoscope --text - "$deb" "$second/$name" | head -n 200 >&2
    status=1
  fi
done
exit $status
