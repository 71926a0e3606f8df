#!/usr/bin/env bash
# Builds the game with its sample data and starts the software build (a window; headless without a display).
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
cd build/DATA
exec ./kv_soft "$@"
