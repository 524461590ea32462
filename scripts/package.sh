#!/usr/bin/env bash
# Builds the Debian package as a packager does: the source tree, as it stands, copied into a clean
# place and made into a source package, which is unpacked and built with `dpkg-buildpackage -us
# -uc -b` (debian/rules: debhelper on CMake; the upstream
# tests that need no terminal, browser or emulator run during the build unless
# DEB_BUILD_OPTIONS=nocheck). Then checks the result: its run-time dependencies, that apt would
# install it here, that its programs, unpacked into a temporary root, answer --help from PATH, and
# that lintian finds no error and no warning on the source package, the .deb and the .changes.
# usage: scripts/package.sh [BUILD_DIR]   (default build-package; the .deb is left there)
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
build=$(realpath -m "${1:-build-package}")
jobs=${JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}
version=$(dpkg-parsechangelog -l debian/changelog -S Version)

# The tree as it stands (tracked files and new ones git does not ignore; everything but build
# output where this is no git checkout), never the build directories.
tree=$build/tirax-companion-$version
rm -rf "$build"
mkdir -p "$tree"
if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$source" ls-files -z --cached --others --exclude-standard |
    (cd "$source" && xargs -0 cp --parents -t "$tree" 2>/dev/null || true)
  git -C "$source" ls-files -z --cached --others --exclude-standard |
    (cd "$source" && while IFS= read -r -d '' f; do [ -e "$f" ] || [ -L "$f" ] || continue
       [ -e "$tree/$f" ] || [ -L "$tree/$f" ] || { echo "package: could not copy $f" >&2; exit 1; }; done)
else
  tar -C "$source" --exclude='./build*' --exclude='./.git' -cf - . | tar -C "$tree" -xf -
fi

# The source package (.dsc and its tarball), then the binary built from it unpacked afresh, as a
# distribution's builder does.
(cd "$build" && dpkg-source -b "$(basename "$tree")" >"$build/source.log" 2>&1) ||
  { cat "$build/source.log"; echo "package: dpkg-source -b failed" >&2; exit 1; }
dsc=$build/tirax-companion_$version.dsc
rm -rf "$tree"
(cd "$build" && dpkg-source -x "$dsc" "$(basename "$tree")" >>"$build/source.log" 2>&1) ||
  { cat "$build/source.log"; echo "package: dpkg-source -x failed" >&2; exit 1; }
echo "package: source package $dsc"

echo "package: dpkg-buildpackage in $tree"
(cd "$tree" && DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" \
  dpkg-buildpackage -us -uc -b >"$build/build.log" 2>&1) || {
  tail -n 60 "$build/build.log"
  echo "package: dpkg-buildpackage failed (whole log: $build/build.log)" >&2
  exit 1
}
deb=$(ls "$build"/tirax-companion_"$version"_*.deb)
changes=$(ls "$build"/tirax-companion_"$version"_*.changes)
echo "package: $deb ($(du -h "$deb" | cut -f1))"

depends=$(dpkg-deb -f "$deb" Depends)
echo "package: Depends: $depends"
for lib in libc6 libstdc++6 libncursesw6 libtinfo6; do
  [[ $depends == *"$lib"* ]] || { echo "package: no dependency on $lib" >&2; exit 1; }
done
suggests=$(dpkg-deb -f "$deb" Suggests)
[[ $suggests == *cups-client* && $suggests == *dosbox* ]] ||
  { echo "package: Suggests is '$suggests', not cups-client and dosbox" >&2; exit 1; }
# apt resolves the dependencies against this machine's archive without installing anything.
apt-get install --simulate -qq "$deb" >/dev/null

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
    { echo "package: no manual page for $program" >&2; exit 1; }
done
# README.md is compressed by dh_compress, as Debian does with documents of its size.
for doc in README.md.gz copyright changelog.gz; do
  [ -f "$root/usr/share/doc/tirax-companion/$doc" ] ||
    { echo "package: no $doc in /usr/share/doc/tirax-companion" >&2; exit 1; }
done
echo "package: all ten programs answer --help from PATH"

# Debian's package checker: an error or a warning fails the package; the infos are shown.
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning "$dsc" "$deb" "$changes" ||
    { echo "package: lintian found errors or warnings" >&2; exit 1; }
  echo "package: lintian found no error and no warning"
fi
