#!/usr/bin/env bash
# Builds the game with its sample data and starts it. With a display and no arguments that is the
# launcher (choose the build, device and sound, then OK starts the game; the game comes back to it from
# the menu). Without a display, with KV_HEADLESS=1, or with arguments (switches for the game) the
# software build starts directly, so a headless machine plays as before.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install_deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Only what playing needs (the four programs and the data); the test command builds the rest. One job
# a core, but no more than the memory holds (about 1 GiB a compiler).
jobs=$(nproc)
mem_gib=$(awk '/MemAvailable/ {print int($2 / 1048576)}' /proc/meminfo)
[ "$mem_gib" -ge 1 ] && [ "$mem_gib" -lt "$jobs" ] && jobs=$mem_gib
cmake --build build -j "$jobs" --target kv_soft kv_dx5 kv_glide korvane sample_data
if [ $# -eq 0 ] && [ "${KV_HEADLESS:-0}" != "1" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  exec build/korvane
fi
cd build/DATA
exec ./kv_soft "$@"
