#!/usr/bin/env bash
# Runs the project on another Debian release as a new user there would, from
# this Debian machine: in a minimal root of that release, the project copied
# in without .git and with a copy of ../shared beside it, without write bits,
# and there, each from a bare environment (env -i):
#   1. scripts/run.sh, with no display: its screenshot must match
#      docs/screenshot.png (png-match, the pixel tests' tolerance);
#   2. the test command, scripts/test.sh, under CI=true, with the arguments
#      in $TEST_ARGS (by default --all --no-matrix);
#   3. the Windows check, scripts/test-windows.sh, under CI=true.
#   scripts/test-on-debian.sh RELEASE [STEP...]
#   scripts/test-on-debian.sh RELEASE --root-only    makes the root, if need be
#   scripts/test-on-debian.sh --can-run     says why it cannot run here, if so
# RELEASE is a code name (trixie); the STEPs named (run.sh, screenshot,
# test.sh, test-windows.sh) run alone, in that order. Needs root, and mount
# namespaces (a plain chroot, whose / is no mount point, has none). The
# mirrors are this machine's own (scripts/debian-mirror.sh).
#
# The root is made by mmdebstrap (minbase, debian-archive-keyring, then
# every package of `scripts/setup.sh --list windows` installed by setup.sh
# itself) and kept in ${XDG_CACHE_HOME:-~/.cache}/scene-viewer/debian/
# RELEASE.KEY/root, where KEY is a hash of the release and that package
# list: a list changed in any way gets a root of its own, made as a fresh
# machine would be. It is made in root.new and renamed into place only when
# whole, made anew when over a day old, and never changed once made; beside
# it is the compiler cache (ccache) of its runs. RELEASE.KEY.lock guards
# it: held alone to make it, shared to use it (a run that finds it in use
# takes it as it is). Roots of other package lists (another checkout's,
# say) are kept for a day, then removed once no run holds them; so are the
# folders of runs that died. Remove the folder to clear it all.
#
# The script runs in namespaces of its own (scripts/own-processes.sh): its
# mounts are never seen outside it, and however it ends, nothing it started
# outlives it. Each run works in an overlay over the root, in a folder
# run-RELEASE.* of the cache, removed at its end or by the next run. Its
# logs, the passes' and any failing test's pictures are copied into
# build-debian/RELEASE/ (a second run beside it from this checkout writes
# RELEASE-2/); a step that fails is named, with the end of its log.
set -euo pipefail
# Started from a bare environment (env -i), bash passes no PATH on, and HOME
# is unset; the cache lives under HOME.
export PATH HOME=${HOME:-~}

all_steps=(run.sh screenshot test.sh test-windows.sh)
# How roots are made: raise it when that changes, so that each is made anew.
recipe=2
# A root older than this, in minutes, is made anew by the next run that can.
max_age=1440

say() { echo "test-on-debian: $*"; }
fail() { echo "test-on-debian: $*" >&2; exit 1; }

usage() {
  echo "usage: scripts/test-on-debian.sh RELEASE [--root-only | STEP...], STEPs among: ${all_steps[*]}" >&2
  exit 2
}

# Why this machine cannot run the check, in one line, if it cannot.
can_run() {
  [ "$(id -u)" -eq 0 ] || fail "cannot run here: needs root (it makes a root and mounts in it)"
  local why
  why=$(unshare --mount --pid --fork true 2>&1) && return
  # unshare says this where / is no mount point.
  [[ $why != *"root filesystem propagation"* ]] ||
    fail "cannot run here: / is not a mount point (a plain chroot), so no mount namespace can be made ($why)"
  fail "cannot run here: no mount and PID namespaces can be made ($why)"
}

main() {
  [ $# -ge 1 ] && [[ $1 =~ ^[a-z]+$ ]] || usage
  release=$1
  shift
  local root_only="" step
  steps=()
  if [ "${1:-}" = --root-only ]; then root_only=yes; shift; fi
  for step in "$@"; do [[ " ${all_steps[*]} " == *" $step "* ]] || usage; done
  for step in "${all_steps[@]}"; do
    if [ $# -eq 0 ] || [[ " $* " == *" $step "* ]]; then steps+=("$step"); fi
  done
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP
  trap on_exit EXIT
  scripts/setup.sh none mmdebstrap
  mirrors

  cache=$(realpath -m -- "${XDG_CACHE_HOME:-$HOME/.cache}/scene-viewer/debian")
  mkdir -p "$cache"
  packages=$(scripts/setup.sh --list windows | LC_ALL=C sort -u)
  home=$cache/$release.$(printf 'recipe %s\nrelease %s\n%s\n' "$recipe" "$release" "$packages" | sha256sum | cut -c1-12)
  exec {lock}>"$home.lock"
  begin_run
  take_root
  if [ -n "$root_only" ]; then
    say "the Debian $release root is ready: $home/root"
    return 0
  fi
  output_folder
  run_steps
  if [ -s "$logs/failed-steps" ]; then failed_steps; exit 1; fi
  say "Debian $release: passed (logs in ${logs#"$PWD"/}/)"
}

# The root's apt sources ($sources, a line each), from this machine's:
# Debian's main archive, and its updates and security archives where this
# machine lists them (the security archive often has a mirror of its own).
mirrors() {
  # shellcheck source=scripts/debian-mirror.sh
  source scripts/debian-mirror.sh
  local host found suffix signed="[signed-by=/usr/share/keyrings/debian-archive-keyring.gpg]"
  host=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ -n "$host" ] || fail "this machine's /etc/os-release names no release (VERSION_CODENAME)"
  found=$(debian_source /etc/apt /var/lib/apt/lists "$host") ||
    fail "no enabled Debian entry (type deb, suite $host, component main, signed by Debian's keyring or known to apt as Debian's) in this machine's apt sources (/etc/apt/sources.list, /etc/apt/sources.list.d/): the root needs Debian's own archive"
  say "Debian's archive, from ${found#*$'\t'}: ${found%%$'\t'*}"
  sources=("deb $signed ${found%%$'\t'*} $release main")
  for suffix in updates security; do
    local suites=("$host-$suffix") target=$release-$suffix
    [ $suffix = updates ] || suites+=("$host/updates")
    case $release in jessie | stretch | buster) [ $suffix = updates ] || target=$release/updates ;; esac
    if found=$(debian_source /etc/apt /var/lib/apt/lists "${suites[@]}"); then
      say "Debian's $suffix, from ${found#*$'\t'}: ${found%%$'\t'*}"
      sources+=("deb $signed ${found%%$'\t'*} $target main")
    else
      say "this machine's apt sources list no Debian $suffix ($host-$suffix): the root goes without $release's"
    fi
  done
}

# DIR removed, never across file systems: where something is mounted under
# it (not by this script, whose mounts die with it), says so and stops.
remove() {
  local why
  why=$(rm -rf --one-file-system -- "$1" 2>&1) ||
    fail "cannot remove $1, something is mounted under it: unmount it and run again (${why%%$'\n'*})"
}

# Under the cache's lock: the folders of runs that died, and the roots of
# other package lists that are over a day old (none would be used as they
# are) and that no run holds, removed; then this run's folder made, locked.
begin_run() {
  local cache_lock dir old
  exec {cache_lock}>"$cache/lock"
  flock "$cache_lock"
  for dir in "$cache"/run-* "$cache/$release".*; do
    [ -d "$dir" ] && [ "$dir" != "$home" ] && [[ $dir =~ /run-[^/]*$|\.[0-9a-f]{12}$ ]] || continue
    if [[ $dir == */run-* ]]; then
      exec {old}>>"$dir/.owner"
      ! flock -n "$old" || { say "removing $dir, left by a run that died"; remove "$dir"; }
      exec {old}>&-
    elif [ -z "$(find "$dir/made" -mmin -"$max_age" 2>/dev/null)" ]; then
      exec {old}>>"$dir.lock"
      ! flock -n "$old" || { say "removing $dir, a root of another package list, over a day old"; remove "$dir"; }
      exec {old}>&-
    fi
  done
  # The layout of before (RELEASE/, RELEASE.new/, RELEASE-*/): one root per
  # release, grown in place.
  for dir in "$cache/$release" "$cache/$release.new" "$cache/$release"-*; do
    [ -d "$dir" ] || continue
    exec {old}>>"$cache/$release.lock"
    flock -n "$old" || { exec {old}>&-; break; }
    say "removing $dir, of the cache's former layout"
    remove "$dir"
    exec {old}>&-
  done
  run=$(mktemp -d "$cache/run-$release.XXXXXX")
  exec {run_lock}>"$run/.owner"
  flock "$run_lock"
  exec {cache_lock}>&-
}

# However the script ends: the run's mounts undone and its folder removed
# (what a signal cuts short, the next run removes).
on_exit() {
  local status=$?
  set +e
  trap '' INT TERM HUP
  [ -z "${run:-}" ] || { umount -R -l "$run/merged" 2>/dev/null; rm -rf --one-file-system "$run"; }
  exit $status
}

# The root, made where there is none or it is over a day old and no run
# uses it; then its lock held shared for the rest of the run.
take_root() {
  if ! flock -n "$lock"; then
    if [ -d "$home/root" ]; then
      say "the Debian $release root is in use by another run: taken as it is: $home/root"
    else
      say "waiting for the run that makes the Debian $release root"
    fi
    flock -s "$lock"
    [ ! -d "$home/root" ] || return 0
    flock "$lock"
  fi
  # What a making cut short left.
  remove "$home/root.new"
  remove "$home/root.old"
  if [ -d "$home/root" ] && [ -n "$(find "$home/made" -mmin -"$max_age" 2>/dev/null)" ]; then
    say "the Debian $release root is cached, made $(date -r "$home/made" '+%F %H:%M'), anew after a day: $home/root"
  else
    make_root
  fi
  flock -s "$lock"
}

# The root made anew in root.new, by mmdebstrap, with the project's own
# setup script, then renamed into place.
make_root() {
  mkdir -p "$home"
  say "making a Debian $release root, with $(wc -l <<<"$packages") packages (a minute or two; log: $home/log)"
  # shellcheck disable=SC2016 # the hooks' $1 is mmdebstrap's
  mmdebstrap --mode=unshare --variant=minbase --include=debian-archive-keyring \
    --customize-hook='copy-in scripts/setup.sh /var/tmp' \
    --customize-hook='chroot "$1" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin bash /var/tmp/setup.sh none '"${packages//$'\n'/ }" \
    --customize-hook='rm "$1/var/tmp/setup.sh"' \
    "$release" "$home/root.new" "${sources[@]}" >"$home/log" 2>&1 ||
    { tail -n 30 "$home/log"; fail "making the Debian $release root failed (log: $home/log)"; }
  [ ! -d "$home/root" ] || mv -T "$home/root" "$home/root.old"
  mv -T "$home/root.new" "$home/root"
  touch "$home/made"
  remove "$home/root.old"
}

# Where this run's logs go: build-debian/RELEASE, or where another run from
# this checkout holds that, RELEASE-2 and so on; locked while the run lives.
output_folder() {
  local n=1 dir
  mkdir -p build-debian
  while :; do
    dir=build-debian/$release
    [ $n -eq 1 ] || dir=build-debian/$release-$n
    exec {logs_lock}>"$dir.lock"
    flock -n "$logs_lock" && break
    exec {logs_lock}>&-
    n=$((n + 1))
  done
  [ $n -eq 1 ] || say "another run from this checkout writes build-debian/$release/: this one's logs go in $dir/"
  logs=$PWD/$dir
  rm -rf "$logs"
  mkdir -p "$logs"
}

# An overlay over the root, what programs there need mounted, the project
# and shared/ copied in, the steps run (each that fails named in
# failed-steps), their logs copied out.
run_steps() {
  local merged=$run/merged dir
  mkdir -p "$run/upper" "$run/work" "$merged"
  mount -t overlay overlay -o "lowerdir=$home/root,upperdir=$run/upper,workdir=$run/work" "$merged"
  mount -t proc proc "$merged/proc"
  mount -t sysfs sysfs "$merged/sys"
  mount --rbind /dev "$merged/dev"
  mount -t tmpfs tmpfs "$merged/dev/shm"
  mount -t tmpfs tmpfs "$merged/tmp"
  cp /etc/resolv.conf "$merged/etc/resolv.conf" 2>/dev/null || true
  for dir in ccache; do
    mkdir -p "$home/$dir" "$merged/root/.cache/scene-viewer/$dir"
    mount --bind "$home/$dir" "$merged/root/.cache/scene-viewer/$dir"
  done
  local project=/srv/$(basename "$PWD")
  scripts/copy-tree.sh "$merged$project"
  cp -r ../shared "$merged/srv/shared"
  chmod -R a-w "$merged/srv/shared"

  local step in=(chroot "$merged" env -i -C "$project")
  for step in "${steps[@]}"; do
    # The screenshot is judged only once run.sh has made it.
    if [ "$step" = screenshot ] && grep -qx run.sh "$logs/failed-steps" 2>/dev/null; then continue; fi
    echo "test-on-debian: $release: $step"
    inner_step "$step" 2>&1 | tee "$logs/$step.log" | sed -u "s/^/  $release| /" ||
      echo "$step" >>"$logs/failed-steps"
  done

  local from
  for from in build-logs:test-logs build-windows/logs:windows-logs; do
    [ ! -d "$merged$project/${from%%:*}" ] || cp -r "$merged$project/${from%%:*}" "$logs/${from#*:}"
  done
  (cd "$merged$project" && find . -type d -name test-artifacts -prune -print) |
    while read -r dir; do mkdir -p "$logs/artifacts/$dir" && cp -r "$merged$project/$dir/." "$logs/artifacts/$dir/"; done
}

# One step, in the root, from a bare environment ($in).
inner_step() {
  case $1 in
    run.sh) "${in[@]}" bash scripts/run.sh ;;
    screenshot)
      "${in[@]}" PATH=/usr/bin:/bin cmake --build build --target png-match >/dev/null
      "${in[@]}" build/tests/install/png-match scene-viewer.png docs/screenshot.png &&
        echo "the screenshot matches docs/screenshot.png" ;;
    test.sh)
      local args=()
      read -ra args <<<"${TEST_ARGS---all --no-matrix}"
      "${in[@]}" CI=true bash scripts/test.sh "${args[@]}" ;;
    test-windows.sh) "${in[@]}" CI=true bash scripts/test-windows.sh ;;
  esac
}

# After a failure: the release, each step that failed, and the end of its
# log.
failed_steps() {
  local step shown=${logs#"$PWD"/}
  while read -r step; do
    echo
    echo "test-on-debian: FAILED: Debian $release: step $step; the end of $shown/$step.log:" >&2
    tail -n 60 "$logs/$step.log" | sed 's/^/  | /' >&2
  done <"$logs/failed-steps"
  echo "test-on-debian: FAILED: Debian $release: $(paste -sd, "$logs/failed-steps" | sed 's/,/, /g')" >&2
}

# Read whole before any of it runs (the file may be edited meanwhile).
{
  if [ "${1:-}" = --can-run ]; then can_run; exit 0; fi
  can_run
  # shellcheck source=scripts/own-processes.sh
  source "$(dirname "$0")/own-processes.sh"
  own_processes "$@"
  cd "$(dirname "$0")/.."
  main "$@"
  exit
}
