#!/usr/bin/env bash
# Builds freeglut from a release archive once per machine and prints the
# folder it is installed in (its prefix), alone on standard output; what it
# does goes to standard error.
#   scripts/freeglut-cache.sh ARCHIVE COMPILER [CMAKE-ARG...]
# COMPILER is the C compiler the build uses (its --version line is part of
# the key); a CMAKE-ARG may name @SOURCE@, the unpacked sources (for
# freeglut's own toolchain file, say). The installs live in
#   ${XDG_CACHE_HOME:-~/.cache}/scene-viewer/freeglut/VERSION-KEY/
# where KEY is made of the archive's sha256, the CMake arguments and the
# compiler's version line: a change to any of them builds anew, beside the
# old one. Clearing the cache is removing that folder. An install appears in
# the cache only once it is whole, so an interrupted build is redone, and
# runs side by side build the same one once.
set -euo pipefail
exec 3>&1 1>&2
archive=$(realpath -- "${1:?usage: scripts/freeglut-cache.sh ARCHIVE COMPILER [CMAKE-ARG...]}")
compiler=${2:?usage: scripts/freeglut-cache.sh ARCHIVE COMPILER [CMAKE-ARG...]}
shift 2

# How this script builds; raise it when that changes in a way the arguments
# do not show.
recipe=1
name=$(basename "$archive" .tar.gz)
sum=$(sha256sum <"$archive")
key=$( {
  echo "recipe $recipe"
  echo "archive ${sum%% *}"
  echo "compiler $("$compiler" --version | head -n 1)"
  printf 'arg %s\n' "$@"
} | sha256sum)
cache=${XDG_CACHE_HOME:-~/.cache}/scene-viewer/freeglut
prefix=$cache/$name-${key:0:16}
mkdir -p "$cache"

# One build of this key at a time; a run that waited finds it done.
exec {lock}>"$prefix.lock"
flock "$lock"
if [ -f "$prefix/.complete" ]; then
  echo "freeglut-cache: $name, built before: $prefix"
  echo "$prefix" >&3
  exit 0
fi

work=$(mktemp -d "$prefix.work.XXXXXX")
trap 'rm -rf "$work"' EXIT
tar -xzf "$archive" -C "$work"
source=$work/$name
args=()
for arg; do args+=("${arg//@SOURCE@/$source}"); done
echo "freeglut-cache: building $name into $prefix"
cmake -S "$source" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER="$compiler" \
  -DCMAKE_INSTALL_PREFIX="$work/install" -DCMAKE_INSTALL_LIBDIR=lib -DFREEGLUT_BUILD_DEMOS=OFF \
  "${args[@]}"
cmake --build "$work/build" -j"$(nproc)"
cmake --install "$work/build"
touch "$work/install/.complete"
rm -rf "$prefix"
mv "$work/install" "$prefix"
echo "$prefix" >&3
