#!/usr/bin/env bash
# The viewer as its users build it, from a copy of the source tree in a
# folder whose name holds a space, into build folders and an install prefix
# whose names hold spaces:
#  1. `cmake -S SRC -B BUILD` with no options while every test-only package
#     is made unfindable (libpng, GoogleTest, and X11's XTEST, XRes and
#     XDamage): the configure must say that the tests are left out and name
#     what is missing, the build must make the viewer alone and link nothing
#     test-only, and the install must hold bin/scene-viewer, its desktop
#     entry, icons, manual page and copyright file, and nothing else. The
#     installed program's headless screenshot must equal the build tree's.
#  2. With the tests' packages there, `-DBUILD_TESTING=OFF` still builds the
#     viewer alone.
#  3. With the tests' packages there and no options, the tests are built,
#     and the tests labelled smoke (a unit test and the viewer's end-to-end
#     test) pass from there.
#   scripts/test-install.sh [build|check]
#   scripts/test-install.sh copy DEST
# `build` copies the tree and makes the three builds, `check` checks them
# and runs what they made (the test command runs the two as passes of their
# own, the checks beside no other display tests); without an argument it
# does both. `copy` copies the tree into DEST/tree, without .git, and fills
# DEST/bin with links to every program on the PATH but git's: the test
# command runs the copy's `build` and `check` with that PATH, as on a
# machine without git.
# Uses viewer-headless and png-match from the normal build, $NATIVE_BUILD
# (default: build): built there if missing, and else not touched (the test
# command's suite may be running from it). Needs no git:
# it runs as well in a tree unpacked from a release archive. Its builds
# compile through ccache (scripts/ccache.sh), given to CMake through the
# environment, so that the commands stay as users type them.
set -euo pipefail
cd "$(dirname "$0")/.."
export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER-$PWD/scripts/ccache.sh}
export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER-$PWD/scripts/ccache.sh}
native=$(realpath -m -- "${NATIVE_BUILD:-build}")
out=$PWD/build-install-check
src="$out/source tree"
plain="$src/build plain"
off="$src/build no tests"
with="$src/build with tests"
prefix="$out/install prefix"

fail() { echo "test-install: $*" >&2; exit 1; }

# Only what the build made, relative to its folder.
executables() { find "$1" -type f -perm -u+x ! -name '*.sh' ! -path '*/CMakeFiles/*' -printf '%P\n' | sort; }

build() {
  if [ ! -x "$native/tools/viewer-headless" ] || [ ! -x "$native/tests/install/png-match" ]; then
    cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$native" -j"$(nproc)" --target viewer-headless png-match
  fi
  rm -rf "$out"
  mkdir -p "$out/modules"
  # The tree as it stands, committed or not, without what .gitignore lists.
  scripts/copy-tree.sh "$src"

  # 1. Without the tests' packages: X11's own module with the test-only
  # components reported missing, and libpng and GoogleTest not to be found.
  cat >"$out/modules/FindX11.cmake" <<'CMAKE'
include(${CMAKE_ROOT}/Modules/FindX11.cmake)
foreach(component XTest Xtst XRes Xdamage)
  set(X11_${component}_FOUND FALSE)
endforeach()
CMAKE
  cmake -S "$src" -B "$plain" -DCMAKE_MODULE_PATH="$out/modules" \
    -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON --no-warn-unused-cli \
    >"$out/configure-plain.log" 2>&1 || { cat "$out/configure-plain.log"; fail "the plain configure failed"; }
  cmake --build "$plain" -j"$(nproc)" >"$out/build-plain.log" 2>&1 ||
    { tail -30 "$out/build-plain.log"; fail "the plain build failed"; }

  # 2. The tests' packages there, the tests turned off.
  cmake -S "$src" -B "$off" -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$off" -j"$(nproc)" >/dev/null

  # 3. The tests' packages there, nothing said: the tests come with the build.
  cmake -S "$src" -B "$with" >"$out/configure-with.log" 2>&1 ||
    { cat "$out/configure-with.log"; fail "the configure with the tests' packages failed"; }
  cmake --build "$with" -j"$(nproc)" --target tests-smoke >/dev/null
}

check() {
  [ -d "$with" ] || fail "nothing built yet: run scripts/test-install.sh build first"
  # 1.
  local left_out needed built installed
  left_out=$(grep 'Tests: not built' "$out/configure-plain.log" || true)
  echo "test-install: the plain configure says: ${left_out#-- }"
  for needed in libXtst libXRes libXdamage libpng GoogleTest 'only the viewer is built'; do
    [[ $left_out == *"$needed"* ]] || fail "the plain configure does not say '$needed' (in $out/configure-plain.log)"
  done
  if grep -rlE 'png|gtest|Xtst|XRes|Xdamage' --include=link.txt "$plain"; then
    fail "the build without the tests' packages links a test-only library (files above)"
  fi
  built=$(executables "$plain")
  [ "$built" = scene-viewer ] || fail "the build without the tests' packages made more than the viewer:" $built
  rm -rf "$prefix"
  cmake --install "$plain" --prefix "$prefix" >/dev/null
  installed=$(cd "$prefix" && find . -type f -o -type l | sort)
  local expected size
  expected=$( {
    echo ./bin/scene-viewer ./share/applications/scene-viewer.desktop ./share/doc/scene-viewer/changelog.gz \
      ./share/doc/scene-viewer/copyright ./share/man/man1/scene-viewer.1.gz
    for size in 16 32 48 64 128 256; do echo "./share/icons/hicolor/${size}x$size/apps/scene-viewer.png"; done
  } | tr ' ' '\n' | sort)
  [ "$installed" = "$expected" ] || fail "the install holds more or less than the program and its desktop entry, icons, manual page and copyright:" $installed
  "$native/tools/viewer-headless" "$prefix/bin/scene-viewer" "$out/installed.png" >/dev/null
  "$native/tools/viewer-headless" "$plain/scene-viewer" "$out/build-tree.png" >/dev/null
  "$native/tests/install/png-match" "$out/installed.png" "$out/build-tree.png" ||
    fail "the installed viewer's picture ($out/installed.png) differs from the build tree's ($out/build-tree.png)"
  # 2.
  built=$(executables "$off")
  [ "$built" = scene-viewer ] || fail "-DBUILD_TESTING=OFF made more than the viewer:" $built
  # 3.
  if grep -q 'Tests: not built' "$out/configure-with.log"; then fail "the tests were left out although their packages are there"; fi
  (cd "$with" && ctest -L smoke -j"$(nproc)" --output-on-failure --timeout 300) >"$out/ctest-with.log" 2>&1 ||
    { cat "$out/ctest-with.log"; fail "tests built in folders with spaces failed"; }

  echo "test-install: in folders with spaces: the plain configure left the tests out and built the viewer alone;" \
    "installed bin/scene-viewer and its desktop entry, icons, manual page and copyright alone, same picture; BUILD_TESTING=OFF built the viewer alone; with the tests' packages the tests built and passed"
}

# The tree in DEST/tree, and DEST/bin: the PATH without git.
copy() {
  local dest=$1 dir file name dirs
  rm -rf "$dest"
  scripts/copy-tree.sh "$dest/tree"
  mkdir -p "$dest/bin"
  IFS=: read -ra dirs <<<"$PATH"
  for dir in "${dirs[@]}"; do
    for file in "$dir"/*; do
      name=${file##*/}
      case $name in git | git-*) continue ;; esac
      if [ -x "$file" ] && [ ! -e "$dest/bin/$name" ]; then ln -s "$file" "$dest/bin/$name"; fi
    done
  done
  if PATH=$dest/bin command -v git >/dev/null; then fail "git is still on the PATH made without it"; fi
}

case ${1:-all} in
  copy) copy "$(realpath -m -- "${2:?usage: scripts/test-install.sh copy DEST}")" ;;
  build) build ;;
  check) check ;;
  all) build; check ;;
  *) echo "usage: scripts/test-install.sh [build|check] | copy DEST" >&2; exit 2 ;;
esac
