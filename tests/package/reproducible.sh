#!/usr/bin/env bash
# The release command's artifacts are the same bytes in any folder and at
# any time: the source archive made from this tree, unpacked into two
# folders of different names and depths, and the release command run in
# each, the second on a clock four hundred days on (faketime), must give the
# same SHA256SUMS. Where they differ, diffoscope shows where.
#   tests/package/reproducible.sh ARTIFACTS
# The folders are temporary, removed however the test ends. A missing tool
# or freeglut archive is named and the test skipped (status 77), or failed
# under CI=true.
set -euo pipefail
export PATH HOME=${HOME:-~}
cd "$(dirname "$0")/../.."
root=$PWD
artifacts=$(realpath -m -- "${1:?usage: tests/package/reproducible.sh ARTIFACTS}")
say() { echo "reproducible: $*"; }
fail() { echo "reproducible: FAILED: $*" >&2; exit 1; }
skip() {
  [ "${CI:-}" != true ] || fail "cannot run under CI: $*"
  echo "reproducible: SKIPPED: $*"
  exit 77
}
for tool in faketime dpkg-shlibdeps x86_64-w64-mingw32-g++ makensis zip; do
  command -v $tool >/dev/null || skip "$tool is not installed (scripts/setup.sh release installs it)"
done
export FREEGLUT_ARCHIVES
FREEGLUT_ARCHIVES=$(realpath -m -- "${FREEGLUT_ARCHIVES:-../shared/deps}")
[ -f "$FREEGLUT_ARCHIVES/freeglut-3.8.0.tar.gz" ] ||
  skip "freeglut-3.8.0.tar.gz is not in $FREEGLUT_ARCHIVES (FREEGLUT_ARCHIVES=FOLDER names its folder)"

# shellcheck source=tests/package/temp-folder.sh
source tests/package/temp-folder.sh
temp_folder scene-viewer-reproducible
tmp=$temp
ns=""
cleanup() {
  local status=$?
  trap '' INT TERM HUP
  if [ -n "$ns" ]; then
    kill -KILL -- "-$ns" 2>/dev/null
    kill -KILL "$ns" 2>/dev/null
    wait "$ns" 2>/dev/null
  fi
  rm -rf --one-file-system "$tmp"
  exit $status
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
mkdir -p "$artifacts"
rm -f "$artifacts"/*.log "$artifacts"/diffoscope.txt

# A tree with no git and no SOURCE_DATE_EPOCH file (a copy, as the Debian
# 13 check makes) gives the release command no time to store: the time of
# CMakeLists.txt stands in.
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && [ ! -f SOURCE_DATE_EPOCH ] &&
   ! { command -v git >/dev/null && git rev-parse --show-toplevel >/dev/null 2>&1; }; then
  SOURCE_DATE_EPOCH=$(stat -c %Y CMakeLists.txt)
  export SOURCE_DATE_EPOCH
fi
RELEASE_DIRTY=1 scripts/release.sh --only source --out "$tmp/source" --work "$tmp/source-work" >"$artifacts/source.log" 2>&1 ||
  { cat "$artifacts/source.log"; fail "the source archive"; }
archive=$(ls "$tmp"/source/scene-viewer-*.tar.gz)
one=$tmp/one
two="$tmp/second place/a bit deeper"
mkdir -p "$one" "$two"
tar -xzf "$archive" -C "$one"
tar -xzf "$archive" -C "$two"
tree=$(basename "$archive" .tar.gz)

say "the release command in $one/$tree, and in $two/$tree with the clock at $(faketime -f +400d date -u '+%F')"
# Both side by side, in a process namespace of their own where this runs as
# root (whose processes all die with it, and it with this test, even by
# SIGKILL), else in a process group that this test ends when it ends.
# Both take the time from the archive's SOURCE_DATE_EPOCH file.
both() {
  unset SOURCE_DATE_EPOCH
  # Waited for by their process numbers: a job that ended before its turn
  # to be waited for may be gone from the job table (seen on 2 cores:
  # "wait: %2: no such job").
  bash "$one/$tree/scripts/release.sh" >"$artifacts/one.log" 2>&1 &
  local first=$!
  faketime -f +400d bash "$two/$tree/scripts/release.sh" >"$artifacts/two.log" 2>&1 &
  local second=$! status=0
  wait "$first" || { status=1; tail -n 20 "$artifacts/one.log"; }
  wait "$second" || { status=1; tail -n 20 "$artifacts/two.log"; }
  return $status
}
export -f both
export one two tree artifacts
if [ "$(id -u)" -eq 0 ]; then
  setpriv --pdeathsig KILL unshare --pid --fork --kill-child bash -c both &
else
  setsid bash -c both &
fi
ns=$!
status=0
wait "$ns" || status=$?
ns=""
[ $status -eq 0 ] || fail "a release command failed (logs in $artifacts)"
cat "$one/$tree/dist/SHA256SUMS"
if ! diff "$one/$tree/dist/SHA256SUMS" "$two/$tree/dist/SHA256SUMS"; then
  if command -v diffoscope >/dev/null; then
    while read -r sum file; do
      cmp -s "$one/$tree/dist/$file" "$two/$tree/dist/$file" ||
        diffoscope --text - "$one/$tree/dist/$file" "$two/$tree/dist/$file" >>"$artifacts/diffoscope.txt" 2>&1 || true
    done <"$one/$tree/dist/SHA256SUMS"
    head -n 80 "$artifacts/diffoscope.txt"
  fi
  fail "the two releases differ (above; diffoscope's report in $artifacts/diffoscope.txt)"
fi
cmp -s "$archive" "$one/$tree/dist/$tree.tar.gz" || fail "the source archive made from the unpacked archive is not the archive"
say "identical SHA256SUMS, $(wc -l <"$one/$tree/dist/SHA256SUMS") artifacts; the source archive made again from itself is itself"
