#!/usr/bin/env bash
# Builds the game with its sample data and starts it. With a display and no arguments that is the
# launcher (choose the build, device and sound, then OK starts the game; the game comes back to it from
# the menu). Without a display, with KV_HEADLESS=1, or with arguments (switches for the game) the
# software build starts directly, so a headless machine plays as before.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install_deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
if [ $# -eq 0 ] && [ "${KV_HEADLESS:-0}" != "1" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  exec build/korvane
fi
cd build/DATA
exec ./kv_soft "$@"
