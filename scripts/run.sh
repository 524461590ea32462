#!/usr/bin/env bash
# Sets up, builds what the demo needs (the three programs and the demo disk, no tests), makes the
# demo installation disk and runs the installer on it in this terminal. The disk's directory
# becomes drive A: (the working directory is mapped to the first free letter); C: is ~/dos/c
# unless DOS_DRIVE_C says otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=${JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" --target demo-disk
cd build/demo-disk
exec ./INSTALL.EXE "$@"
