#!/usr/bin/env bash
# The compiler launcher of the build folders that the project's scripts
# configure (scripts/build.sh, test-freeglut.sh, test-install.sh, through
# CMake's CMAKE_C_COMPILER_LAUNCHER and CMAKE_CXX_COMPILER_LAUNCHER): runs
# the compile given through Debian's ccache, so that what was compiled once,
# in any build folder of any clone, with the same compiler, flags and
# headers, is not compiled again. A plain `cmake -S . -B build` uses no
# launcher; where ccache is not installed, the compile runs as it is.
#   scripts/ccache.sh COMPILER ARG...
# The cache is ${XDG_CACHE_HOME:-~/.cache}/scene-viewer/ccache/, kept to at
# most 2 GB (ccache drops the oldest objects beyond that); clearing it is
# removing that folder. Paths under the root of the tree this script is in
# are hashed relative to the folder the compile runs in, and that folder's
# own path is not hashed, so that the same sources built in two build
# folders, or in two clones, share their objects (the debug information of
# an object taken from the cache names the folder it was first compiled in).
# A compile not in the cache yet is not preprocessed a second time for
# ccache: the headers it read are taken from the compiler's own dependency
# file (ccache's depend mode; the builds' compiles all write one).
if ! command -v ccache >/dev/null; then exec "$@"; fi
export CCACHE_DIR=${XDG_CACHE_HOME:-${HOME:-~}/.cache}/scene-viewer/ccache
export CCACHE_MAXSIZE=2G
CCACHE_BASEDIR=$(cd "$(dirname "$0")/.." && pwd -P)
export CCACHE_BASEDIR CCACHE_NOHASHDIR=1 CCACHE_DEPEND=1
exec ccache "$@"
