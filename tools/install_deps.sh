#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config ccache clang libclang-rt-14-dev
      libsdl2-dev libopenal-dev libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
      libepoxy-dev libegl-dev libgl1-mesa-dri libegl-mesa0 xvfb xauth openbox xdotool
      libgtest-dev libgmock-dev libbenchmark-dev python3
      libfreetype-dev fonts-dejavu-core
      libgtk-3-dev lld)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
