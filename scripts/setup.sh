#!/usr/bin/env bash
# Installs the Debian packages that one use of the project needs, and any
# further ones named after it, when any of them is missing; does nothing
# otherwise.
#   scripts/setup.sh [viewer|headless|tests|windows|release|none] [PACKAGE...]
#   scripts/setup.sh --list [USE] [PACKAGE...]   prints them, a line each
# viewer: building and running the viewer; headless: that, plus running it on
# a private Xvfb and saving a screenshot; tests (the default): everything the
# tests and the benchmark need, Clang for the test command's Clang build,
# XInput 2's headers for the freeglut matrix, a window manager (openbox)
# for the hidden viewer's tests under one, ccache for the test command's
# builds (scripts/ccache.sh), time for its passes' processor seconds,
# debootstrap and mmdebstrap for the Debian check's tests (those labelled
# root), and MinGW-w64 and what the release command and the release's tests
# need (the quick path makes the release's artifacts) among them; windows:
# that, plus Wine and GoogleTest's sources for the Windows check and the
# release's tests under Wine; release: the viewer's packages, MinGW-w64 and
# what the release command (scripts/release.sh) and the release's tests
# (tests/package/) need; none:
# only the packages named. No script of the project needs git.
set -euo pipefail

list=""
if [ "${1:-}" = --list ]; then list=yes; shift; fi
use=tests
case ${1:-} in
  viewer | headless | tests | windows | release | none) use=$1; shift ;;
esac

# The release command's tools (makensis, zip, dpkg-shlibdeps and file for
# CPack's Debian package, objcopy) and its tests' (lintian,
# desktop-file-validate, man, mmdebstrap for fresh roots, faketime for a
# second clock, diffoscope, unzip, strings).
release=(nsis zip dpkg-dev file xz-utils binutils lintian desktop-file-utils man-db mmdebstrap faketime
         diffoscope-minimal unzip)
# Each use's packages, then those of the uses it takes in.
packages=()
case $use in
  release) packages+=(g++-mingw-w64-x86-64 "${release[@]}") ;;
esac
case $use in
  windows) packages+=(wine64 wine googletest) ;&
  tests) packages+=(libgtest-dev binutils clang libxi-dev ccache time debootstrap mmdebstrap openbox)
         packages+=(g++-mingw-w64-x86-64 "${release[@]}") ;&
  headless) packages+=(xvfb libx11-dev libxtst-dev libxres-dev libxdamage-dev libpng-dev) ;&
  viewer | release) packages+=(cmake make g++ pkg-config libglut-dev libgl1-mesa-dev libglu1-mesa-dev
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
# apt's own lines, cut down to a line of progress for every tenth of the
# packages fetched and set up (one for each where there are fewer than ten),
# and any warning or error whole.
apt_progress() {
  awk '
    / newly installed/ { total = $3; print "setup: " $0; fflush(); next }
    /^(Need to get|After this operation)/ { print "setup: " $0; fflush(); next }
    /^Get:/ { got++; if (tenth(got)) { printf "setup: fetched %d of %d\n", got, total; fflush() } next }
    /^Setting up / { set++; if (tenth(set)) { printf "setup: set up %d of %d (%s)\n", set, total, $3; fflush() } next }
    /^(E|W|Err):/ || /^dpkg: / { print; fflush() }
    function tenth(n) { return total && int(n * 10 / total) > int((n - 1) * 10 / total) }'
}

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}, with what they need (apt-get; the first time on a fresh machine this takes some minutes)"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  # apt's lists are brought up to date only where the install cannot go on
  # without (a fresh machine has none; old ones name files gone from the
  # mirror), so that two calls in a row update them once at most.
  if ! $sudo apt-get install -y -q --no-install-recommends "${missing[@]}" 2>&1 | apt_progress; then
    echo "setup: apt-get update, then the install again"
    $sudo apt-get update -q 2>&1 | apt_progress
    $sudo apt-get install -y -q --no-install-recommends "${missing[@]}" 2>&1 | apt_progress
  fi
  echo "setup: installed"
fi
