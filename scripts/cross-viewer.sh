#!/usr/bin/env bash
# Cross-builds scene-viewer.exe for 64-bit Windows with MinGW-w64, the
# ordinary MinGW way: freeglut 3.8.0 built once per machine as a static
# library with its own MinGW toolchain file (scripts/freeglut-cache.sh) and
# Debian's GLM headers, found by CMake; no tests; linked statically, so that
# it needs only Windows' own DLLs. The Windows check and the release command
# build it this way.
#   scripts/cross-viewer.sh BUILD-DIR [CMAKE-ARG...]
# BUILD-DIR holds the build (BUILD-DIR/scene-viewer.exe) and GLM's staged
# prefix (BUILD-DIR/../glm). freeglut's archive comes from
# $FREEGLUT_ARCHIVES (default ../shared/deps), checked by the caller.
set -euo pipefail
export PATH HOME=${HOME:-~}
build=$(realpath -m -- "${1:?usage: scripts/cross-viewer.sh BUILD-DIR [CMAKE-ARG...]}")
shift
cd "$(dirname "$0")/.."
root=$PWD
deps=$(realpath -- "${FREEGLUT_ARCHIVES:-../shared/deps}")
freeglut=freeglut-3.8.0

# GLM is header-only: Debian's headers and CMake package, staged under a
# prefix of their own so the cross build sees GLM and nothing else of /usr.
glm_prefix=$(dirname "$build")/glm
if [ ! -f "$glm_prefix/share/cmake/glm/glmConfig.cmake" ]; then
  mkdir -p "$glm_prefix/include" "$glm_prefix/share/cmake"
  ln -sfn /usr/include/glm "$glm_prefix/include/glm"
  cp -r /usr/share/cmake/glm "$glm_prefix/share/cmake/"
fi
fg_prefix=$(scripts/freeglut-cache.sh "$deps/$freeglut.tar.gz" x86_64-w64-mingw32-gcc \
              -DCMAKE_TOOLCHAIN_FILE=@SOURCE@/mingw_cross_toolchain.cmake -DGNU_HOST=x86_64-w64-mingw32 \
              -DFREEGLUT_BUILD_SHARED_LIBS=OFF -DFREEGLUT_BUILD_STATIC_LIBS=ON)
cmake -S . -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DFreeGLUT_DIR="$fg_prefix/lib/cmake/FreeGLUT" -Dglm_DIR="$glm_prefix/share/cmake/glm" \
  -DBUILD_TESTING=OFF -DCMAKE_EXE_LINKER_FLAGS="-static -static-libgcc -static-libstdc++" "$@"
cmake --build "$build" -j"$(nproc)" --target scene-viewer
