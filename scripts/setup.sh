#!/usr/bin/env bash
# Installs the Debian packages that one use of the project needs, and any
# further ones named after it, when any of them is missing; does nothing
# otherwise.
#   scripts/setup.sh [viewer|headless|tests] [PACKAGE...]
# viewer: building and running the viewer; headless: that, plus running it on
# a private Xvfb and saving a screenshot; tests (the default): everything the
# tests and the benchmark need, Clang for the test command's second build
# among them. No script of the project needs git.
set -euo pipefail

use=tests
case ${1:-} in
  viewer | headless | tests) use=$1; shift ;;
esac

packages=(cmake make g++ pkg-config
          libglut-dev libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri libglm-dev x11-utils)
[ "$use" = viewer ] || packages+=(xvfb libx11-dev libxtst-dev libxres-dev libxdamage-dev libpng-dev)
[ "$use" != tests ] || packages+=(libgtest-dev binutils clang)
packages+=("$@")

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
