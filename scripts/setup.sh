#!/usr/bin/env bash
# Installs the Debian packages that one use of the project needs, and any
# further ones named after it, when any of them is missing; does nothing
# otherwise.
#   scripts/setup.sh [viewer|headless|tests|windows|none] [PACKAGE...]
#   scripts/setup.sh --list [USE] [PACKAGE...]   prints them, a line each
# viewer: building and running the viewer; headless: that, plus running it on
# a private Xvfb and saving a screenshot; tests (the default): everything the
# tests and the benchmark need, Clang for the test command's Clang build,
# XInput 2's headers for the freeglut matrix and ccache for the test
# command's builds (scripts/ccache.sh) among them; windows: that,
# plus MinGW-w64, Wine and GoogleTest's sources for the Windows check; none:
# only the packages named. No script of the project needs git.
set -euo pipefail

list=""
if [ "${1:-}" = --list ]; then list=yes; shift; fi
use=tests
case ${1:-} in
  viewer | headless | tests | windows | none) use=$1; shift ;;
esac

# Each use's packages, then those of the uses it takes in.
packages=()
case $use in
  windows) packages+=(g++-mingw-w64-x86-64 wine64 wine googletest) ;&
  tests) packages+=(libgtest-dev binutils clang libxi-dev ccache) ;&
  headless) packages+=(xvfb libx11-dev libxtst-dev libxres-dev libxdamage-dev libpng-dev) ;&
  viewer) packages+=(cmake make g++ pkg-config libglut-dev libgl1-mesa-dev libglu1-mesa-dev
                     libgl1-mesa-dri libglm-dev x11-utils) ;;
esac
packages+=("$@")

if [ -n "$list" ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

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
