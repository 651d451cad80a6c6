#!/usr/bin/env bash
# Checks, before anything is built, the freeglut release archives that one
# check needs; run by test.sh, test-freeglut.sh and test-windows.sh.
#   scripts/freeglut-archives.sh CHECK [VERSION...]
# CHECK names the check in the messages; without VERSIONs, every archive of
# scripts/freeglut.sha256 is needed. The archives, freeglut-VERSION.tar.gz, are
# looked for in the folder $FREEGLUT_ARCHIVES (taken from the project's root;
# default ../shared/deps). Each one found must have the sha256 that
# scripts/freeglut.sha256 keeps for it, wherever it came from. Names each
# missing archive and where to get it. Ends
#   0  every archive there, each the one expected;
#   1  an archive that is not the one expected, or a version with no sha256
#      here; or, under CI=true, a missing archive;
#   2  archives missing (CI not true): the check is to be skipped.
set -euo pipefail
cd "$(dirname "$0")/.."

check=${1:?usage: scripts/freeglut-archives.sh CHECK [VERSION...]}
shift
sums=scripts/freeglut.sha256
folder=${FREEGLUT_ARCHIVES:-../shared/deps}
shown=$(realpath -m -- "$folder")
say() { echo "freeglut-archives: $*" >&2; }

names=()
if (($#)); then
  for version; do
    [[ " ${names[*]} " == *" freeglut-$version.tar.gz "* ]] || names+=("freeglut-$version.tar.gz")
  done
else
  while read -r _ name; do names+=("${name#\*}"); done <"$sums"
fi

failed=0 missing=()
for name in "${names[@]}"; do
  want=$(awk -v name="$name" '{ sub(/^\*/, "", $2) } $2 == name { print $1 }' "$sums")
  if [ -z "$want" ]; then
    say "$sums has no sha256 for $name"
    failed=1
  elif [ ! -f "$folder/$name" ]; then
    missing+=("$name")
  else
    got=$(sha256sum <"$folder/$name")
    got=${got%% *}
    if [ "$got" != "$want" ]; then
      say "$shown/$name is not the archive expected: its sha256 is $got, $sums has $want"
      failed=1
    fi
  fi
done

for name in "${missing[@]}"; do
  version=${name#freeglut-}
  say "$check needs $name, not in $shown: freeglut ${version%.tar.gz}'s release tarball," \
      "from https://github.com/freeglut/freeglut/releases"
done
if ((${#missing[@]})); then
  say "put the archives in $shown, or name the folder that holds them with FREEGLUT_ARCHIVES=FOLDER"
fi
[ "$failed" -eq 0 ] || exit 1
if ((${#missing[@]})); then
  if [ "${CI:-}" = true ]; then
    say "CI=true: a missing archive fails $check"
    exit 1
  fi
  exit 2
fi
