# shellcheck shell=bash
# Sourced by the package tests: a temporary folder of the test's own,
# locked while the test runs, and the removal of those that killed runs
# left behind.
#   temp_folder NAME [STALE-COMMAND]
# sets $temp to a new folder ${TMPDIR:-/tmp}/NAME.XXXXXX, holding its lock
# (the file .lock in it) on a descriptor kept open until the test ends.
# Before that, each folder NAME.* whose lock no run holds is removed, after
# `STALE-COMMAND FOLDER` where given (say, to end what was left running
# there); all under one lock, so that no run takes another's new folder for
# a leftover. rm never crosses into another file system.
temp_folder() {
  local name=$1 stale=${2:-} tmp=${TMPDIR:-/tmp} old guard
  exec {guard}>>"$tmp/$name.lock"
  flock "$guard"
  for old in "$tmp/$name".*/; do
    old=${old%/}
    [ -d "$old" ] || continue
    if (exec {l}>>"$old/.lock" && flock -n "$l"); then
      [ -z "$stale" ] || "$stale" "$old" || true
      rm -rf --one-file-system "$old"
    fi
  done
  temp=$(mktemp -d "$tmp/$name.XXXXXX")
  exec {temp_lock}>>"$temp/.lock"
  flock "$temp_lock"
  exec {guard}>&-
}
