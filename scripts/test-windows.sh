#!/usr/bin/env bash
# The Windows check: cross-builds scene-viewer.exe with MinGW-w64 against a
# static freeglut and Debian's GLM headers, runs the toolkit core's unit tests
# cross-built the same way under Wine, then runs the viewer under Wine beside the
# native viewer on one private Xvfb and holds the two against each other under
# the same real input (build/tests/windows/wine_check), with Wine managing
# its windows itself and a small Windows program of the check's
# (tests/windows/wine_window.cpp) to size the viewer's window and read it as
# Windows sees it. Its steps run side by
# side where they can (scripts/passes.sh), a log each in
# build-windows/logs/. What it makes stays
# in build-windows/ (a failing step saves its pictures in
# build-windows/test-artifacts/), GoogleTest built there once and reused, but
# freeglut, built once per machine (scripts/freeglut-cache.sh). freeglut's
# release archive comes from $FREEGLUT_ARCHIVES (default ../shared/deps),
# checked first by scripts/freeglut-archives.sh: where it is missing, this
# names it and ends at once, with status 0, or 1 under CI=true.
set -euo pipefail
# Started from a bare environment (env -i), bash keeps a PATH of its own
# but passes none on, and HOME is unset: CMake finds its own files through
# PATH, and freeglut's cache and Wine live under HOME.
export PATH HOME=${HOME:-~}
cd "$(dirname "$0")/.."
source scripts/passes.sh

# All in one function, read whole before it runs.
main() {
  root=$PWD
  out=$root/build-windows
  freeglut=freeglut-3.8.0

  local status=0
  scripts/freeglut-archives.sh "the Windows check" "${freeglut#freeglut-}" || status=$?
  if [ $status -eq 2 ]; then
    echo "test-windows: skipped: the Windows check needs the archive named above"
    exit 0
  fi
  [ $status -eq 0 ] || { echo "test-windows: FAILED: the archive check above" >&2; exit 1; }
  deps=$(realpath -- "${FREEGLUT_ARCHIVES:-../shared/deps}")

  # MinGW-w64 and Wine besides the native packages; GoogleTest's sources for
  # the cross-built core tests.
  scripts/setup.sh windows
  mkdir -p "$out"

  # GLM is header-only: Debian's headers and CMake package, staged under a
  # prefix of their own so the cross builds see GLM and nothing else of /usr.
  glm_prefix=$out/glm
  if [ ! -f "$glm_prefix/share/cmake/glm/glmConfig.cmake" ]; then
    mkdir -p "$glm_prefix/include" "$glm_prefix/share/cmake"
    ln -sfn /usr/include/glm "$glm_prefix/include/glm"
    cp -r /usr/share/cmake/glm "$glm_prefix/share/cmake/"
  fi
  exe="$out/viewer build/scene-viewer.exe"
  native=$(realpath -m -- "${NATIVE_BUILD:-build}")
  export WINEPREFIX=$out/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
  # The toolkit core's tests need the posix thread model of MinGW-w64's
  # compiler.
  cross_posix=(-DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER=x86_64-w64-mingw32-gcc-posix
               -DCMAKE_CXX_COMPILER=x86_64-w64-mingw32-g++-posix -DCMAKE_BUILD_TYPE=Release)

  passes_init "$out/logs"
  pass exe build "" cross_viewer
  pass helper build "" cross_helper
  pass googletest build "" cross_googletest
  pass wine-prefix light "" wine_prefix
  pass native build "" native_programs
  pass core-tests build "googletest wine-prefix" core_tests
  pass wine-check light "exe helper native core-tests" wine_check
  set +e
  run_passes
  status=$?
  set -e
  if [ $status -ne 0 ]; then
    echo "test-windows: FAILED: the steps named above" >&2
    exit 1
  fi
  echo "test-windows: passed"
}

# The viewer, cross-built as the release is (scripts/cross-viewer.sh), in a
# folder whose name holds a space; it must need only Windows' own DLLs.
cross_viewer() {
  scripts/cross-viewer.sh "$out/viewer build"
  local dlls dll
  dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | sort -u)
  echo "test-windows: scene-viewer.exe imports" $dlls
  for dll in $dlls; do
    case "${dll,,}" in
      kernel32.dll | user32.dll | gdi32.dll | opengl32.dll | glu32.dll | winmm.dll | msvcrt.dll | advapi32.dll | shell32.dll) ;;
      api-ms-win-crt-*) ;;
      *) echo "test-windows: scene-viewer.exe needs $dll, which Windows does not have" >&2; return 1 ;;
    esac
  done
}

# The check's own small Windows program (tests/windows/wine_window.cpp),
# which looks at and sizes the viewer's window as Windows sees it.
cross_helper() {
  x86_64-w64-mingw32-g++ -O2 -Wall -Wextra -Werror -static -o "$out/wine_window.exe" \
    tests/windows/wine_window.cpp
}

# GoogleTest from Debian's sources, cross-built once.
cross_googletest() {
  gtest_prefix=$out/googletest
  [ ! -f "$gtest_prefix/lib/cmake/GTest/GTestConfig.cmake" ] || return 0
  cmake -S /usr/src/googletest -B "$out/googletest-build" "${cross_posix[@]}" \
    -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -DCMAKE_INSTALL_PREFIX="$gtest_prefix"
  cmake --build "$out/googletest-build" -j"$cores"
  cmake --install "$out/googletest-build"
}

# A Wine prefix of its own, made once; no display needed for that. Wine
# manages its windows itself there, as Windows does: it draws their frames
# and runs Windows' own modal loop while one is moved or sized, with the
# window's contents shown at each step.
wine_prefix() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "test-windows: making a Wine prefix in $WINEPREFIX"
    env -u DISPLAY wineboot -i
  fi
  env -u DISPLAY wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
  env -u DISPLAY wine reg add 'HKCU\Control Panel\Desktop' /v DragFullWindows /d 1 /f >/dev/null
  wineserver -w
}

# The native viewer and the check program, from the normal build.
native_programs() {
  TARGETS="scene-viewer wine_check" scripts/build.sh "$native"
}

# The toolkit core's unit tests, cross-built and run under Wine.
core_tests() {
  cmake -S tests/windows/core_tests -B "$out/core-tests" "${cross_posix[@]}" --no-warn-unused-cli \
    -DGTest_DIR="$out/googletest/lib/cmake/GTest" -Dglm_DIR="$glm_prefix/share/cmake/glm" \
    -DCMAKE_EXE_LINKER_FLAGS=-static
  cmake --build "$out/core-tests" -j"$cores"
  echo "test-windows: the toolkit core's unit tests under Wine"
  env -u DISPLAY wine "$out/core-tests/glui_core_test.exe" --gtest_brief=1
  # Its Wine server, started without a display, must be gone before the
  # viewer starts on one: a viewer started while it lingered took its drags
  # wrongly.
  wineserver -w
}

wine_check() {
  echo "test-windows: running scene-viewer.exe under Wine beside $native/scene-viewer"
  local status=0
  rm -rf "$out/test-artifacts"
  (cd "$out" && WINE_VIEWER_EXE="$exe" WINE_WINDOW_EXE="$out/wine_window.exe" WINE="$(command -v wine)" "$native/tests/windows/wine_check") ||
    status=$?
  wineserver -k 2>/dev/null || true
  return $status
}

main "$@"
