#!/usr/bin/env bash
# Builds the Debian package the way a packager would: a plain Release build without tests or
# benchmarks (so neither GoogleTest nor Google Benchmark is needed), then `cpack -G DEB`. Then
# checks it: its run-time dependencies, that apt would install it here, that its programs,
# unpacked into a temporary root, answer --help from PATH, and what lintian says.
# usage: scripts/package.sh [BUILD_DIR]   (default build-package; the .deb is left there)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-package}
jobs=${JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}

# Debian's hardening flags (stack protector, fortified calls, read-only relocations bound at start)
# as a Debian package build would take them, when dpkg-buildflags is here.
cxxflags="" ldflags=""
if command -v dpkg-buildflags >/dev/null; then
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
  ldflags=$(dpkg-buildflags --get LDFLAGS)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTIRAX_BENCH=OFF \
  -DTIRAX_WERROR="${TIRAX_WERROR:-OFF}" -DCMAKE_CXX_FLAGS="$cxxflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" -j "$jobs"
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/*.deb)
echo "package: $deb ($(du -h "$deb" | cut -f1))"

depends=$(dpkg-deb -f "$deb" Depends)
echo "package: Depends: $depends"
for lib in libc6 libstdc++6 libncursesw6 libtinfo6; do
  [[ $depends == *"$lib"* ]] || { echo "package: no dependency on $lib" >&2; exit 1; }
done
# apt resolves the dependencies against this machine's archive without installing anything.
apt-get install --simulate -qq "./$deb" >/dev/null

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
for program in tirax-install trajconv dopeview doscmd keycodes scriptasm lzwpack lzwunpack \
  tirax-demo-data tirax-screens; do
  PATH="$root/usr/bin:/usr/bin:/bin" "$program" --help | head -n 1 | grep -q "^usage: $program" || {
    echo "package: $program --help failed" >&2
    exit 1
  }
  [ -f "$root/usr/share/man/man1/$program.1.gz" ] ||
    echo "package: warning: no manual page for $program"
done
echo "package: all ten programs answer --help from PATH"

# Debian's package checker, where it is installed: its errors fail the package, the rest is shown.
if command -v lintian >/dev/null; then
  lintian --fail-on error "$deb" || { echo "package: lintian found errors" >&2; exit 1; }
  echo "package: lintian found no errors"
fi
