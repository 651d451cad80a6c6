#!/usr/bin/env bash
# The compiler launcher of the build folders that the project's scripts
# configure (cmake/passes/, scripts/run.sh, test-install.sh, through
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
# ccache runs in its direct mode, which writes the compiler's dependency file
# with the paths made relative to the folder the compile runs in, as the
# compile's own arguments are: in its depend mode it gave back the file as
# another folder's compile wrote it, naming that folder's sources, so that
# make took the object as out of date for ever. This script's own text is
# hashed too, so that no object cached in that mode is taken.
if ! command -v ccache >/dev/null; then exec "$@"; fi
export CCACHE_DIR=${XDG_CACHE_HOME:-${HOME:-~}/.cache}/scene-viewer/ccache
export CCACHE_MAXSIZE=2G
CCACHE_BASEDIR=$(cd "$(dirname "$0")/.." && pwd -P)
export CCACHE_BASEDIR CCACHE_NOHASHDIR=1 CCACHE_EXTRAFILES=$CCACHE_BASEDIR/scripts/ccache.sh
exec ccache "$@"
