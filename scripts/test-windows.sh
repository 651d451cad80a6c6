#!/usr/bin/env bash
# The Windows check: installs MinGW-w64 and Wine (scripts/setup.sh windows),
# then hands over to CTest (preset windows: the passes labelled windows of
# cmake/passes/, which says what each does): scene-viewer.exe cross-built
# against a static freeglut 3.8.0, the toolkit core's unit tests under Wine,
# then the viewer under Wine beside the native one (build/, or
# $NATIVE_BUILD), on one private Xvfb, under the same real input
# (tests/windows/wine_check). What it makes stays in build-windows/ (a
# failing check saves its pictures in build-windows/test-artifacts/), each
# pass's log in build-logs/. freeglut's archive comes from
# $FREEGLUT_ARCHIVES (default ../shared/deps): where it is missing, the
# check is skipped, saying why, and fails under CI=true.
# It owns what it starts (scripts/own-processes.sh), and runs after any
# other test command building in the tree (scripts/lock-tree.sh).
set -euo pipefail
# Started from a bare environment (env -i), bash keeps a PATH of its own
# but passes none on, and HOME is unset: CMake finds its own files through
# PATH, and Wine lives under HOME.
export PATH HOME=${HOME:-~}
cd "$(dirname "$0")/.."
source scripts/own-processes.sh
source scripts/lock-tree.sh
source scripts/ctest-preset.sh

scripts/setup.sh windows
own_processes "$@"
lock_tree test-windows.sh
passes windows
verdict test-windows
