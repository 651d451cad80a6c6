#!/usr/bin/env bash
# The Debian package as a user installs it, in a fresh root of a Debian
# release made for this run alone (mmdebstrap --variant=apt, with man-db):
#   1. `apt-get install ./scene-viewer_*.deb` succeeds and installs no -dev
#      package;
#   2. the command of the desktop entry's Exec line, run in the root on a
#      private Xvfb (by tools/viewer-headless, outside), draws the reference
#      picture (png-match, the pixel tests' tolerance);
#   3. `man scene-viewer` renders, with no warning from `man --warnings`;
#   4. `apt-get purge scene-viewer` removes every file the package had, and
#      with `apt-get autoremove --purge` the root's files are those it had
#      before the install (the caches, apt's and dpkg's state and the logs
#      aside).
#   tests/package/debian-root.sh RELEASE DEB VIEWER-HEADLESS PNG-MATCH REFERENCE.png ARTIFACTS
# DEB is the package, or the folder that holds it. Needs root. The mirror is this machine's own Debian archive, from its apt
# sources (scripts/debian-mirror.sh). The packages downloaded are kept in
# ${XDG_CACHE_HOME:-~/.cache}/scene-viewer/package-roots/RELEASE-debs and
# given to the next run's root. The root is made in a folder of its own
# under ${TMPDIR:-/tmp}, in mount and process namespaces of their own
# (unshare), so that whatever mmdebstrap mounts is gone with them; the
# folder is removed when the test ends, or, if it was killed, by the next
# run. A check that cannot run is skipped (status 77), or fails under CI=true.
set -euo pipefail
export PATH HOME=${HOME:-~}
self=$(realpath -- "$0")
cd "$(dirname "$self")/../.."

say() { echo "debian-root: $*"; }
fail() { echo "debian-root: FAILED: $*" >&2; exit 1; }
skip() {
  [ "${CI:-}" != true ] || fail "cannot run under CI: $*"
  echo "debian-root: SKIPPED: $*"
  exit 77
}

# The checks, run by mmdebstrap's customize hook on the finished root R.
checks() {
  local R=$1 debs=$2 deb=$3 headless=$4 match=$5 reference=$6 artifacts=$7
  in_root() { chroot "$R" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }
  files_of_root() {
    (cd "$R" && find . -xdev \( -path ./proc -o -path ./sys -o -path ./dev -o -path ./run -o -path ./tmp \
       -o -path ./var/cache -o -path ./var/lib/apt -o -path ./var/lib/dpkg -o -path ./var/log \) -prune \
       -o -print | LC_ALL=C sort)
  }
  local before packages_before
  before=$(files_of_root)
  packages_before=$(in_root dpkg-query -W -f='${Package}\n' | sort)

  say "1. apt-get install ./$(basename "$deb")"
  cp "$deb" "$R/tmp/"
  chroot "$R" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
    sh -c "cd /tmp && apt-get install -y -q ./$(basename "$deb")" >"$artifacts/apt-install.log" 2>&1 ||
    { tail -n 30 "$artifacts/apt-install.log"; fail "apt-get install ./$(basename "$deb") failed"; }
  # The packages downloaded, for the next run: this run's set replaces the
  # cache's.
  flock "$debs.lock" sh -c 'rm -rf "$1.new" && mkdir -p "$1.new" && cp "$2"/var/cache/apt/archives/*.deb "$1.new/" &&
    rm -rf "$1" && mv "$1.new" "$1"' sh "$debs" "$R"
  local added dev
  added=$(comm -13 <(echo "$packages_before") <(in_root dpkg-query -W -f='${Package}\n' | sort))
  say "   installed $(echo "$added" | wc -l) packages:" $added
  dev=$(echo "$added" | grep -- '-dev$' || true)
  [ -z "$dev" ] || fail "the install pulled in -dev packages:" $dev

  say "2. the desktop entry's Exec, on Xvfb"
  local exec
  exec=$(sed -n 's/^Exec=//p' "$R/usr/share/applications/scene-viewer.desktop")
  [ -n "$exec" ] || fail "the desktop entry has no Exec line"
  say "   Exec=$exec"
  # The viewer runs in the root, as a user would, with a home of its own
  # (where Mesa keeps its shader cache); the X server, outside, is reached
  # through its abstract socket, which a chroot shares.
  mkdir -p "$R/tmp/home"
  printf '#!/bin/sh\nexec chroot "%s" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/tmp/home XDG_CACHE_HOME=/tmp/home/.cache DISPLAY="$DISPLAY" LP_NUM_THREADS=1 %s "$@"\n' \
    "$R" "$exec" >"$artifacts/exec.sh"
  chmod +x "$artifacts/exec.sh"
  "$headless" "$artifacts/exec.sh" "$artifacts/installed.png" >"$artifacts/viewer-headless.log" 2>&1 ||
    { cat "$artifacts/viewer-headless.log"; fail "the installed viewer drew no picture"; }
  "$match" "$artifacts/installed.png" "$reference" ||
    fail "the installed viewer's picture ($artifacts/installed.png) differs from $reference"
  say "   its picture matches $(basename "$reference")"

  say "3. man scene-viewer"
  local page warnings
  page=$(in_root env MANWIDTH=80 man scene-viewer 2>&1) || fail "man scene-viewer failed: $page"
  for section in NAME SYNOPSIS "THE CONTROL PANEL" KEYS OPTIONS "EXIT STATUS"; do
    grep -q "^$section" <<<"$page" || fail "the manual page shows no $section: $page"
  done
  warnings=$(in_root env MANWIDTH=80 man --warnings scene-viewer 2>&1 >/dev/null) || true
  [ -z "$warnings" ] || fail "man --warnings scene-viewer: $warnings"
  say "   renders, $(wc -l <<<"$page") lines, no warnings"

  say "4. apt-get purge scene-viewer"
  local owned left after
  owned=$(in_root dpkg-query -L scene-viewer)
  in_root apt-get purge -y -q scene-viewer >"$artifacts/apt-purge.log" 2>&1 ||
    { cat "$artifacts/apt-purge.log"; fail "apt-get purge failed"; }
  left=$(while IFS= read -r f; do [ -d "$R$f" ] || [ ! -e "$R$f" ] || echo "$f"; done <<<"$owned")
  [ -z "$left" ] || fail "files of the package left after the purge:" $left
  in_root apt-get autoremove --purge -y -q >>"$artifacts/apt-purge.log" 2>&1 ||
    { cat "$artifacts/apt-purge.log"; fail "apt-get autoremove --purge failed"; }
  after=$(files_of_root)
  if [ "$before" != "$after" ]; then
    diff <(echo "$before") <(echo "$after") | head -n 40
    fail "the root's files after the purge differ from those before the install (above)"
  fi
  say "   no file left; the root as before the install"
  rm -f "$R/tmp/$(basename "$deb")"
}

# In namespaces of its own: the root made, checked, its packages cached.
inside() {
  local release=$1 mirror=$2 work=$3 debs=$4 fd
  shift 4
  # No descriptor but the standard three passed on: mmdebstrap hands apt a
  # descriptor above the ones it finds open, and apt gives it to /bin/sh
  # (`cat >&15`), which takes no number above 9 (the test command's runner
  # leaves several open).
  for fd in /proc/self/fd/*; do
    fd=${fd##*/}
    [ "$fd" -le 2 ] || eval "exec $fd>&-" 2>/dev/null || true
  done
  # mmdebstrap's own temporary files in the run's folder too.
  TMPDIR=$work mmdebstrap --mode=root --variant=apt --include=man-db --skip=essential/unlink \
    --aptopt='Acquire::Languages "none"' \
    --setup-hook='mkdir -p "$1/var/cache/apt/archives"' \
    --setup-hook="flock '$debs.lock' sh -c 'cp \"$debs\"/*.deb \"\$1/var/cache/apt/archives/\" 2>/dev/null || true' sh \"\$1\"" \
    --customize-hook="bash '$self' --checks \"\$1\" '$debs' $(printf "'%s' " "$@")" \
    "$release" "$work/root" "deb $mirror $release main"
}

main() {
  local release=$1 deb headless match reference artifacts
  deb=$(realpath -m -- "$2")
  # DEB may be the folder that holds it.
  [ ! -d "$deb" ] || deb=$(find "$deb" -maxdepth 1 -name 'scene-viewer_*.deb' | head -n 1)
  headless=$(realpath -- "$3") match=$(realpath -- "$4")
  reference=$(realpath -- "$5") artifacts=$(realpath -m -- "$6")
  [ "$(id -u)" -eq 0 ] || skip "needs root (mmdebstrap, chroot, namespaces)"
  command -v mmdebstrap >/dev/null || skip "mmdebstrap is not installed (scripts/setup.sh release installs it)"
  [ -f "$deb" ] || skip "no package in $2: the test package_deb, which makes it, made none (skipped?)"
  # A package is for the release it was built on and the later ones.
  local built_on order=(bookworm trixie forky) i mine=-1 theirs=-1
  built_on=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  for i in "${!order[@]}"; do
    [ "${order[$i]}" != "$release" ] || theirs=$i
    [ "${order[$i]}" != "$built_on" ] || mine=$i
  done
  if [ $theirs -ge 0 ] && [ $theirs -lt $mine ]; then
    echo "debian-root: SKIPPED: a package built on Debian $built_on is not for the older $release; $release is checked with the package built there"
    exit 77
  fi

  # shellcheck source=scripts/debian-mirror.sh
  source scripts/debian-mirror.sh
  local found mirror
  found=$(debian_source /etc/apt /var/lib/apt/lists "$built_on") ||
    skip "no Debian archive for $built_on in this machine's apt sources"
  mirror=${found%%$'\t'*}

  local cache tmp
  cache=$(realpath -m -- "${XDG_CACHE_HOME:-$HOME/.cache}/scene-viewer/package-roots")
  tmp=${TMPDIR:-/tmp}
  mkdir -p "$cache" "$artifacts"
  rm -f "$artifacts"/*.png "$artifacts"/*.log
  # shellcheck source=tests/package/temp-folder.sh
  source tests/package/temp-folder.sh
  temp_folder scene-viewer-root
  work=$temp
  ns=""
  trap 'status=$?; trap "" INT TERM HUP; [ -z "$ns" ] || { kill -KILL "$ns" 2>/dev/null; wait "$ns" 2>/dev/null; }; rm -rf --one-file-system "$work"; exit $status' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP

  # Where / is no mount point (a chroot of a plain folder), a namespace's
  # mounts cannot be made private, and mmdebstrap's could reach the parent's.
  unshare --mount --propagation private true 2>/dev/null ||
    skip "the mounts of a namespace cannot be made private here (is / a chroot of a plain folder, not a mount?)"
  say "a fresh Debian $release root (mmdebstrap, from $mirror) in $work"
  setpriv --pdeathsig KILL unshare --mount --propagation private --pid --fork --kill-child \
    bash "$self" --inside "$release" "$mirror" "$work" "$cache/$release-debs" \
    "$deb" "$headless" "$match" "$reference" "$artifacts" >"$artifacts/mmdebstrap.log" 2>&1 &
  ns=$!
  local status=0
  wait "$ns" || status=$?
  ns=""
  grep '^debian-root: ' "$artifacts/mmdebstrap.log" || true
  if [ $status -ne 0 ]; then
    tail -n 20 "$artifacts/mmdebstrap.log"
    fail "Debian $release (the log: $artifacts/mmdebstrap.log)"
  fi
  say "Debian $release: passed"
}

case ${1:-} in
  --checks) shift; checks "$@" ;;
  --inside) shift; inside "$@" ;;
  *) [ $# -eq 6 ] || { echo "usage: tests/package/debian-root.sh RELEASE DEB VIEWER-HEADLESS PNG-MATCH REFERENCE.png ARTIFACTS" >&2; exit 2; }
     main "$@" ;;
esac
