#!/usr/bin/env bash
# Makes the artifacts that the package tests check, with the release
# command (scripts/release.sh --only PART), into OUT, building in WORK:
#   tests/package/artifacts.sh deb|windows OUT WORK
# The tree may hold changes not committed yet (RELEASE_DIRTY=1). Where a
# tool or freeglut's archive is missing, it is named and the test skipped
# (status 77), or failed under CI=true.
set -euo pipefail
export PATH HOME=${HOME:-~}
cd "$(dirname "$0")/../.."
[ $# -eq 3 ] || { echo "usage: tests/package/artifacts.sh deb|windows OUT WORK" >&2; exit 2; }
part=$1 out=$2 work=$3

skip() {
  if [ "${CI:-}" = true ]; then echo "artifacts: FAILED: cannot run under CI: $*" >&2; exit 1; fi
  echo "artifacts: SKIPPED: $*"
  exit 77
}
case $part in
  deb) tools=(cmake dpkg-buildflags dpkg-shlibdeps file gzip objcopy xz) ;;
  windows) tools=(cmake x86_64-w64-mingw32-gcc x86_64-w64-mingw32-g++ x86_64-w64-mingw32-windres makensis zip)
           deps=$(realpath -m -- "${FREEGLUT_ARCHIVES:-../shared/deps}")
           [ -f "$deps/freeglut-3.8.0.tar.gz" ] ||
             skip "freeglut-3.8.0.tar.gz is not in $deps (FREEGLUT_ARCHIVES=FOLDER names its folder)" ;;
  *) echo "artifacts: no part $part" >&2; exit 2 ;;
esac
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/setup.sh release installs it)"
done
# A tree with no git and no SOURCE_DATE_EPOCH file (a copy, as the Debian
# 13 check makes) gives the release command no time to store: the time of
# CMakeLists.txt stands in.
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && [ ! -f SOURCE_DATE_EPOCH ] &&
   ! { command -v git >/dev/null && git rev-parse --show-toplevel >/dev/null 2>&1; }; then
  SOURCE_DATE_EPOCH=$(stat -c %Y CMakeLists.txt)
  export SOURCE_DATE_EPOCH
fi
RELEASE_DIRTY=1 exec scripts/release.sh --only "$part" --out "$out" --work "$work"
