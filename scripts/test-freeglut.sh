#!/usr/bin/env bash
# The freeglut versions users build against, beside Debian's own 3.4.0:
# freeglut 3.0.0, 3.2.2, 3.6.0 and 3.8.0 from their release archives, and
# 3.8.0 once more without XInput 2, each built once per machine as a shared
# library (scripts/freeglut-cache.sh); the programs the end-to-end tests
# drive (the viewer, the toolkit's test program and their helpers: the
# target programs-under-test) built against each, a check that the build
# took that freeglut's library and header and not Debian's, and the tests
# labelled `matrix` run against them. The tests themselves, which call no
# GLUT, are the plain build's ($NATIVE_BUILD, default build/; built first
# where need be), given the variant's programs through the environment
# (programs-under-test.env, which the build writes).
#   scripts/test-freeglut.sh              every variant, side by side
#                                         (scripts/passes.sh), logs in
#                                         build-freeglut/logs/
#   scripts/test-freeglut.sh VARIANT      that one, its output here
#   scripts/test-freeglut.sh --build|--tests VARIANT
#                                         one half of that, for test.sh's
#                                         passes
#   scripts/test-freeglut.sh --list       the variants' names
# The archives come from $FREEGLUT_ARCHIVES (default ../shared/deps) and are
# checked first, against scripts/freeglut.sha256
# (scripts/freeglut-archives.sh): where some are missing, it names them and
# ends at once, with status 0, or 1 under CI=true. The project's build
# folder of a variant is build-freeglut/VARIANT/, its tests' artefacts go to
# build-freeglut/VARIANT/test-artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/passes.sh

# Variant name, freeglut version, freeglut's extra configure options.
variants=(
  "3.0.0        3.0.0  -DCMAKE_C_FLAGS=-fcommon"
  "3.2.2        3.2.2"
  "3.6.0        3.6.0"
  "3.8.0        3.8.0"
  "3.8.0-noxi2  3.8.0  -DHAVE_X11_EXTENSIONS_XINPUT2_H=0"
)

# All in one function, read whole before it runs: the run takes a while, and
# the file may be edited meanwhile.
main() {
  local line variant chosen=() versions=() step=all
  case ${1:-} in
    --list)
      for line in "${variants[@]}"; do read -ra variant <<<"$line"; echo "${variant[0]}"; done
      return
      ;;
    --build | --tests) step=${1#--}; shift ;;
  esac
  for line in "${variants[@]}"; do
    read -ra variant <<<"$line"
    if (($# == 0)) || [[ " $* " == *" ${variant[0]} "* ]]; then
      chosen+=("$line")
      versions+=("${variant[1]}")
    fi
  done
  if ((${#chosen[@]} == 0)) || { [ $step != all ] && ((${#chosen[@]} != 1)); }; then
    echo "test-freeglut: name one variant of: $(main --list | paste -sd ' ')" >&2
    exit 2
  fi

  local status=0
  scripts/freeglut-archives.sh "the freeglut matrix" "${versions[@]}" || status=$?
  if [ $status -eq 2 ]; then
    echo "test-freeglut: skipped: the freeglut matrix needs the archives named above"
    exit 0
  fi
  [ $status -eq 0 ] || { echo "test-freeglut: FAILED: the archive check above" >&2; exit 1; }
  deps=$(realpath -- "${FREEGLUT_ARCHIVES:-../shared/deps}")
  root=$(pwd -P)
  native=$(realpath -m -- "${NATIVE_BUILD:-build}")

  # freeglut's build needs X11's XInput headers (3.2 stops without them).
  scripts/setup.sh tests

  if ((${#chosen[@]} == 1)); then
    read -ra variant <<<"${chosen[0]}"
    [ $step = tests ] || build_variant "${variant[@]}"
    [ $step = build ] || test_variant "${variant[@]}"
    return
  fi
  passes_init "$root/build-freeglut/logs"
  for line in "${chosen[@]}"; do
    read -ra variant <<<"$line"
    pass "${variant[0]}-build" build "" build_variant "${variant[@]}"
    pass "${variant[0]}" tests "${variant[0]}-build" test_variant "${variant[@]}"
  done
  run_passes
}

fail() { echo "test-freeglut: $name: FAILED: $*" >&2; exit 1; }

# freeglut from the cache, and the project built against it and checked:
# name, version, then freeglut's extra configure options.
build_variant() {
  local name=$1 version=$2
  shift 2
  local build=$root/build-freeglut/$name

  local prefix
  prefix=$(scripts/freeglut-cache.sh "$deps/freeglut-$version.tar.gz" "${CC:-cc}" \
             -DFREEGLUT_BUILD_SHARED_LIBS=ON -DFREEGLUT_BUILD_STATIC_LIBS=OFF "$@")
  # Where XInput 2 is wanted, freeglut must have been built with it (it then
  # selects pointer events through XISelectEvents), and not otherwise.
  local xi2=off want=on imports
  imports=$(nm -D --undefined-only "$prefix/lib/libglut.so")
  if grep -qw XISelectEvents <<<"$imports"; then xi2=on; fi
  [[ $name != *-noxi2 ]] || want=off
  [ $xi2 = $want ] || fail "freeglut was built with XInput 2 $xi2"

  local find_glut=(-DFreeGLUT_DIR="$prefix/lib/cmake/FreeGLUT")
  local expected="freeglut $version (FreeGLUT::freeglut from $prefix/lib/cmake/FreeGLUT), <GL/freeglut.h>"
  if [ "$version" = 3.0.0 ]; then
    # No CMake package: FindGLUT, with Debian's package out of its way.
    find_glut=(-DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_DISABLE_FIND_PACKAGE_FreeGLUT=ON)
    expected="freeglut ($prefix/lib/libglut.so), <GL/freeglut.h>"
  fi
  echo "test-freeglut: $name: configuring and building the project"
  # Configured anew each time: the cache of a run against another prefix
  # must not linger. Its compiles go through ccache (scripts/ccache.sh), as
  # the plain build's do, with the same flags: what does not include GLUT's
  # headers (the toolkit's core, the harness) is compiled once for them all.
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
  mkdir -p "$build"
  CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER-$root/scripts/ccache.sh} \
  CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER-$root/scripts/ccache.sh} \
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIEWER_REQUIRE_TESTS=ON \
    "${find_glut[@]}" >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; fail "the configure failed"; }
  local glut
  glut=$(sed -n 's/^-- GLUT: //p' "$build/configure.log")
  [ "$glut" = "$expected" ] || fail "the configure took another GLUT: '$glut', not '$expected'"
  cmake --build "$build" -j"$cores" --target programs-under-test
  check_build "$prefix" "$build"
  # The tests, built where they are not yet.
  if [ -f "$native/CMakeCache.txt" ]; then
    cmake --build "$native" -j"$cores" --target tests-matrix
  else
    TARGETS=tests-matrix scripts/build.sh "$native" -DVIEWER_REQUIRE_TESTS=ON
  fi
}

# The tests labelled matrix against the variant's programs: name.
test_variant() {
  local name=$1
  local build=$root/build-freeglut/$name
  local programs=()
  mapfile -t programs <"$build/programs-under-test.env"
  echo "test-freeglut: $name: running the tests labelled matrix of $native against:"
  printf '  %s\n' "${programs[@]}"
  (cd "$native" && env "${programs[@]}" XHARNESS_ARTIFACTS="$build/test-artifacts" \
     ctest -L matrix -j"$cores" --output-on-failure --timeout 300) || fail "tests failed"
  echo "test-freeglut: $name: passed"
}

# The build must have compiled the prefix's GLUT headers and no others, and
# its programs must load the prefix's libglut.
check_build() {
  local prefix=$1 build=$2
  local headers
  headers=$(grep -rohE --include='*.o.d' '[^ ]*/GL/(freeglut[a-z_]*|glut)\.h' "$build" |
              xargs -r -d '\n' realpath -m | sort -u)
  echo "GLUT headers compiled:"
  echo "$headers"
  grep -qxF "$prefix/include/GL/freeglut.h" <<<"$headers" ||
    fail "no file was compiled with $prefix/include/GL/freeglut.h"
  local other
  other=$(grep -vF "$prefix/include/GL/" <<<"$headers" || true)
  [ -z "$other" ] || fail "files were compiled with GLUT headers from elsewhere: ${other//$'\n'/ }"

  local programs=0 exe resolved
  while IFS= read -r exe; do
    readelf -d "$exe" 2>/dev/null | grep -q 'NEEDED.*\[libglut\.' || continue
    programs=$((programs + 1))
    echo "$exe: $(readelf -d "$exe" | grep -E 'R(UN)?PATH' || echo 'no RUNPATH')"
    resolved=$(ldd "$exe" | grep 'libglut\.')
    echo "$exe: $resolved"
    [[ $resolved == *"=> $prefix/lib/libglut.so"* ]] || fail "$exe loads another libglut: $resolved"
  done < <(find "$build" -type f -perm -u+x ! -path '*/CMakeFiles/*')
  [ -x "$build/scene-viewer" ] || fail "no scene-viewer built"
  readelf -d "$build/scene-viewer" | grep -q 'NEEDED.*\[libglut\.' || fail "scene-viewer does not link libglut"
  echo "programs linking libglut, all to $prefix/lib: $programs"
}

main "$@"
