#!/usr/bin/env bash
# Runs the package's autopkgtest (debian/tests) on the package scripts/package.sh made, with
# autopkgtest's null runner: the .deb is installed on this machine, tested there as a user meets
# it, and removed again afterwards unless it was installed before. The null runner installs into
# this very system, so it runs only as root; elsewhere the check says why it is skipped.
# usage: scripts/autopkgtest-check.sh [BUILD_DIR]   (default build-package)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m "${1:-build-package}")
if ! command -v autopkgtest >/dev/null; then
  echo "autopkgtest: skipped: autopkgtest is not installed (apt-get install autopkgtest)"
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "autopkgtest: skipped: its null runner installs the package into this system, which needs root"
  exit 0
fi
version=$(dpkg-parsechangelog -l debian/changelog -S Version)
deb=$(ls "$build"/tirax-companion_"$version"_*.deb 2>/dev/null) ||
  { echo "autopkgtest: no package in $build: run scripts/package.sh first" >&2; exit 1; }
was_installed=no
dpkg-query -W -f='${Status}' tirax-companion 2>/dev/null | grep -q 'install ok installed' &&
  was_installed=yes
status=0
autopkgtest "$deb" "$build/tirax-companion-$version/" -- null >"$build/autopkgtest.log" 2>&1 ||
  status=$?
[ $was_installed = yes ] || dpkg -r tirax-companion >/dev/null 2>&1 || true
sed -n '/@@@@ summary/,/^[^ ]*autopkgtest \[.*\]: Binaries/p' "$build/autopkgtest.log" | sed '$d'
if [ $status -ne 0 ]; then
  tail -n 40 "$build/autopkgtest.log"
  echo "autopkgtest: failed (status $status; whole log: $build/autopkgtest.log)" >&2
  exit 1
fi
echo "autopkgtest: passed"
