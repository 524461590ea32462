#!/usr/bin/env bash
# Installs the Debian package on a freshly made minimal Debian 12 and uses it there, as a new user
# would: debootstrap a minbase system into a scratch directory, `apt-get install ./the.deb` in a
# chroot (apt fetches the dependencies from the archive), run every program's --help from PATH,
# add man-db and look up a manual page, run TRAJCONV and DOPEVIEW headless on the demo data, then
# `apt-get remove` and check the programs are gone. Needs root and the network to the archive, so
# it is an optional check, not part of scripts/test.sh.
# usage: sudo scripts/fresh_debian_check.sh [DEB]   (default: build-package/tirax-companion_*.deb)
# MIRROR=URL picks another archive; KEEP=1 leaves the scratch system in place.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" = 0 ] || { echo "fresh: needs root (debootstrap, chroot)" >&2; exit 1; }
mirror=${MIRROR:-http://deb.debian.org/debian}
deb=${1:-$(ls build-package/tirax-companion_*.deb 2>/dev/null | head -n 1)}
[ -f "$deb" ] || { echo "fresh: no package; run scripts/package.sh first" >&2; exit 1; }
command -v debootstrap >/dev/null ||
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends debootstrap >/dev/null

root=$(mktemp -d "${TMPDIR:-/tmp}/fresh-debian.XXXXXX")
cleanup() {
  umount "$root/proc" 2>/dev/null || true
  if [ "${KEEP:-0}" = 1 ]; then echo "fresh: left in $root"; else rm -rf "$root"; fi
}
trap cleanup EXIT
step() { echo "fresh: $1 ($(( SECONDS - started )) s)"; started=$SECONDS; }
fail() { echo "fresh: FAILED: $1" >&2; exit 1; }
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive /bin/sh -c "$1"; }
started=$SECONDS
total=$SECONDS

debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
  { tail -n 20 "$root.debootstrap.log" >&2; rm -f "$root.debootstrap.log"; fail "debootstrap"; }
rm -f "$root.debootstrap.log"
step "debootstrap bookworm minbase from $mirror"

mount -t proc proc "$root/proc"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"
name=$(basename "$deb")
in_root "command -v trajconv" >/dev/null && fail "trajconv is on PATH before the install"
in_root "apt-get update -qq && apt-get install -y -qq --no-install-recommends ./tmp/$name" \
  >"$root/tmp/install.log" 2>&1 || { tail -n 20 "$root/tmp/install.log" >&2; fail "apt-get install"; }
echo "fresh: apt brought in: $(grep -o '^Unpacking [^ ]*' "$root/tmp/install.log" | cut -d' ' -f2 |
  tr '\n' ' ')"
step "apt-get install ./$name"

for program in tirax-install trajconv dopeview doscmd keycodes scriptasm lzwpack lzwunpack \
  tirax-demo-data tirax-screens; do
  in_root "cd /tmp && $program --help" | head -n 1 | grep -q "^usage: $program" ||
    fail "$program --help from PATH"
  in_root "cd /tmp && $program --version" >/dev/null || fail "$program --version from PATH"
done
echo "fresh: all ten programs answer --help and --version from PATH"
[ -f "$root/usr/share/doc/tirax-companion/copyright" ] || fail "no copyright file"
step "every program's --help and --version from PATH"
# minbase has no man; the pages must be where man-db, once installed, finds them.
page=$(in_root "ls /usr/share/man/man1/trajconv.1*") || fail "no manual page for trajconv"
in_root "command -v man" >/dev/null ||
  in_root "apt-get install -y -qq --no-install-recommends man-db" >/dev/null 2>&1 ||
  fail "apt-get install man-db"
found=$(in_root "man -w trajconv") || fail "man -w trajconv"
[ "$found" = "$page" ] || fail "man -w trajconv found $found, not $page"
in_root "man trajconv 2>/dev/null" | grep -q trajconv || fail "man trajconv shows no page"
echo "fresh: man -w trajconv: $found"
step "man-db installed, man -w trajconv"

# TRAJCONV translates the first CGA file of the demo data, DOPEVIEW lists the tables; both
# headless, ending when their keys are used up (exit 3) or on their own (exit 0).
in_root "tirax-demo-data /tmp/demo" >/dev/null || fail "tirax-demo-data"
set +e
in_root "cd /tmp/demo && printf '1<Esc>' >/tmp/tc.keys && DOS_KEYS=/tmp/tc.keys \
  DOS_SCREEN=/tmp/tc.dump DOS_DRIVE_C=/tmp/demo trajconv"
rc=$?
set -e
[ $rc = 0 ] || [ $rc = 3 ] || fail "trajconv exit $rc"
[ -f "$root/tmp/demo/308WIN.ET3" ] && grep -q 'Translation complete' "$root/tmp/tc.dump" ||
  fail "trajconv wrote no 308WIN.ET3"
set +e
in_root "cd /tmp/demo && printf '<Esc>' >/tmp/dv.keys && DOS_KEYS=/tmp/dv.keys \
  DOS_SCREEN=/tmp/dv.dump DOS_DRIVE_C=/tmp/demo dopeview"
rc=$?
set -e
[ $rc = 0 ] || [ $rc = 3 ] || fail "dopeview exit $rc"
grep -q 'TIRAX-generated Range Tables found' "$root/tmp/dv.dump" || fail "dopeview listed no tables"
step "headless trajconv (308WIN.CT1 to 308WIN.ET3) and dopeview on the demo data"

in_root "apt-get remove -y -qq tirax-companion" >/dev/null 2>&1 || fail "apt-get remove"
in_root "command -v trajconv" >/dev/null && fail "trajconv still on PATH after the remove"
! ls "$root"/usr/share/man/man1/trajconv.1* >/dev/null 2>&1 || fail "a manual page is left after the remove"
step "apt-get remove tirax-companion"
echo "fresh: passed in $(( SECONDS - total )) s"
