#!/usr/bin/env bash
# Runs the project on another Debian release as a new user there would, from
# this Debian machine: in a minimal root of that release (debootstrap
# --variant=minbase), the project copied in without .git and with a copy of
# ../shared beside it, without write bits, as CI has it, and there, each
# with a bare environment (env -i):
#   1. scripts/run.sh, with no display: its screenshot must match
#      docs/screenshot.png (png-match, the pixel tests' tolerance);
#   2. the test command, scripts/test.sh, under CI=true;
#   3. the Windows check, scripts/test-windows.sh, under CI=true.
#   scripts/test-on-debian.sh RELEASE [STEP...]
#   scripts/test-on-debian.sh RELEASE --root-only    makes the root, if need be
# RELEASE is a release's code name, for example trixie; the STEPs named
# (run.sh, screenshot, test.sh, test-windows.sh) run alone, in that order,
# where given (screenshot needs run.sh).
# Needs root (debootstrap, chroot, mounts). The package mirror is this
# machine's own, from its apt sources.
#
# The root, with every package the project's commands install already
# installed (scripts/setup.sh --list windows), is made once per machine in
# ${XDG_CACHE_HOME:-~/.cache}/scene-viewer/debian/RELEASE-KEY, KEY made of
# the recipe, the release, the architecture and that package list, so that
# a change to any of them makes a new one beside the old: locked while it is
# made, and moved into place only once complete. Remove that folder to clear
# it. Each run works in an overlay over the root that it throws away at the
# end, in mount and process namespaces of its own: whatever way it ends,
# nothing it mounted or started outlives it. freeglut's cache of the
# release's runs (scripts/freeglut-cache.sh) is kept beside the root.
#
# Its logs, and those of the test command's passes, the Windows check's
# steps and any failing test's pictures, are copied out into
# build-debian/RELEASE/. A step that fails is named, with the release and
# the end of its log, which names the failing passes and tests.
set -euo pipefail
cd "$(dirname "$0")/.."

recipe=1
all_steps=(run.sh screenshot test.sh test-windows.sh)

usage() {
  echo "usage: scripts/test-on-debian.sh RELEASE [STEP...], STEPs among: ${all_steps[*]}" >&2
  exit 2
}

# The URI of this machine's own Debian archive: the source of its own
# release in /etc/apt/sources.list.d/*.sources, *.list or
# /etc/apt/sources.list.
host_mirror() {
  local codename file uri
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    uri=$(awk -v suite="$codename" '
      /^[ \t]*$/ { if (ok && uri) { print uri; exit } ok = 0; uri = ""; next }
      tolower($1) == "uris:" { uri = $2 }
      tolower($1) == "suites:" { for (i = 2; i <= NF; i++) if ($i == suite) ok = 1 }
      END { if (ok && uri) print uri }' "$file" | head -n 1)
    [ -z "$uri" ] || { echo "$uri"; return; }
  done
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    uri=$(sed -E 's/\[[^]]*\]//' "$file" |
          awk -v suite="$codename" '$1 == "deb" && $3 == suite { print $2; exit }')
    [ -z "$uri" ] || { echo "$uri"; return; }
  done
  return 1
}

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
  [ "$(id -u)" -eq 0 ] || { echo "test-on-debian: needs root (debootstrap, chroot, mounts)" >&2; exit 1; }
  scripts/setup.sh none debootstrap
  [ -f "/usr/share/debootstrap/scripts/$release" ] ||
    { echo "test-on-debian: debootstrap knows no release '$release'" >&2; exit 1; }
  local mirror
  mirror=$(host_mirror) || { echo "test-on-debian: no Debian source in this machine's apt sources" >&2; exit 1; }

  local packages key cache
  packages=$(scripts/setup.sh --list windows | sort -u)
  key=$(printf 'recipe %s\nrelease %s\narch %s\n%s\n' "$recipe" "$release" \
          "$(dpkg --print-architecture)" "$packages" | sha256sum | cut -c1-12)
  cache=${XDG_CACHE_HOME:-~/.cache}/scene-viewer/debian
  root=$cache/$release-$key
  mkdir -p "$cache"
  make_root "$mirror" "$packages"
  [ -z "$root_only" ] || return 0

  logs=$PWD/build-debian/$release
  rm -rf "$logs"
  mkdir -p "$logs" "$root-freeglut"
  run=$(mktemp -d "$cache/run-$release.XXXXXX")
  trap 'rm -rf "$run"' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  local status=0
  unshare --mount --pid --fork --kill-child bash scripts/test-on-debian.sh --inside \
    "$release" "$root" "$run" "$logs" "${steps[@]}" || status=$?
  if [ $status -ne 0 ]; then
    failed_steps
    exit 1
  fi
  echo "test-on-debian: Debian $release: passed (logs in build-debian/$release/)"
}

# The root, made once: debootstrap, then every package installed with the
# project's own setup script, then marked complete and moved into place.
make_root() {
  local mirror=$1 packages=$2
  exec 9>"$root.lock"
  flock 9
  if [ -f "$root/.complete" ]; then
    exec 9>&-
    echo "test-on-debian: the Debian $release root is cached: $root"
    return
  fi
  local new=$root.new
  rm -rf "$new"
  echo "test-on-debian: making a Debian $release root in $root (from $mirror)"
  debootstrap --variant=minbase "$release" "$new" "$mirror" >"$root.debootstrap.log" 2>&1 ||
    { tail -n 20 "$root.debootstrap.log"; echo "test-on-debian: debootstrap failed" >&2; exit 1; }
  cp scripts/setup.sh "$new/var/tmp/setup.sh"
  printf '#!/bin/sh\nexit 101\n' >"$new/usr/sbin/policy-rc.d"  # start no services
  chmod +x "$new/usr/sbin/policy-rc.d"
  # shellcheck disable=SC2086
  unshare --mount --pid --fork --kill-child bash scripts/test-on-debian.sh --install "$new" $packages ||
    { echo "test-on-debian: installing the packages in the Debian $release root failed" >&2; exit 1; }
  rm -f "$new/var/tmp/setup.sh"
  rm -rf "$new/var/cache/apt/archives/"*.deb "$new/var/lib/apt/lists/"*_Packages
  touch "$new/.complete"
  mv "$new" "$root"
  exec 9>&-
}

# Mounts what a program in the root needs, in this namespace only.
mount_in() {
  local dir=$1
  mount --make-rprivate /
  mount -t proc proc "$dir/proc"
  mount -t sysfs sysfs "$dir/sys"
  mount --rbind /dev "$dir/dev"
  mount -t tmpfs tmpfs "$dir/dev/shm"
  mount -t tmpfs tmpfs "$dir/tmp"
  cp /etc/resolv.conf "$dir/etc/resolv.conf" 2>/dev/null || true
}

# Inside the namespaces: the packages installed into a new root.
install_inside() {
  local dir=$1
  shift
  mount_in "$dir"
  chroot "$dir" env -i bash /var/tmp/setup.sh none "$@"
}

# Inside the namespaces: an overlay over the root, the project and shared/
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
    test.sh) "${in[@]}" CI=true bash scripts/test.sh --all --no-matrix ;;
    test-windows.sh) "${in[@]}" CI=true bash scripts/test-windows.sh ;;
  esac
}

# After a failure: the release, each step that failed, and the end of its
# log.
failed_steps() {
  local step
  if [ ! -s "$logs/failed-steps" ]; then
    echo "test-on-debian: FAILED: Debian $release: setting up the run (logs in build-debian/$release/)" >&2
    return
  fi
  while read -r step; do
    echo
    echo "test-on-debian: FAILED: Debian $release: step $step; the end of build-debian/$release/$step.log:" >&2
    tail -n 60 "$logs/$step.log" | sed 's/^/  | /' >&2
  done <"$logs/failed-steps"
  echo "test-on-debian: FAILED: Debian $release: $(paste -sd, "$logs/failed-steps" | sed 's/,/, /g')" >&2
}

# Read whole before any of it runs (the run takes a while, and the file may
# be edited meanwhile); the namespaces run this file again, for their part.
case ${1:-} in
  --inside) shift; run_inside "$@"; exit ;;
  --install) shift; install_inside "$@"; exit ;;
  *) main "$@"; exit ;;
esac
