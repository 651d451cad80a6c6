#!/usr/bin/env bash
# Runs the project on another Debian release as a new user there would, from
# this Debian machine: in a minimal root of that release (debootstrap
# --variant=minbase), the project copied in without .git and with a copy of
# ../shared beside it, without write bits, as CI has it, and there, each
# with a bare environment (env -i):
#   1. scripts/run.sh, with no display: its screenshot must match
#      docs/screenshot.png (png-match, the pixel tests' tolerance);
#   2. the test command, scripts/test.sh, under CI=true, with the arguments
#      in $TEST_ARGS (by default --all --no-matrix: the whole set but the
#      freeglut matrix, see scripts/test.sh);
#   3. the Windows check, scripts/test-windows.sh, under CI=true.
#   scripts/test-on-debian.sh RELEASE [STEP...]
#   scripts/test-on-debian.sh RELEASE --root-only    makes the root, if need be
# RELEASE is a release's code name, for example trixie; the STEPs named
# (run.sh, screenshot, test.sh, test-windows.sh) run alone, in that order,
# where given (screenshot needs run.sh).
# Needs root (debootstrap, chroot, mounts). The package mirrors are this
# machine's own: Debian's enabled entries in its apt sources for its own
# release, the main archive, and its -updates and -security suites where it
# lists them (scripts/debian-mirror.sh).
#
# The root, with every package the project's commands install
# (scripts/setup.sh --list windows), is kept once per machine and release in
# ${XDG_CACHE_HOME:-~/.cache}/scene-viewer/debian/RELEASE: made in
# RELEASE.new and moved into place only once complete (marked .complete).
# Where the package list has grown, the new packages are installed into it;
# once a day at most, when a run uses it, it is brought up to date (apt-get
# update and upgrade, from RELEASE, RELEASE-updates and RELEASE-security).
# RELEASE.lock guards it: a run that changes it holds it alone, one that
# uses it holds it shared, and a run that finds it in use by another leaves
# it as it is. Roots of the former layout (RELEASE-KEY, one per package
# list) are removed. Remove the folder to clear it all. freeglut's cache of
# the release's runs (scripts/freeglut-cache.sh) is kept in RELEASE-freeglut,
# their compiler cache (scripts/ccache.sh) in RELEASE-ccache.
#
# Every part that mounts or starts anything (debootstrap, the installs, the
# steps) runs in mount and process namespaces of its own (unshare), whose
# mounts are private to it: killing its first process kills every process
# in it, and their mounts go with them. That first process dies when unshare
# dies, and unshare when this script dies (its parent-death signal, set by
# setpriv), even by SIGKILL; SIGINT, SIGTERM or SIGHUP end it at once. Each
# run works in an overlay over the root, in a folder run-RELEASE.* of the
# cache that it removes at the end; a run that found one whose run had died
# (its lock free) removes it. A leftover folder is removed only with nothing
# mounted under it (it unmounts what it finds, and says so and stops where
# it cannot), and never across file systems.
#
# Its logs, and those of the test command's passes, the Windows check's
# steps and any failing test's pictures, are copied out into
# build-debian/RELEASE/; a second run beside it from the same checkout
# writes build-debian/RELEASE-2/, and so on (each folder locked by its run).
# A step that fails is named, with the release and the end of its log, which
# names the failing passes and tests.
set -euo pipefail
# Started from a bare environment (env -i), bash keeps a PATH of its own
# but passes none on, and HOME is unset; the cache lives under HOME.
export PATH HOME=${HOME:-~}
cd "$(dirname "$0")/.."

all_steps=(run.sh screenshot test.sh test-windows.sh)
# How often a root in use is brought up to date, in minutes.
refresh_minutes=1440

usage() {
  echo "usage: scripts/test-on-debian.sh RELEASE [STEP...], STEPs among: ${all_steps[*]}" >&2
  exit 2
}

say() { echo "test-on-debian: $*"; }
fail() { echo "test-on-debian: $*" >&2; exit 1; }

main() {
  [ $# -ge 1 ] && [[ $1 =~ ^[a-z]+$ ]] || usage
  release=$1
  shift
  local root_only="" step steps=()
  if [ "${1:-}" = --root-only ]; then root_only=yes; shift; fi
  for step in "${all_steps[@]}"; do
    if [ $# -eq 0 ] || [[ " $* " == *" $step "* ]]; then steps+=("$step"); fi
  done
  for step in "$@"; do [[ " ${all_steps[*]} " == *" $step "* ]] || usage; done
  [ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap, chroot, mounts)"
  scripts/setup.sh none debootstrap
  [ -f "/usr/share/debootstrap/scripts/$release" ] || fail "debootstrap knows no release '$release'"

  ns="" run=""
  trap on_exit EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP

  mirrors
  cache=$(realpath -m -- "${XDG_CACHE_HOME:-$HOME/.cache}/scene-viewer/debian")
  root=$cache/$release
  mkdir -p "$cache"
  packages=$(scripts/setup.sh --list windows | LC_ALL=C sort -u)
  begin_run
  prepare_root
  if [ -n "$root_only" ]; then
    say "the Debian $release root is ready: $root"
    return 0
  fi

  output_folder
  mkdir -p "$cache/$release-freeglut" "$cache/$release-ccache"
  local status=0
  in_ns run_inside "$release" "$root" "$run" "$logs" "${steps[@]}" || status=$?
  if [ $status -ne 0 ]; then
    failed_steps
    exit 1
  fi
  say "Debian $release: passed (logs in ${logs#"$PWD"/}/)"
}

# The root's apt sources, from this machine's: Debian's main archive, and
# its updates and security archives where this machine lists them (the
# security archive often has a mirror of its own).
mirrors() {
  # shellcheck source=scripts/debian-mirror.sh
  source scripts/debian-mirror.sh
  local host found suffix
  host=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ -n "$host" ] || fail "this machine's /etc/os-release names no release (VERSION_CODENAME)"
  found=$(debian_source /etc/apt /var/lib/apt/lists "$host") ||
    fail "no enabled Debian entry (type deb, suite $host, component main, signed by Debian's keyring or known to apt as Debian's) in this machine's apt sources (/etc/apt/sources.list, /etc/apt/sources.list.d/): the root needs Debian's own archive"
  mirror=${found%%$'\t'*}
  say "Debian's archive, from ${found#*$'\t'}: $mirror"
  sources="deb $mirror $release main"$'\n'
  for suffix in updates security; do
    local suites=("$host-$suffix") target=$release-$suffix
    [ $suffix = updates ] || suites+=("$host/updates")
    case $release in jessie | stretch | buster) [ $suffix = updates ] || target=$release/updates ;; esac
    if found=$(debian_source /etc/apt /var/lib/apt/lists "${suites[@]}"); then
      say "Debian's $suffix, from ${found#*$'\t'}: ${found%%$'\t'*}"
      sources+="deb ${found%%$'\t'*} $target main"$'\n'
    else
      say "this machine's apt sources list no Debian $suffix ($host-$suffix): the root goes without $release's"
    fi
  done
}

# This script's FUNCTION with its ARGs, in mount and process namespaces of
# their own (see the header), in the background so that a signal to this
# shell is taken at once; waits for it. $ns names unshare while it runs.
in_ns() {
  setpriv --pdeathsig KILL unshare --mount --propagation private --pid --fork --kill-child \
    bash scripts/test-on-debian.sh --ns "$@" &
  ns=$!
  local status=0
  wait "$ns" || status=$?
  ns=""
  return $status
}

# However the script ends: whatever it started in namespaces killed, its
# run folder removed once nothing of that run holds its lock.
on_exit() {
  local status=$? lock
  set +e
  trap '' INT TERM HUP
  if [ -n "$ns" ]; then
    kill -KILL "$ns" 2>/dev/null
    wait "$ns" 2>/dev/null
  fi
  if [ -n "$run" ] && [ -d "$run" ]; then
    exec {run_lock}>&-
    exec {lock}>>"$run/.owner"
    if flock -w 60 "$lock"; then
      remove_safely "$run" || true
    else
      echo "test-on-debian: $run is still in use: left for the next run to remove" >&2
    fi
    exec {lock}>&-
  fi
  exit $status
}

# The mount points at or under DIR, deepest first, as the kernel lists them
# for this process.
mounts_under() {
  local dir=$1 point
  awk '{ print $5 }' /proc/self/mountinfo | while read -r point; do
    point=$(printf '%b' "$point")
    case $point in "$dir" | "$dir"/*) echo "$point" ;; esac
  done | LC_ALL=C sort -r
}

# Removes DIR, a leftover of this script's, once nothing is mounted under
# it: unmounts what is (an older version's runs left some), and where that
# fails says so, removes nothing, and returns 1. rm never crosses into
# another file system.
remove_safely() {
  local dir point left
  dir=$(realpath -m -- "$1")
  [ -e "$dir" ] || return 0
  local points=()
  mapfile -t points < <(mounts_under "$dir")
  for point in "${points[@]}"; do
    echo "test-on-debian: unmounting $point, left mounted by an earlier run" >&2
    umount "$point" || true
  done
  left=$(mounts_under "$dir" | paste -sd ' ')
  if [ -n "$left" ]; then
    echo "test-on-debian: cannot remove $dir: still mounted under it: $left" >&2
    echo "test-on-debian: unmount them (umount -R $dir, once nothing uses them) and run again; nothing was removed" >&2
    return 1
  fi
  rm -rf --one-file-system -- "$dir"
}

# This run's folder in the cache, locked while anything of the run lives;
# the folders of runs that died are removed first.
begin_run() {
  local lock dir old
  exec {lock}>"$cache/runs.lock"
  flock "$lock"
  for dir in "$cache"/run-*; do
    [ -d "$dir" ] || continue
    exec {old}>>"$dir/.owner"
    if flock -n "$old"; then
      say "removing $dir, left by a run that died"
      remove_safely "$dir" || { exec {old}>&- {lock}>&-; exit 1; }
    fi
    exec {old}>&-
  done
  run=$(mktemp -d "$cache/run-$release.XXXXXX")
  exec {run_lock}>"$run/.owner"
  flock "$run_lock"
  exec {lock}>&-
}

# Whether the root is whole and holds every package.
root_ready() {
  [ -f "$root/.complete" ] && [ -z "$(missing_packages)" ]
}

missing_packages() {
  if [ -f "$root/.packages" ]; then
    LC_ALL=C comm -13 "$root/.packages" <(echo "$packages")
  else
    echo "$packages"
  fi
}

# The root made, grown or brought up to date where it needs it, under its
# lock held alone; then that lock held shared for the rest of the run (a
# run that finds the root in use by another takes it as it is).
prepare_root() {
  exec {root_lock}>"$root.lock"
  if ! flock -n "$root_lock"; then
    if root_ready; then
      say "the Debian $release root is in use by another run: taken as it is, not brought up to date: $root"
      flock -s "$root_lock"
      return
    fi
    say "waiting for the other runs that use the Debian $release root, to change it"
    flock "$root_lock"
  fi
  remove_old_layout
  if [ ! -f "$root/.complete" ]; then
    make_root
  else
    local missing
    missing=$(missing_packages)
    if [ -n "$missing" ]; then
      say "installing into the Debian $release root the packages the project's list has gained:" $missing
      # shellcheck disable=SC2086
      in_ns grow_inside "$root" $missing 3>&1 >"$cache/$release.log" 2>&1 ||
        { tail -n 30 "$cache/$release.log"; fail "installing the new packages in the Debian $release root failed (log: $cache/$release.log)"; }
      sort -u "$root/.packages" <(echo "$packages") >"$root/.packages.new"
      mv "$root/.packages.new" "$root/.packages"
    fi
    if [ -n "$(find "$root/.refreshed" -mmin -"$refresh_minutes" 2>/dev/null)" ]; then
      say "the Debian $release root is cached, brought up to date $(date -r "$root/.refreshed" '+%F %H:%M'), again at most once a day: $root"
    else
      say "bringing the cached Debian $release root up to date (apt-get update and upgrade, at most once a day): $root"
      rm -f "$root/.refreshed"
      in_ns refresh_inside "$root" "$sources" 3>&1 >"$cache/$release.log" 2>&1 ||
        { tail -n 30 "$cache/$release.log"; fail "bringing the Debian $release root up to date failed (log: $cache/$release.log)"; }
      touch "$root/.refreshed"
    fi
  fi
  flock -s "$root_lock"
}

# The root, made anew: debootstrap, the apt sources, every package
# installed with the project's own setup script and all brought up to date,
# then marked complete and moved into place. Whatever is in the way, the
# remains of an interrupted making or removal, goes first.
make_root() {
  local new=$cache/$release.new
  remove_safely "$new" || exit 1
  if [ -e "$root" ]; then
    say "$root is not marked complete (an interrupted making or removal): removing it"
    remove_safely "$root" || exit 1
  fi
  say "making a Debian $release root in $root (from $mirror; log: $cache/$release.log)"
  # shellcheck disable=SC2086
  in_ns make_inside "$release" "$new" "$mirror" "$sources" $packages 3>&1 >"$cache/$release.log" 2>&1 ||
    { tail -n 30 "$cache/$release.log"; fail "making the Debian $release root failed (log: $cache/$release.log)"; }
  echo "$packages" >"$new/.packages"
  touch "$new/.refreshed" "$new/.complete"
  mv -T "$new" "$root"
}

# The roots of the former layout, one per package list (RELEASE-KEY, each
# with its lock, log and freeglut cache): removed, but one being made.
remove_old_layout() {
  local old lock
  for old in "$cache/$release"-*; do
    [[ ${old#"$cache/$release"-} =~ ^[0-9a-f]{12}$ ]] && [ -d "$old" ] || continue
    exec {lock}>>"$old.lock"
    if flock -n "$lock"; then
      say "removing $old, a root of the former layout (one per package list)"
      remove_safely "$old.new" && remove_safely "$old" && remove_safely "$old-freeglut" &&
        rm -f "$old.debootstrap.log" "$old.lock"
    fi
    exec {lock}>&-
  done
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

# In the namespaces, the first process: it ends at once on a signal (its
# end kills the rest), and runs the work in a second one, which a signal
# to the process group ends as it ends any process.
ns_first() {
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP
  bash scripts/test-on-debian.sh --ns-work "$@" &
  wait $!
}

# Mounts what a program in the root needs, in this namespace only.
mount_in() {
  local dir=$1
  mount -t proc proc "$dir/proc"
  mount -t sysfs sysfs "$dir/sys"
  mount --rbind /dev "$dir/dev"
  mount -t tmpfs tmpfs "$dir/dev/shm"
  mount -t tmpfs tmpfs "$dir/tmp"
  cp /etc/resolv.conf "$dir/etc/resolv.conf" 2>/dev/null || true
}

# Runs a command in the root DIR, with a bare environment.
in_root() {
  local dir=$1
  shift
  chroot "$dir" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"
}

# In the namespaces: a new root in NEW. Says each phase on fd 3.
make_inside() {
  local release=$1 new=$2 mirror=$3 sources=$4
  shift 4
  echo "test-on-debian: debootstrap $release (about 2 minutes)" >&3
  debootstrap --variant=minbase "$release" "$new" "$mirror"
  printf '%s' "$sources" >"$new/etc/apt/sources.list"
  printf '#!/bin/sh\nexit 101\n' >"$new/usr/sbin/policy-rc.d"  # start no services
  chmod +x "$new/usr/sbin/policy-rc.d"
  echo "test-on-debian: installing $# packages in the root and bringing it up to date (about 2 minutes)" >&3
  mount_in "$new"
  install_in "$new" "$@"
  in_root "$new" apt-get -y upgrade
  clean_in "$new"
}

# In the namespaces: packages installed into the root DIR (dpkg first
# finishing whatever an interrupted install or refresh left half done).
grow_inside() {
  local dir=$1
  shift
  mount_in "$dir"
  in_root "$dir" dpkg --configure -a
  install_in "$dir" "$@"
  clean_in "$dir"
}

# DIR's mounts made already.
install_in() {
  local dir=$1
  shift
  cp scripts/setup.sh "$dir/var/tmp/setup.sh"
  in_root "$dir" bash /var/tmp/setup.sh none "$@"
  rm -f "$dir/var/tmp/setup.sh"
}

# apt's downloads, not kept in the root.
clean_in() {
  local dir=$1
  rm -rf "$dir/var/cache/apt/archives/"*.deb "$dir/var/lib/apt/lists/"*_Packages
}

# In the namespaces: the root DIR brought up to date, its apt sources
# written anew first (the updates and security suites among them).
refresh_inside() {
  local dir=$1 sources=$2
  printf '%s' "$sources" >"$dir/etc/apt/sources.list"
  mount_in "$dir"
  in_root "$dir" dpkg --configure -a
  in_root "$dir" apt-get update
  in_root "$dir" apt-get -y upgrade
  clean_in "$dir"
}

# In the namespaces: an overlay over the root, the project and shared/
# copied in, the steps run, their logs copied out.
run_inside() {
  local release=$1 root=$2 run=$3 logs=$4
  shift 4
  local merged=$run/merged name
  mkdir -p "$run/upper" "$run/work" "$merged"
  mount -t overlay overlay -o "lowerdir=$root,upperdir=$run/upper,workdir=$run/work" "$merged"
  mount_in "$merged"
  mkdir -p "$merged/root/.cache/scene-viewer/freeglut"
  mount --bind "$root-freeglut" "$merged/root/.cache/scene-viewer/freeglut"
  mkdir -p "$merged/root/.cache/scene-viewer/ccache"
  mount --bind "$root-ccache" "$merged/root/.cache/scene-viewer/ccache"

  name=$(basename "$PWD")
  local project=/srv/$name
  scripts/copy-tree.sh "$merged$project"
  cp -r ../shared "$merged/srv/shared"
  chmod -R a-w "$merged/srv/shared"

  local status=0 step
  for step in "$@"; do
    # The screenshot is judged only once run.sh has made it; every other
    # step runs whatever came before.
    if [ "$step" = screenshot ] && grep -qx run.sh "$logs/failed-steps" 2>/dev/null; then continue; fi
    echo "test-on-debian: $release: $step"
    inner_step "$merged" "$project" "$step" 2>&1 | tee "$logs/$step.log" | sed -u "s/^/  $release| /" ||
      { status=1; echo "$step" >>"$logs/failed-steps"; }
  done

  local from
  for from in build-logs:test-logs build-windows/logs:windows-logs; do
    [ ! -d "$merged$project/${from%%:*}" ] || cp -r "$merged$project/${from%%:*}" "$logs/${from#*:}"
  done
  (cd "$merged$project" && find . -type d -name test-artifacts -prune -print) |
    while read -r dir; do mkdir -p "$logs/artifacts/$dir" && cp -r "$merged$project/$dir/." "$logs/artifacts/$dir/"; done
  return $status
}

# One step, in the root, with a bare environment.
inner_step() {
  local merged=$1 project=$2 step=$3
  local in=(chroot "$merged" env -i -C "$project")
  case $step in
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
  if [ ! -s "$logs/failed-steps" ]; then
    echo "test-on-debian: FAILED: Debian $release: setting up the run (logs in $shown/)" >&2
    return
  fi
  while read -r step; do
    echo
    echo "test-on-debian: FAILED: Debian $release: step $step; the end of $shown/$step.log:" >&2
    tail -n 60 "$logs/$step.log" | sed 's/^/  | /' >&2
  done <"$logs/failed-steps"
  echo "test-on-debian: FAILED: Debian $release: $(paste -sd, "$logs/failed-steps" | sed 's/,/, /g')" >&2
}

# Read whole before any of it runs (the run takes a while, and the file may
# be edited meanwhile); the namespaces run this file again, for their part.
case ${1:-} in
  --ns) shift; ns_first "$@"; exit ;;
  --ns-work) shift; "$@"; exit ;;
  *) main "$@"; exit ;;
esac
