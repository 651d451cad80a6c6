#!/usr/bin/env bash
# The test command's handling of freeglut's archives (cmake/passes/): the
# passes configured against folders of fake archives, and the passes that
# take them run: a missing archive is named once, with where to get it, and
# what needs it is skipped saying why, or fails under CI=true; an archive
# that is not the one scripts/freeglut.sha256 expects fails the pass that
# unpacks it (ExternalProject's URL_HASH), one that is passes that check;
# a version with no sha256 stops the configure. Each runs in a project root
# holding only what the passes need; nothing is built.
#   archive_check.sh PROJECT-ROOT WORK-FOLDER
set -euo pipefail
src=$(realpath -- "$1")
work=$(realpath -m -- "$2")
rm -rf "$work"
mkdir -p "$work"

# A root with the passes, and the project's list of sha256 or a list of its
# own.
make_root() {
  local root=$1 sums=${2:-$src/scripts/freeglut.sha256}
  mkdir -p "$root/scripts" "$root/cmake"
  cp "$src/CMakeLists.txt" "$src/CMakePresets.json" "$root/"
  cp -r "$src/cmake/passes" "$src/cmake/FreeglutArchive.cmake" "$src/cmake/WindowsCross.cmake" "$root/cmake/"
  cp "$sums" "$root/scripts/freeglut.sha256"
}

# The versions the project keeps sums for (every line of its list read as
# one, four or more of them), the one the Windows check builds, and fake
# archives of them: in good/ with a list of their own sums, in bad/ under
# the project's list. some/ holds the first and the Windows one, mixed/
# those and one of the others changed; a fourth is missing from both.
mapfile -t listed < <(sed -n 's/^[0-9a-f]\{64\}  \*\{0,1\}freeglut-\(.*\)\.tar\.gz$/\1/p' "$src/scripts/freeglut.sha256")
[ ${#listed[@]} -ge 4 ] && [ ${#listed[@]} -eq "$(grep -c . "$src/scripts/freeglut.sha256")" ] ||
  { echo "FAIL: scripts/freeglut.sha256 does not read as four or more versions: '${listed[*]}'"; exit 1; }
windows=$(sed -n 's/^freeglut_archive(\([0-9.]*\) sha archive)$/\1/p' "$src/cmake/passes/CMakeLists.txt")
[ -n "$windows" ] && grep -qxF "$windows" < <(printf '%s\n' "${listed[@]}") ||
  { echo "FAIL: the Windows check names no freeglut of scripts/freeglut.sha256: '$windows'"; exit 1; }
first=${listed[0]}
others=()
for v in "${listed[@]:1}"; do [ "$v" = "$windows" ] || others+=("$v"); done
[ ${#others[@]} -ge 2 ] || { echo "FAIL: too few versions besides $first and $windows"; exit 1; }
changed=${others[0]} missing=${others[1]}
mkdir -p "$work/empty" "$work/good" "$work/bad" "$work/some" "$work/mixed" "$work/shared/deps"
for v in "${listed[@]}"; do
  echo "not freeglut $v" >"$work/bad/freeglut-$v.tar.gz"
  echo "a stand-in for freeglut $v" >"$work/good/freeglut-$v.tar.gz"
done
(cd "$work/good" && sha256sum freeglut-*.tar.gz) >"$work/fake.sha256"
cp "$work/good/"* "$work/shared/deps/"
cp "$work/good/freeglut-$first.tar.gz" "$work/good/freeglut-$windows.tar.gz" "$work/some/"
cp "$work/good/freeglut-$first.tar.gz" "$work/good/freeglut-$windows.tar.gz" "$work/mixed/"
cp "$work/good/freeglut-$changed.tar.gz" "$work/mixed/"
echo "changed" >>"$work/mixed/freeglut-$changed.tar.gz"
grep -v "freeglut-$first.tar.gz" "$work/fake.sha256" >"$work/short.sha256"

real=$work/project        # the project's sums; its ../shared/deps holds fakes
fake=$work/fake/project   # the fakes' sums
short=$work/short/project # the fakes' sums but the first's
make_root "$real"
make_root "$fake" "$work/fake.sha256"
make_root "$short" "$work/short.sha256"
mkdir -p "$work/fake/shared"
ln -s "$work/shared/deps" "$work/fake/shared/deps"

failures=0
fail() { echo "FAIL: $name: $*"; failures=$((failures + 1)); }

# expect NAME ROOT ARCHIVES CI STATUS [CTEST-ARG...]: configures ROOT's
# passes with FREEGLUT_ARCHIVES as given ('-': unset) and, with CTEST-ARGs,
# runs those passes with CI as given; checks that it ends with STATUS (0 or
# fail); its output is in $out.
expect() {
  name=$1
  local root=$2 archives=$3 ci=$4 want=$5
  shift 5
  local run=(env -u CI -u FREEGLUT_ARCHIVES -u PASSES_PROGRESS) status=0
  [ "$archives" = - ] || run+=("FREEGLUT_ARCHIVES=$archives")
  [ "$ci" = - ] || run+=("CI=$ci")
  rm -rf "$root/build-passes" "$root/build-logs"
  out=$(cd "$root" && "${run[@]}" cmake -S . -B build-passes -DVIEWER_PASSES=ON 2>&1) || status=$?
  if [ $status -eq 0 ] && (($#)); then
    out+=$'\n'$(cd "$root" && "${run[@]}" ctest --test-dir build-passes --output-on-failure "$@" 2>&1) || status=$?
  fi
  echo "--- $name: ended $status"
  sed 's/^/    /' <<<"$out"
  if [ "$want" = fail ]; then
    [ $status -ne 0 ] || fail "ended 0, not with a failure"
  else
    [ $status -eq "$want" ] || fail "ended $status, not $want"
  fi
}
says() { grep -qF -- "$1" <<<"$out" || fail "does not say '$1'"; }
says_not() { ! grep -qF -- "$1" <<<"$out" || fail "says '$1'"; }
skipped() { grep -qF -- "$2" "$root/build-logs/skipped/$1.txt" 2>/dev/null || fail "$1 not noted skipped with '$2'"; }
names_missing() {
  local v
  for v; do
    says "freeglut-$v.tar.gz is not in $work/empty: what needs it will be skipped (failed under CI=true); it is freeglut $v's release tarball, from https://github.com/freeglut/freeglut/releases"
    [ "$(grep -cF "freeglut-$v.tar.gz is not in" <<<"$out")" -eq 1 ] || fail "names freeglut-$v.tar.gz more than once"
  done
}

root=$real
expect "no archives" "$real" "$work/empty" - 0 -L matrix
names_missing "${listed[@]}"
says "FREEGLUT_ARCHIVES=FOLDER"
for v in "${listed[@]}"; do skipped "matrix-$v" "it needs freeglut-$v.tar.gz, not in $work/empty"; done
expect "no archives, Windows" "$real" "$work/empty" - 0 -L windows
skipped wine-check "it needs freeglut-$windows.tar.gz, not in $work/empty"
expect "no archives, CI=true" "$real" "$work/empty" true fail -L matrix
says "CI=true, and it cannot run: it needs freeglut-$first.tar.gz"
expect "no archives, Windows, CI=true" "$real" "$work/empty" true fail -L windows
says "CI=true, and it cannot run: it needs freeglut-$windows.tar.gz"
expect "two there" "$fake" "$work/some" - 0
for v in "${others[@]}"; do says "freeglut-$v.tar.gz is not in"; done
says_not "freeglut-$first.tar.gz is not in"
says_not "freeglut-$windows.tar.gz is not in"
expect "all there" "$fake" "$work/good" - 0
says_not "is not in"
expect "all there, by default in ../shared/deps" "$fake" - - 0
says_not "is not in"
expect "all there, a folder taken from the root" "$fake" "../../good" - 0
says_not "is not in"
expect "the project's archives checked" "$fake" "$work/good" true fail -R "^freeglut-$first\$"
says_not "does not match expected value"
expect "not the project's archives" "$real" "$work/bad" - fail -R "^freeglut-$first\$"
says "does not match expected value"
says "$work/bad/freeglut-$first.tar.gz"
expect "not the project's, by default in ../shared/deps" "$real" - - fail -R "^freeglut-$changed\$"
says "does not match expected value"
expect "one changed, one missing" "$fake" "$work/mixed" - fail -R "^(freeglut-$changed|matrix-$missing)\$"
says "does not match expected value"
says "freeglut-$missing.tar.gz is not in"
expect "a version with no sha256" "$short" "$work/good" - fail
says "scripts/freeglut.sha256 has no sha256 for freeglut-$first.tar.gz"

echo "archive_check: $failures failures"
[ $failures -eq 0 ]
