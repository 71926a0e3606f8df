#!/usr/bin/env bash
# Builds the game with its sample data and starts the software build (a window; headless without a display).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install_deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
cd build/DATA
exec ./kv_soft "$@"
