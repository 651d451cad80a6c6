#!/usr/bin/env bash
# The test command's handling of freeglut's archives, which comes before it
# builds anything: scripts/freeglut-archives.sh against folders of fake
# archives, and test.sh, test-freeglut.sh and test-windows.sh with an empty
# archive folder, with CI=true, and with archives that are not the ones
# expected. They run in a project root that holds the scripts only, whose
# setup.sh is a stub that notes its call: the first step past the check.
#   archive_check.sh SCRIPTS-FOLDER WORK-FOLDER
set -euo pipefail
scripts=$(realpath -- "$1")
work=$(realpath -m -- "$2")
rm -rf "$work"
mkdir -p "$work"

# A root with the project's scripts, and the project's list of sha256 or a
# list of its own.
make_root() {
  local root=$1 sums=${2:-}
  mkdir -p "$root"
  cp -r "$scripts" "$root/scripts"
  printf '#!/bin/sh\necho called >"$(dirname "$0")/../setup-called"\nexit 1\n' >"$root/scripts/setup.sh"
  [ -z "$sums" ] || cp "$sums" "$root/scripts/freeglut.sha256"
}

# The versions the project keeps sums for (every line of its list read as
# one, four or more of them), the one the Windows check builds, and fake
# archives of them: in good/ with a list of their own sums, in bad/ under
# the project's list. some/ holds the first and the Windows one, mixed/
# those and one of the others changed; a fourth is missing from both.
mapfile -t listed < <(sed -n 's/^[0-9a-f]\{64\}  \*\{0,1\}freeglut-\(.*\)\.tar\.gz$/\1/p' "$scripts/freeglut.sha256")
[ ${#listed[@]} -ge 4 ] && [ ${#listed[@]} -eq "$(grep -c . "$scripts/freeglut.sha256")" ] ||
  { echo "FAIL: scripts/freeglut.sha256 does not read as four or more versions: '${listed[*]}'"; exit 1; }
windows=$(sed -n 's/^ *freeglut=freeglut-\([0-9.]*\)$/\1/p' "$scripts/test-windows.sh")
[ -n "$windows" ] && grep -qxF "$windows" < <(printf '%s\n' "${listed[@]}") ||
  { echo "FAIL: test-windows.sh names no freeglut of scripts/freeglut.sha256: '$windows'"; exit 1; }
first=${listed[0]}
# Two of the others, neither the first nor the Windows one.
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

real=$work/project        # the project's sums; its ../shared/deps holds fakes
fake=$work/fake/project   # the fakes' sums
make_root "$real"
make_root "$fake" "$work/fake.sha256"
mkdir -p "$work/fake/shared"
ln -s "$work/shared/deps" "$work/fake/shared/deps"

failures=0
fail() { echo "FAIL: $name: $*"; failures=$((failures + 1)); }

# expect NAME ROOT ARCHIVES CI STATUS PAST COMMAND...: runs ROOT/COMMAND from
# ROOT with FREEGLUT_ARCHIVES and CI as given ('-': unset) and checks that it
# ends with STATUS ('fail': not 0) and that it went past the archive check
# (PAST yes) or not (no), building nothing; its output is in $out.
expect() {
  name=$1
  local root=$2 archives=$3 ci=$4 want=$5 past=$6
  shift 6
  local run=(env -u CI -u FREEGLUT_ARCHIVES)
  [ "$archives" = - ] || run+=("FREEGLUT_ARCHIVES=$archives")
  [ "$ci" = - ] || run+=("CI=$ci")
  rm -f "$root/setup-called"
  local status=0
  out=$(cd "$root" && "${run[@]}" "$@" 2>&1) || status=$?
  echo "--- $name: ended $status"
  sed 's/^/    /' <<<"$out"
  if [ "$want" = fail ]; then
    [ $status -ne 0 ] || fail "ended 0, not with a failure"
  else
    [ $status -eq "$want" ] || fail "ended $status, not $want"
  fi
  local went=no
  [ ! -e "$root/setup-called" ] || went=yes
  [ $went = "$past" ] || fail "went past the archive check: $went, not $past"
  rm -f "$root/setup-called"
  local left
  left=$(cd "$root" && ls -A | grep -vx scripts || true)
  [ -z "$left" ] || fail "left behind: $left"
}
says() { grep -qF -- "$1" <<<"$out" || fail "does not say '$1'"; }
says_not() { ! grep -qF -- "$1" <<<"$out" || fail "says '$1'"; }
names_missing() {
  local v
  for v; do
    says "needs freeglut-$v.tar.gz, not in $work/empty: freeglut $v's release tarball, from https://github.com/freeglut/freeglut/releases"
    [ "$(grep -cF "needs freeglut-$v.tar.gz" <<<"$out")" -eq 1 ] || fail "names freeglut-$v.tar.gz more than once"
  done
}

# The check alone.
expect "no archives" "$real" "$work/empty" - 2 no scripts/freeglut-archives.sh "the matrix"
names_missing "${listed[@]}"
says "FREEGLUT_ARCHIVES=FOLDER"
expect "no archives, CI=true" "$real" "$work/empty" true 1 no scripts/freeglut-archives.sh "the matrix"
names_missing "${listed[@]}"
says "CI=true: a missing archive fails the matrix"
expect "two there" "$fake" "$work/some" - 2 no scripts/freeglut-archives.sh "the matrix"
for v in "${others[@]}"; do says "freeglut-$v.tar.gz"; done
says_not "freeglut-$first.tar.gz"
says_not "freeglut-$windows.tar.gz"
expect "all there" "$fake" "$work/good" - 0 no scripts/freeglut-archives.sh "the matrix"
[ -z "$out" ] || fail "says something"
expect "all there, by default in ../shared/deps" "$fake" - true 0 no scripts/freeglut-archives.sh "the matrix"
expect "all there, a folder taken from the root" "$fake" "../../good" true 0 no scripts/freeglut-archives.sh "the matrix"
expect "only the ones asked for" "$fake" "$work/some" true 0 no scripts/freeglut-archives.sh "the check" "$windows"
expect "not the project's archives" "$real" "$work/bad" - 1 no scripts/freeglut-archives.sh "the matrix"
for v in "${listed[@]}"; do says "$work/bad/freeglut-$v.tar.gz is not the archive expected"; done
expect "not the project's, by default in ../shared/deps" "$real" - - 1 no scripts/freeglut-archives.sh "the matrix"
expect "one changed, one missing" "$fake" "$work/mixed" - 1 no scripts/freeglut-archives.sh "the matrix"
says "freeglut-$changed.tar.gz is not the archive expected"
says_not "freeglut-$first.tar.gz is not"
says "needs freeglut-$missing.tar.gz"
expect "a version with no sha256" "$real" "$work/good" - 1 no scripts/freeglut-archives.sh "the check" 9.9.9
says "has no sha256 for freeglut-9.9.9.tar.gz"

# The commands that use it.
expect "matrix, no archives" "$real" "$work/empty" - 0 no scripts/test-freeglut.sh
names_missing "${listed[@]}"
says "test-freeglut: skipped: the freeglut matrix needs the archives named above"
expect "matrix, no archives, CI=true" "$real" "$work/empty" true fail no scripts/test-freeglut.sh
expect "matrix, not the project's archives" "$real" "$work/bad" - fail no scripts/test-freeglut.sh
expect "matrix, all there" "$fake" "$work/good" true fail yes scripts/test-freeglut.sh
expect "Windows, no archives" "$real" "$work/empty" - 0 no scripts/test-windows.sh
names_missing "$windows"
says_not "freeglut-$first"
says "test-windows: skipped: the Windows check needs the archive named above"
expect "Windows, no archives, CI=true" "$real" "$work/empty" true fail no scripts/test-windows.sh
expect "Windows, not the project's archive" "$real" "$work/bad" - fail no scripts/test-windows.sh
expect "Windows, archive there" "$fake" "$work/some" true fail yes scripts/test-windows.sh
# The test command, in its quick path (the default without CI) and its
# whole set (--all, the default under CI=true): a missing archive fails
# either under CI=true.
expect "test command, no archives, CI=true" "$real" "$work/empty" true fail no scripts/test.sh
names_missing "${listed[@]}"
expect "test command, quick, no archives, CI=true" "$real" "$work/empty" true fail no scripts/test.sh --quick
names_missing "${listed[@]}"
expect "test command, not the project's archives" "$real" "$work/bad" - fail no scripts/test.sh
expect "test command, all, not the project's archives" "$real" "$work/bad" - fail no scripts/test.sh --all
# Without CI it names them and goes on (here to the stub, which fails),
# saying what it will skip.
expect "test command, no archives" "$real" "$work/empty" - fail yes scripts/test.sh
names_missing "${listed[@]}"
says "test: the quick path runs no freeglut matrix; --all will skip it, for want of the archives named above"
expect "test command, all, no archives" "$real" "$work/empty" - fail yes scripts/test.sh --all
names_missing "${listed[@]}"
says "test: the freeglut matrix will be skipped; everything else runs"
# Without the matrix it needs no archives, under CI=true too.
expect "test command, no matrix, no archives, CI=true" "$real" "$work/empty" true fail yes scripts/test.sh --all --no-matrix
says_not "needs freeglut-"
expect "test command, an unknown option" "$real" "$work/good" - 2 no scripts/test.sh --everything
says "usage: scripts/test.sh"

echo "archive_check: $failures failures"
[ $failures -eq 0 ]
