#!/usr/bin/env bash
# Builds the viewer and runs it with the arguments given (the viewer passes
# its command line to GLUT). It opens on the display named by a `-display
# NAME` among the arguments, else on $DISPLAY. With neither usable it says
# so and runs the viewer, with the same arguments, on a private Xvfb
# instead, saves a screenshot of its window and tells where: $SCREENSHOT, or
# scene-viewer.png, taken relative to the folder the command was run from.
# Only the viewer is built, and for a screenshot the tool that takes it, in
# build/ as it stands: a build/ that scripts/test.sh configured keeps its
# settings, so neither reconfigures the other's.
set -euo pipefail
# Started from a bare environment (env -i), bash keeps a PATH of its own
# but passes none on, and HOME is unset: CMake finds its own files through
# PATH, and freeglut's cache and Wine live under HOME.
export PATH HOME=${HOME:-~}
here=$PWD
cd "$(dirname "$0")/.."
scripts/setup.sh viewer

display=${DISPLAY:-}
named=""
args=("$@")
for ((i = 0; i + 1 < ${#args[@]}; i++)); do
  if [ "${args[i]}" = -display ]; then display=${args[i + 1]} named=yes; fi
done

if [ -n "$display" ] && xdpyinfo -display "$display" >/dev/null 2>&1; then
  TARGETS=scene-viewer scripts/build.sh build
  exec build/scene-viewer "$@"
fi
if [ -n "$named" ]; then
  echo "run: cannot open the display '$display' named by -display" >&2
  exit 1
fi

echo "run: no usable display (DISPLAY='${DISPLAY:-}'), so the viewer runs on a private Xvfb instead."
scripts/setup.sh headless
TARGETS="scene-viewer viewer-headless" scripts/build.sh build
shot=${SCREENSHOT:-scene-viewer.png}
case $shot in
  /*) ;;
  *) shot=$here/$shot ;;
esac
build/tools/viewer-headless build/scene-viewer "$shot" -- "$@"
