#!/usr/bin/env bash
# The viewer as its users build it: configured with BUILD_TESTING=OFF while
# every test-only package is made unfindable (libpng, GoogleTest, and X11's
# XTEST, XRes and XDamage), so that a test-only piece outside its guard stops
# the configure; nothing test-only may be linked or built. Then installed
# into a temporary prefix, which must hold bin/scene-viewer and nothing else,
# and the installed program's headless screenshot must equal the build
# tree's. Uses viewer-headless and png-match from the normal build.
set -euo pipefail
cd "$(dirname "$0")/.."
native=${NATIVE_BUILD:-build}
out=build-install-check
TARGETS="viewer-headless png-match" scripts/build.sh "$native"

# X11's own module, with the test-only components reported missing.
mkdir -p "$out/modules"
cat >"$out/modules/FindX11.cmake" <<'CMAKE'
include(${CMAKE_ROOT}/Modules/FindX11.cmake)
foreach(component XTest Xtst XRes Xdamage)
  set(X11_${component}_FOUND FALSE)
endforeach()
CMAKE
cmake -S . -B "$out/build" -DBUILD_TESTING=OFF -DCMAKE_MODULE_PATH="$PWD/$out/modules" \
  -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON --no-warn-unused-cli >/dev/null
cmake --build "$out/build" -j2 >/dev/null
if grep -rlE 'png|gtest|Xtst|XRes|Xdamage' --include=link.txt "$out/build"; then
  echo "test-install: the build without tests links a test-only library (files above)" >&2
  exit 1
fi
built=$(find "$out/build" -type f -perm -u+x ! -name '*.sh' ! -path '*/CMakeFiles/*' -printf '%P\n')
if [ "$built" != scene-viewer ]; then
  echo "test-install: the build without tests made more than the viewer:" $built >&2
  exit 1
fi

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$out/build" --prefix "$prefix" >/dev/null
installed=$(cd "$prefix" && find . -type f -o -type l | sort)
if [ "$installed" != ./bin/scene-viewer ]; then
  echo "test-install: the install holds more or less than bin/scene-viewer:" $installed >&2
  exit 1
fi
"$native/tools/viewer-headless" "$prefix/bin/scene-viewer" "$out/installed.png" >/dev/null
"$native/tools/viewer-headless" "$out/build/scene-viewer" "$out/build-tree.png" >/dev/null
if ! "$native/tests/install/png-match" "$out/installed.png" "$out/build-tree.png"; then
  echo "test-install: the installed viewer's picture ($out/installed.png) differs from the build tree's ($out/build-tree.png)" >&2
  exit 1
fi
echo "test-install: built without the tests' packages, installed bin/scene-viewer only, same picture"
