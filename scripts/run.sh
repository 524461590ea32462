#!/usr/bin/env bash
# Sets up, builds, makes the demo disk and runs the installer on it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
installer=build/install/engine/tirax-install
if [ ! -x "$installer" ]; then
  echo "run: the installer is not built yet" >&2
  exit 1
fi
exec "$installer" "$@"
