#!/usr/bin/env bash
# The Windows artifacts as a user takes them, each in a fresh Wine prefix of
# its own (made for this run, Wine managing its windows itself as the
# Windows check has it, docs/windows.md):
#   installer  scene-viewer-VERSION-win64-setup.exe run silently (/S) must
#              install scene-viewer.exe, the README, the licence and the
#              uninstaller into Program Files\Scene Viewer, the Start-menu
#              shortcut and the uninstall entry (name, version, publisher,
#              read from the registry); the installed program must carry the
#              version (a probe reading its version information, as
#              Explorer does) and pass the Windows check's comparison with
#              the native viewer (wine_check); the uninstaller, run silently,
#              must leave no file, no shortcut and no entry.
#   zip        scene-viewer-VERSION-win64.zip unpacked into an empty folder
#              must hold scene-viewer.exe, README.txt and LICENSE.txt and no
#              DLL, and its program the version and wine_check's pass.
#   tests/package/windows.sh installer|zip DIST VERSION WINE-CHECK ARTIFACTS
# WINE-CHECK is the build's tests/windows/wine_check, which runs the
# program beside the native viewer it was built with. The prefix and every
# file made live in a temporary folder, removed when the test ends, its
# Wine server ended (wineserver -k, this prefix's alone). A check that
# cannot run is skipped (status 77), or fails under CI=true.
set -euo pipefail
export PATH HOME=${HOME:-~}
cd "$(dirname "$0")/../.."
root=$PWD

say() { echo "windows-package: $*"; }
fail() { echo "windows-package: FAILED: $*" >&2; exit 1; }
skip() {
  [ "${CI:-}" != true ] || fail "cannot run under CI: $*"
  echo "windows-package: SKIPPED: $*"
  exit 77
}

[ $# -eq 5 ] || { echo "usage: tests/package/windows.sh installer|zip DIST VERSION WINE-CHECK ARTIFACTS" >&2; exit 2; }
mode=$1 dist=$(realpath -m -- "$2") version=$3 wine_check=$(realpath -- "$4") artifacts=$(realpath -m -- "$5")
name=scene-viewer-$version-win64
for tool in wine wineserver x86_64-w64-mingw32-gcc x86_64-w64-mingw32-g++; do
  command -v $tool >/dev/null || skip "$tool is not installed (scripts/setup.sh windows installs it)"
done
case $mode in
  installer) artifact=$dist/$name-setup.exe ;;
  zip) artifact=$dist/$name.zip; command -v unzip >/dev/null || skip "unzip is not installed" ;;
  *) fail "no mode $mode" ;;
esac
[ -f "$artifact" ] || skip "no $artifact: the test package_windows, which makes it, made none (skipped?)"

# A prefix that a killed run left: its Wine server ended, for that prefix
# alone.
end_wine() { WINEPREFIX=$1/prefix wineserver -k 2>/dev/null; }
# shellcheck source=tests/package/temp-folder.sh
source tests/package/temp-folder.sh
temp_folder scene-viewer-wine end_wine
tmp=$temp
# winemenubuilder off: Wine would copy the installer's shortcut into this
# machine's own menus, under $HOME.
export WINEPREFIX=$tmp/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" WINEARCH=win64
cleanup() {
  local status=$?
  trap '' INT TERM HUP
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$tmp"
  exit $status
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
mkdir -p "$artifacts"

# The check's own small Windows programs.
x86_64-w64-mingw32-gcc -municode -O2 -Wall -Wextra -Werror -static -o "$tmp/version_probe.exe" \
  tests/package/version_probe.c -lversion -lshell32
x86_64-w64-mingw32-g++ -O2 -Wall -Wextra -Werror -static -o "$tmp/wine_window.exe" tests/windows/wine_window.cpp

say "a fresh Wine prefix"
env -u DISPLAY wineboot -i
env -u DISPLAY wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
env -u DISPLAY wine reg add 'HKCU\Control Panel\Desktop' /v DragFullWindows /d 1 /f >/dev/null
wineserver -w

# The version information of the program at the Unix path given must say
# the project's version, and it must carry an icon.
expect_version() {
  local said
  said=$(env -u DISPLAY wine "$tmp/version_probe.exe" "$(winepath -w "$1")" | tr -d '\r') ||
    fail "no version information in $1: $said"
  # Its Wine server, started without a display, must be gone before a
  # program starts on one (as in scripts/test-windows.sh).
  wineserver -w
  say "  $said"
  [[ $said == *"fixed FileVersion $version.0, ProductVersion \"$version\", FileVersion \"$version\""* ]] ||
    fail "$1 does not say version $version"
  [[ $said =~ icons\ [1-9] ]] || fail "$1 carries no icon"
}

# wine_check's comparison of the program at the Unix path given with the
# native viewer.
expect_windows_check() {
  say "  the Windows check on $1"
  # It ends with this test, even by SIGKILL, and what it started with it.
  (cd "$artifacts" && WINE_VIEWER_EXE="$1" WINE_WINDOW_EXE="$tmp/wine_window.exe" WINE="$(command -v wine)" \
     setpriv --pdeathsig KILL "$wine_check" --gtest_brief=1) || fail "the Windows check failed on $1 (pictures in $artifacts)"
  wineserver -k 2>/dev/null || true
  wineserver -w
}

drive_c=$WINEPREFIX/drive_c
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\scene-viewer'
if [ $mode = installer ]; then
  expect_version "$artifact"
  say "$name-setup.exe /S"
  env -u DISPLAY wine "$artifact" /S
  wineserver -w
  dir="$drive_c/Program Files/Scene Viewer"
  link="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Scene Viewer.lnk"
  installed=$(cd "$dir" && find . | sort | tr '\n' ' ')
  say "  installed: $installed"
  [ "$installed" = ". ./LICENSE.txt ./README.txt ./scene-viewer.exe ./uninstall.exe " ] ||
    fail "Program Files\\Scene Viewer holds other files than the program, README, licence and uninstaller: $installed"
  [ -f "$link" ] || fail "no Start-menu shortcut ($link)"
  { strings -a "$link"; strings -a -el "$link"; } | grep -Fx 'C:\Program Files\Scene Viewer\scene-viewer.exe' >/dev/null ||
    fail "the shortcut does not start C:\\Program Files\\Scene Viewer\\scene-viewer.exe"
  entry=$(env -u DISPLAY wine reg query "$key" | tr -d '\r')
  say "  the uninstall entry: $(echo "$entry" | grep REG_ | sed 's/^ *//' | tr '\n' ';')"
  for value in "DisplayName REG_SZ Scene Viewer" "DisplayVersion REG_SZ $version" \
               "Publisher REG_SZ The scene-viewer developers" "UninstallString REG_SZ"; do
    echo "$entry" | sed 's/^ *//; s/ \{2,\}/ /g; s/\t/ /g' | grep -q "^$value" || fail "the uninstall entry has no '$value'"
  done
  expect_version "$dir/scene-viewer.exe"
  # wine_check knows the window by its title, the program's path as Windows
  # gives it, which it makes from the Unix path as on drive Z:; a program on
  # drive C: it runs through a link from outside the prefix.
  ln -s "$dir" "$tmp/installed"
  expect_windows_check "$tmp/installed/scene-viewer.exe"
  say "uninstall.exe /S"
  env -u DISPLAY wine "$dir/uninstall.exe" /S
  wineserver -w
  [ ! -e "$dir" ] || fail "the uninstaller left files: $(cd "$dir" && find . | tr '\n' ' ')"
  [ ! -e "$link" ] || fail "the uninstaller left the shortcut"
  if env -u DISPLAY wine reg query "$key" >/dev/null 2>&1; then fail "the uninstaller left the uninstall entry"; fi
  say "  no file, no shortcut, no entry left"
else
  unpacked=$tmp/unpacked
  mkdir "$unpacked"
  unzip -q "$artifact" -d "$unpacked"
  held=$(cd "$unpacked" && find . | sort | tr '\n' ' ')
  say "$name.zip holds: $held"
  [ "$held" = ". ./LICENSE.txt ./README.txt ./scene-viewer.exe " ] ||
    fail "the zip holds other files than the program, README and licence: $held"
  expect_version "$unpacked/scene-viewer.exe"
  expect_windows_check "$unpacked/scene-viewer.exe"
fi
say "passed"
