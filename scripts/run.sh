#!/usr/bin/env bash
# Builds the viewer and runs it. Without a usable display it says so, runs the
# viewer on a private Xvfb instead, saves a screenshot and tells where.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
TARGETS="scene-viewer viewer-headless" scripts/build.sh build

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec build/scene-viewer "$@"
fi

shot=${SCREENSHOT:-$PWD/scene-viewer.png}
echo "run: no usable display (DISPLAY='${DISPLAY:-}'), so the viewer runs on a private Xvfb instead."
build/tools/viewer-headless build/scene-viewer "$shot"
