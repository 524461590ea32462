#!/usr/bin/env bash
# Installs from Debian's archive whatever this machine lacks: for building and running the
# programs, and with --tests also what the tests need (clang for the fuzzers, clang-tidy for the
# size check of functions, tmux for the
# terminal tests, chromium for the screen renderer's browser test, dosbox as the witness the
# interpreter is compared with, debhelper, dpkg-dev, lintian, autopkgtest and diffoscope for the
# Debian package, its tests and its reproducibility check).
# Set-up assumes Debian (apt-get); it uses sudo when not run as root.
set -euo pipefail
packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev libncurses-dev
  scdoc python3)
if [ "${1:-}" = "--tests" ]; then
  packages+=(clang clang-tidy libclang-rt-14-dev tmux ncompress gzip chromium dosbox dpkg-dev
    debhelper lintian autopkgtest diffoscope-minimal tzdata)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq || true
  # Without recommends: chromium would bring a desktop's worth of them.
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
