#!/usr/bin/env bash
# Builds the viewer and runs it with the arguments given (the viewer passes
# its command line to GLUT). It opens on the display named by a `-display
# NAME` among the arguments, else on $DISPLAY. With neither usable it says
# so and runs the viewer, with the same arguments, on a private Xvfb
# instead, saves a screenshot of its window and tells where: $SCREENSHOT, or
# scene-viewer.png, taken relative to the folder the command was run from;
# there it owns what it starts (scripts/own-processes.sh): nothing outlives
# it. Only the viewer is built, and for a screenshot the tool that takes it,
# in build/ as it stands (cmake/passes/build.cmake; a build/ that
# scripts/test.sh configured keeps its settings), after any test command
# building in the tree (scripts/lock-tree.sh).
set -euo pipefail
# Started from a bare environment (env -i), bash keeps a PATH of its own
# but passes none on, and HOME is unset: CMake finds its own files through
# PATH, and the compiler cache lives under HOME.
export PATH HOME=${HOME:-~}
here=$PWD
cd "$(dirname "$0")/.."
source scripts/own-processes.sh
source scripts/lock-tree.sh
scripts/setup.sh viewer

# The targets given, built in build/ while holding the tree's lock.
build() {
  (
    lock_tree run.sh
    cmake -DDIR=build -DSOURCE=. -DKEEP=ON -DTARGETS="$1" -P cmake/passes/build.cmake \
      -DARGS="-DCMAKE_BUILD_TYPE=RelWithDebInfo,-DCMAKE_C_COMPILER_LAUNCHER=$PWD/scripts/ccache.sh,-DCMAKE_CXX_COMPILER_LAUNCHER=$PWD/scripts/ccache.sh"
  )
}

display=${DISPLAY:-}
named=""
args=("$@")
for ((i = 0; i + 1 < ${#args[@]}; i++)); do
  if [ "${args[i]}" = -display ]; then display=${args[i + 1]} named=yes; fi
done

if [ -n "$display" ] && xdpyinfo -display "$display" >/dev/null 2>&1; then
  build scene-viewer
  exec build/scene-viewer "$@"
fi
if [ -n "$named" ]; then
  echo "run: cannot open the display '$display' named by -display" >&2
  exit 1
fi

scripts/setup.sh headless
own_processes "$@"
echo "run: no usable display (DISPLAY='${DISPLAY:-}'), so the viewer runs on a private Xvfb instead."
build scene-viewer,viewer-headless
shot=${SCREENSHOT:-scene-viewer.png}
case $shot in
  /*) ;;
  *) shot=$here/$shot ;;
esac
build/tools/viewer-headless build/scene-viewer "$shot" -- "$@"
