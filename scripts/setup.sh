#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing the viewer
# need, and any further ones named as arguments, when any of them is missing;
# does nothing otherwise.
set -euo pipefail

packages=(
  cmake make g++ pkg-config
  freeglut3-dev libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri libglm-dev
  libgtest-dev
  xvfb x11-utils libx11-dev libxtst-dev libxres-dev libxdamage-dev libpng-dev binutils
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
