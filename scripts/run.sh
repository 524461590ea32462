#!/usr/bin/env bash
# Sets up, builds what the demo needs (the three programs, the DOS prompt and the demo disk, no
# tests), makes the demo installation disk and opens the DOS prompt on it in this terminal with the
# installer started (INSTALL): after it the prompt is where the installer left off, and EXIT
# returns here. The disk's directory becomes drive A: (the working directory is mapped to the
# first free letter); C: is ~/dos/c unless DOS_DRIVE_C says otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=${JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" --target demo-disk doscmd
cd build/demo-disk
exec ../doscmd /K INSTALL "$@"
