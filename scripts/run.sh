#!/usr/bin/env bash
# Builds the viewer and runs it with the arguments given (the viewer passes
# its command line to GLUT). Without a usable display it says so and runs the
# viewer, with the same arguments, on a private Xvfb instead, saves a
# screenshot of its window and tells where: $SCREENSHOT, or scene-viewer.png,
# taken relative to the folder the command was run from.
set -euo pipefail
here=$PWD
cd "$(dirname "$0")/.."
scripts/setup.sh
TARGETS="scene-viewer viewer-headless" scripts/build.sh build

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec build/scene-viewer "$@"
fi

shot=${SCREENSHOT:-scene-viewer.png}
case $shot in
  /*) ;;
  *) shot=$here/$shot ;;
esac
echo "run: no usable display (DISPLAY='${DISPLAY:-}'), so the viewer runs on a private Xvfb instead."
build/tools/viewer-headless build/scene-viewer "$shot" -- "$@"
