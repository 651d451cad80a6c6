#!/usr/bin/env bash
# The freeglut versions users build against, beside Debian's own 3.4.0:
# builds freeglut 3.0.0, 3.2.2, 3.6.0 and 3.8.0 from their release archives,
# and 3.8.0 once more without XInput 2, each once as a shared library; then
# builds the project with its tests against each, checks that the build took
# that freeglut's library and header and not Debian's, and runs the end-to-end
# tests of the panel, its keys, its window's events, the window system's
# odd cases and ball drags ended while the viewer is stopped, and the test of
# a panel that opens without a reshape (which rests on GLUT running a 0-ms
# timer before the first display), against it.
# The archives come from $FREEGLUT_ARCHIVES (default
# ../shared/deps) and are checked first, against scripts/freeglut.sha256
# (scripts/freeglut-archives.sh): where some are missing, it names them and
# ends at once, with status 0, or 1 under CI=true. Everything stays in
# build-freeglut/: per variant the freeglut install (reused by later runs),
# the project's build folder and a log, VARIANT.log. Prints one line per
# variant at the end, and fails if any variant did, after running them all.
set -euo pipefail
cd "$(dirname "$0")/.."

# All in one function, read whole before it runs: the run takes a while, and
# the file may be edited meanwhile.
main() {
  root=$(pwd -P)
  out=$root/build-freeglut
  tests='^(panel|lock_keys|panel_window|window_system|panel_opens|stalled_viewer)$'

  # Variant name, freeglut version, freeglut's extra configure options.
  variants=(
    "3.0.0        3.0.0  -DCMAKE_C_FLAGS=-fcommon"
    "3.2.2        3.2.2"
    "3.6.0        3.6.0"
    "3.8.0        3.8.0"
    "3.8.0-noxi2  3.8.0  -DHAVE_X11_EXTENSIONS_XINPUT2_H=0"
  )
  versions=() status=0
  for line in "${variants[@]}"; do
    read -ra variant <<<"$line"
    versions+=("${variant[1]}")
  done
  scripts/freeglut-archives.sh "the freeglut matrix" "${versions[@]}" || status=$?
  if [ $status -eq 2 ]; then
    echo "test-freeglut: skipped: the freeglut matrix needs the archives named above"
    exit 0
  fi
  [ $status -eq 0 ] || { echo "test-freeglut: FAILED: the archive check above" >&2; exit 1; }
  deps=$(realpath -- "${FREEGLUT_ARCHIVES:-../shared/deps}")

  # freeglut's build needs X11's XInput headers (3.2 stops without them).
  scripts/setup.sh tests libxi-dev
  mkdir -p "$out"

  exec 3>&1
  failed=0
  summary=()
  for line in "${variants[@]}"; do
    read -ra variant <<<"$line"
    name=${variant[0]}
    dir=$out/$name
    mkdir -p "$dir"
    rm -f "$dir/times"
    # In the background so that errexit holds inside; its status comes
    # through wait.
    status=0
    run_variant "${variant[@]}" >"$out/$name.log" 2>&1 &
    wait $! || status=$?
    summary+=("$(result_line "$name" $status)")
    [ $status -eq 0 ] || failed=1
  done

  echo
  echo "test-freeglut: results (seconds: freeglut build, project build, tests; logs in $out/)"
  printf '  %s\n' "${summary[@]}"
  exit $failed
}

say() { echo "test-freeglut: $name: $*" >&3; echo "=== $*"; }
fail() { say "FAILED: $*"; exit 1; }
phase_done() { echo "$1 $((SECONDS - $2))" >>"$dir/times"; }

# Builds (once) and checks freeglut, builds the project against it and runs
# the tests: name, version, then freeglut's extra configure options.
run_variant() {
  local name=$1 version=$2
  shift 2
  local tarball=$deps/freeglut-$version.tar.gz
  local prefix=$dir/freeglut
  local build=$dir/viewer
  local start=$SECONDS

  # freeglut, installed once into the variant's prefix (its archive was
  # checked at the start).
  local needed=(lib/libglut.so include/GL/freeglut.h) installed=yes file
  [ "$version" = 3.0.0 ] || needed+=(lib/cmake/FreeGLUT/FreeGLUTConfig.cmake)
  for file in "${needed[@]}"; do [ -f "$prefix/$file" ] || installed=no; done
  if [ $installed = yes ]; then
    say "freeglut $version already installed in $prefix"
  else
    say "building freeglut $version${*:+ with $*}"
    rm -rf "$dir/freeglut-$version" "$dir/freeglut-build" "$prefix"
    tar -xzf "$tarball" -C "$dir"
    cmake -S "$dir/freeglut-$version" -B "$dir/freeglut-build" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
      -DFREEGLUT_BUILD_SHARED_LIBS=ON -DFREEGLUT_BUILD_STATIC_LIBS=OFF -DFREEGLUT_BUILD_DEMOS=OFF "$@"
    # Where XInput 2 is wanted, freeglut must have found it, and not otherwise.
    local xi2=off want=on
    grep -q '^#define HAVE_X11_EXTENSIONS_XINPUT2_H' "$dir/freeglut-build/config.h" && xi2=on
    [[ $name != *-noxi2 ]] || want=off
    [ $xi2 = $want ] || fail "freeglut's configure left XInput 2 $xi2"
    cmake --build "$dir/freeglut-build" -j2
    cmake --install "$dir/freeglut-build"
  fi
  phase_done freeglut $start

  # The project against it, the tests' targets only (they bring the viewer).
  start=$SECONDS
  local find_glut=(-DFreeGLUT_DIR="$prefix/lib/cmake/FreeGLUT")
  local expected="freeglut $version (FreeGLUT::freeglut from $prefix/lib/cmake/FreeGLUT), <GL/freeglut.h>"
  if [ "$version" = 3.0.0 ]; then
    # No CMake package: FindGLUT, with Debian's package out of its way.
    find_glut=(-DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_DISABLE_FIND_PACKAGE_FreeGLUT=ON)
    expected="freeglut ($prefix/lib/libglut.so), <GL/freeglut.h>"
  fi
  say "configuring and building the project"
  cmake --fresh -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIEWER_REQUIRE_TESTS=ON \
    "${find_glut[@]}" | tee "$dir/configure.log"
  local glut
  glut=$(sed -n 's/^-- GLUT: //p' "$dir/configure.log")
  [ "$glut" = "$expected" ] || fail "the configure took another GLUT: '$glut', not '$expected'"
  cmake --build "$build" -j2 --target panel_test lock_keys_test panel_window_test window_system_test \
    panel_opens_test panel_program no_glx_display stalled_viewer_test
  check_build "$prefix" "$build"
  phase_done build $start

  start=$SECONDS
  say "running the tests"
  local status=0
  (cd "$build" && ctest -R "$tests" -j2 --output-on-failure --timeout 300) || status=$?
  phase_done tests $start
  [ $status -eq 0 ] || fail "tests failed"
  say "passed"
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

# One line of the summary, from the variant's times and log.
result_line() {
  local name=$1 status=$2 f=- b=- t=- what=passed
  local log=$out/$name.log
  if [ -f "$out/$name/times" ]; then
    while read -r phase secs; do
      case $phase in freeglut) f=${secs}s ;; build) b=${secs}s ;; tests) t=${secs}s ;; esac
    done <"$out/$name/times"
  fi
  if [ "$status" -ne 0 ]; then
    what=FAILED
    if [ "$t" != - ]; then
      what+=" ($(sed -n '/tests FAILED:/,$ s/^[[:space:]]*[0-9]* - \([a-z_]*\) .*/\1/p' "$log" | paste -sd ' '))"
    elif [ "$b" = - ] && [ "$f" != - ]; then
      what+=" (project build or checks)"
    else
      what+=" (freeglut build)"
    fi
  fi
  printf '%-12s %-32s freeglut %5s  build %5s  tests %5s' "$name" "$what" "$f" "$b" "$t"
}

main "$@"
