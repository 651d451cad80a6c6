#!/usr/bin/env bash
# scripts/test-on-debian.sh and .ci/run, interrupted for real and run again,
# on a fake command set: a project holding the real scripts under check and
# stand-ins for the rest (setup.sh, test.sh, test-windows.sh), and on PATH a
# debootstrap that mounts proc in its target as the real one's second stage
# does, and a chroot that plays each step; either can hang where the real
# one takes its time ($FAKE_HANG). Each case interrupts the script where it
# hangs (SIGKILL, SIGTERM to it or to its process group, SIGINT to .ci/run
# or to its group), then checks that nothing is left mounted, that no
# process of the run lives on, that it did not go on to its next step, and
# that the next run passes and leaves no run folder behind. Then the root's
# own cases: a leftover .new with something mounted under it, a root
# without its .complete mark, a package list that grew, the once-a-day
# refresh, roots of the former layout, and two runs side by side.
# Needs root and the namespaces unshare makes; exits 77 (skipped) without.
#   debian_check.sh PROJECT-ROOT WORK-FOLDER
set -euo pipefail
src=$(realpath -- "$1")
work=$(realpath -m -- "$2")

skip() { echo "debian_check: skipped: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "needs root (it mounts, in namespaces of its own)"
unshare --mount --pid --fork --kill-child true 2>/dev/null || skip "unshare cannot make mount and process namespaces here"
command -v setpriv >/dev/null || skip "needs setpriv (util-linux)"
[ -f /usr/share/debootstrap/scripts/trixie ] || skip "needs debootstrap's release scripts (package debootstrap)"
# shellcheck source=scripts/debian-mirror.sh
source "$src/scripts/debian-mirror.sh"
host=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
debian_source /etc/apt /var/lib/apt/lists "$host" >/dev/null ||
  skip "this machine's apt sources list no Debian archive for '$host'"

if [ -d "$work" ]; then
  if grep -q " $work/" /proc/self/mountinfo; then echo "FAIL: $work has mounts left from before"; exit 1; fi
  rm -rf --one-file-system "$work"
fi
mkdir -p "$work/bin" "$work/shared"
project=$work/project
cache=$work/cache/scene-viewer/debian
token=debian-check-$$-$RANDOM
failures=0

fail() { echo "FAIL: $case: $*"; failures=$((failures + 1)); }

# The project: the scripts under check, copied, and stand-ins.
mkdir -p "$project/scripts" "$project/.ci"
cp "$src/.gitignore" "$project/"
cp "$src/.ci/run" "$project/.ci/run"
cp "$src/scripts/test-on-debian.sh" "$src/scripts/debian-mirror.sh" "$src/scripts/copy-tree.sh" "$project/scripts/"
cat >"$project/scripts/setup.sh" <<'EOF'
#!/usr/bin/env bash
# Stand-in: the package list from $FAKE_PACKAGES, and installs nothing.
if [ "${1:-}" = --list ]; then printf '%s\n' ${FAKE_PACKAGES:-pkg-a pkg-b}; fi
EOF
for name in test.sh test-windows.sh; do
  cat >"$project/scripts/$name" <<EOF
#!/usr/bin/env bash
# Stand-in for this machine's part of .ci/run.
echo "host $name" >>"\$FAKE_LOG"
if [[ " \${FAKE_HANG:-} " == *" host-$name "* ]]; then touch "\$FAKE_DIR/hanging-host-$name"; exec sleep 600; fi
EOF
done

cat >"$work/bin/debootstrap" <<'EOF'
#!/usr/bin/env bash
# Stand-in: debootstrap --variant=minbase RELEASE TARGET MIRROR. A tiny
# root; proc mounted in it as the second stage mounts it, and there it
# hangs where asked.
set -e
target=$3
echo "debootstrap $*" >>"$FAKE_LOG"
mkdir -p "$target"/{etc/apt,usr/sbin,var/tmp,var/cache/apt/archives,var/lib/apt/lists,proc,sys,dev,tmp,root,srv}
mount -t proc proc "$target/proc"
if [[ " ${FAKE_HANG:-} " == *" debootstrap "* ]]; then touch "$FAKE_DIR/hanging-debootstrap"; sleep 600; fi
umount "$target/proc"
EOF
cat >"$work/bin/chroot" <<'EOF'
#!/usr/bin/env bash
# Stand-in: chroot DIR COMMAND..., played on the host: installs noted in
# DIR/fake-installed, each step noted in $FAKE_LOG and hanging where asked.
dir=$1
shift
mountpoint -q "$dir/proc" || { echo "chroot stand-in: $dir/proc is not mounted"; exit 1; }
all=" $* "
case $all in
  *" /var/tmp/setup.sh none "*) words=${all##*setup.sh none }; echo "install ${words% }" >>"$FAKE_LOG"
                               printf '%s\n' $words >>"$dir/fake-installed"; exit 0 ;;
  *" apt-get "*) words=${all##*apt-get }; echo "apt ${words% }" >>"$FAKE_LOG"; exit 0 ;;
  *" dpkg "*) exit 0 ;;
  *" scripts/run.sh "*) step=run.sh ;;
  *" cmake "*) exit 0 ;;
  *png-match*) step=screenshot ;;
  *" scripts/test.sh "*) step=test.sh ;;
  *" scripts/test-windows.sh "*) step=test-windows.sh ;;
  *) echo "chroot stand-in: what is '$*'?"; exit 1 ;;
esac
echo "step $step" >>"$FAKE_LOG"
[ -f "$dir/srv/project/scripts/test-on-debian.sh" ] || { echo "chroot stand-in: no project in the root"; exit 1; }
if [[ " ${FAKE_HANG:-} " == *" $step "* ]]; then touch "$FAKE_DIR/hanging-$step"; exec sleep 600; fi
EOF
chmod +x "$work/bin/"* "$project/scripts/"*.sh

# Runs COMMAND in the project with the fake command set, in the background
# in a process group of its own, SIGINT at its default; $pid names it.
start() {
  rm -f "$work"/hanging-*
  (cd "$project" &&
     exec env --default-signal=INT DEBIAN_CHECK_TOKEN="$token" FAKE_LOG="$work/calls" FAKE_DIR="$work" \
       XDG_CACHE_HOME="$work/cache" PATH="$work/bin:$PATH" "${env[@]}" setsid "$@") >"$work/out" 2>&1 &
  pid=$!
}

# Waits until the fake command MARK hangs (or the run ends first).
await() {
  local mark=$work/hanging-$1 n=0
  until [ -e "$mark" ]; do
    kill -0 "$pid" 2>/dev/null || { fail "ended before it reached $1"; sed 's/^/  | /' "$work/out"; return 1; }
    sleep 0.1
  done
}

# The processes of the runs: those with the token in their environment.
leftovers() {
  local file
  grep -lz "^DEBIAN_CHECK_TOKEN=$token$" /proc/[0-9]*/environ 2>/dev/null | while read -r file; do
    echo "${file%/environ}: $(tr '\0' ' ' <"${file%/environ}/cmdline" 2>/dev/null)"
  done
}

# Waits for the run $pid to end, and sets $status to its status. A hang
# guard only (every stand-in hangs for 600 s): past 60 s the run is killed
# and counted as failing, WHEN.
finish() {
  local when=$1 n=0
  status=0
  while kill -0 "$pid" 2>/dev/null; do
    if [ $n -ge 600 ]; then
      fail "$when: still running after 60 s"
      sed 's/^/  | /' "$work/out"
      kill -KILL -- "-$pid"
      break
    fi
    sleep 0.1
    n=$((n + 1))
  done
  { wait "$pid"; } 2>/dev/null || status=$?
}

# After an interruption: the script ended (with STATUS, if given),
# nothing mounted under the work folder, no process of it left.
after() {
  local expected=$1 n=0
  finish "after the signal"
  [ -z "$expected" ] || [ "$status" = "$expected" ] || fail "ended with $status, not $expected"
  # The kernel ends a namespace's processes once its first one dies:
  # at once, but not within the waitpid above.
  n=0
  while [ -n "$(leftovers)" ] && [ $n -lt 100 ]; do sleep 0.1; n=$((n + 1)); done
  [ -z "$(leftovers)" ] || fail "processes left: $(leftovers)"
  ! grep " $work/" /proc/self/mountinfo | grep -q . || fail "mounted: $(grep " $work/" /proc/self/mountinfo | awk '{print $5}')"
}

# A run that must pass: SCRIPT-ARGS...; then no run folder, no .new.
passes() {
  : >"$work/calls"
  start bash scripts/test-on-debian.sh "$@"
  finish "a run that must pass"
  if [ $status -ne 0 ]; then
    fail "the run after it failed ($status):"
    sed 's/^/  | /' "$work/out"
    return
  fi
  [ $# -gt 1 ] || grep -q "test-on-debian: Debian trixie: passed" "$work/out" || fail "no 'passed' line: $(tail -n 3 "$work/out")"
  [ -f "$cache/trixie/.complete" ] || fail "no complete root after the run"
  [ ! -e "$cache/trixie/trixie.new" ] || fail "a new root moved inside the old one"
  [ ! -e "$cache/trixie.new" ] || fail "trixie.new left"
  [ -z "${others:-}" ] || return 0
  ! compgen -G "$cache/run-*" >/dev/null || fail "run folders left: $(echo "$cache"/run-*)"
  [ -z "$(leftovers)" ] || fail "processes left after the run: $(leftovers)"
}

# The interruptions: NAME, the command (the script, or .ci/run), where the
# stand-ins hang (the first one named is waited for first), the signal,
# whom it goes to (the command alone or its process group), the status
# expected, and a step that must not have run after it.
interruptions=(
  "kill-in-debootstrap    test-on-debian debootstrap             KILL command 137 -"
  "term-in-debootstrap    test-on-debian debootstrap             TERM command 143 -"
  "term-group-debootstrap test-on-debian debootstrap             TERM group   143 -"
  "term-in-test           test-on-debian test.sh                 TERM command 143 step:test-windows.sh"
  "term-group-in-test     test-on-debian test.sh                 TERM group   143 step:test-windows.sh"
  "kill-in-test           test-on-debian test.sh                 KILL command 137 step:test-windows.sh"
  "int-ci-run             ci-run         host-test.sh,debootstrap INT  command 130 host:test-windows.sh"
  "int-ci-run-group       ci-run         host-test.sh,debootstrap INT  group   130 host:test-windows.sh"
)
env=()
for row in "${interruptions[@]}"; do
  read -r case command hang signal whom expect next <<<"$row"
  before=$failures
  # Where the root's making hangs, there is no root yet; else there is one.
  if [[ $hang == *debootstrap* ]]; then rm -rf --one-file-system "$cache"; else passes trixie run.sh; fi
  : >"$work/calls"
  env=(FAKE_HANG="${hang//,/ }")
  if [ "$command" = ci-run ]; then start bash .ci/run; else start bash scripts/test-on-debian.sh trixie; fi
  for mark in ${hang//,/ }; do await "$mark" || break; done
  if [ $failures -ne $before ]; then kill -KILL -- "-$pid" 2>/dev/null; wait "$pid" || true; continue; fi
  if [ "$whom" = group ]; then kill -"$signal" -- "-$pid"; else kill -"$signal" "$pid"; fi
  after "$expect"
  if [ "$next" != - ] && grep -qx "${next/:/ }" "$work/calls"; then fail "went on to ${next#*:} after the signal"; fi
  # .ci/run ends its parts itself, and says so, rather than leave them to
  # their parent-death signal.
  if [ "$command" = ci-run ] && ! grep -q "^ci: .* interrupted: ending what it started" "$work/out"; then
    fail ".ci/run did not end its parts itself: $(tail -n 2 "$work/out")"
  fi
  env=()
  if [ "$command" = ci-run ]; then
    : >"$work/calls"
    start bash .ci/run
    finish "the .ci/run after it"
    [ $status -eq 0 ] || fail "the .ci/run after it failed: $(tail -n 5 "$work/out")"
    grep -q "^ci: passed" "$work/out" || fail "the .ci/run after it said no 'ci: passed'"
    after ""
  else
    [ "$signal" != KILL ] || ! compgen -G "$cache/run-*" >/dev/null || killed_run=yes
    passes trixie
    grep -qx "step test-windows.sh" "$work/calls" || fail "the run after it did not run every step"
    if [ "${killed_run:-}" = yes ]; then
      grep -q "left by a run that died" "$work/out" || fail "the next run did not say it removed the dead run's folder"
    fi
    killed_run=""
  fi
  [ $failures -ne $before ] || echo "ok: $case ($SECONDS s)"
done

# The root's own cases, each after a run that leaves a complete root.
case=leftover-new-mounted
passes trixie run.sh
rm -rf --one-file-system "$cache/trixie"
mkdir -p "$cache/trixie.new/proc"
mount -t tmpfs tmpfs "$cache/trixie.new/proc"
touch "$cache/trixie.new/proc/kept"
# Held busy: it cannot be unmounted, so nothing may be removed.
(cd "$cache/trixie.new/proc" && exec sleep 600) &
busy=$!
status=0
(cd "$project" && env XDG_CACHE_HOME="$work/cache" PATH="$work/bin:$PATH" FAKE_LOG="$work/calls" \
   bash scripts/test-on-debian.sh trixie run.sh) >"$work/out" 2>&1 || status=$?
[ $status -ne 0 ] || fail "went on with $cache/trixie.new/proc mounted and busy"
grep -q "cannot remove $cache/trixie.new: still mounted under it" "$work/out" || fail "did not say why: $(tail -n 3 "$work/out")"
[ -f "$cache/trixie.new/proc/kept" ] || fail "removed files under a mount point"
kill "$busy"; wait "$busy" || true
passes trixie run.sh
grep -q "unmounting $cache/trixie.new/proc" "$work/out" || fail "did not say it unmounted the leftover mount"
[ $failures -ne 0 ] || echo "ok: $case"

case=root-not-complete
before=$failures
rm "$cache/trixie/.complete"
passes trixie run.sh
grep -q "^debootstrap " "$work/calls" || fail "did not make the root anew"
[ $failures -ne $before ] || echo "ok: $case ($SECONDS s)"

case=packages-grown
before=$failures
env=(FAKE_PACKAGES="pkg-a pkg-b pkg-c")
passes trixie run.sh
env=()
grep -q "^debootstrap " "$work/calls" && fail "made a new root for a grown package list"
grep -qx "install pkg-c" "$work/calls" || fail "did not install the new package alone: $(grep ^install "$work/calls")"
grep -qx "pkg-c" "$cache/trixie/.packages" || fail "the root's package list lacks pkg-c"
passes trixie run.sh
grep -q "^install " "$work/calls" && fail "installed again: $(grep ^install "$work/calls")"
[ $failures -ne $before ] || echo "ok: $case ($SECONDS s)"

case=refreshed-once-a-day
before=$failures
passes trixie run.sh
grep -q "^apt " "$work/calls" && fail "brought a root up to date that was refreshed just now"
grep -q "brought up to date .*, again at most once a day" "$work/out" || fail "did not say when it was brought up to date"
touch -d '25 hours ago' "$cache/trixie/.refreshed"
passes trixie run.sh
grep -qx "apt update" "$work/calls" && grep -qx "apt -y upgrade" "$work/calls" || fail "did not bring a day-old root up to date: $(grep ^apt "$work/calls")"
grep -q " $host-security" /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list 2>/dev/null &&
  { grep -q " trixie-security main$" "$cache/trixie/etc/apt/sources.list" || fail "the root's sources lack trixie-security"; }
grep -q " trixie main$" "$cache/trixie/etc/apt/sources.list" || fail "the root's sources lack trixie"
[ $failures -ne $before ] || echo "ok: $case ($SECONDS s)"

case=former-layout
before=$failures
old=$cache/trixie-0123456789ab
mkdir -p "$old/usr" "$old-freeglut" && touch "$old/.complete" "$old.lock" "$old.debootstrap.log"
passes trixie run.sh
compgen -G "$old*" >/dev/null && fail "left a root of the former layout: $(echo "$old"*)"
[ $failures -ne $before ] || echo "ok: $case ($SECONDS s)"

case=side-by-side
before=$failures
env=(FAKE_HANG=test.sh)
start bash scripts/test-on-debian.sh trixie
first=$pid
await test.sh
env=()
others=yes
passes trixie run.sh
others=""
grep -q "this one's logs go in build-debian/trixie-2/" "$work/out" || fail "the second run did not say where its logs go"
[ -f "$project/build-debian/trixie-2/run.sh.log" ] || fail "the second run's log is not in build-debian/trixie-2"
[ -f "$project/build-debian/trixie/test.sh.log" ] || fail "the second run removed the first one's logs"
grep -q "in use by another run: taken as it is" "$work/out" || fail "the second run did not say the root is in use"
pid=$first
kill -TERM "$pid"
after 143
passes trixie run.sh
[ $failures -ne $before ] || echo "ok: $case ($SECONDS s)"

[ -n "${DEBIAN_CHECK_KEEP:-}" ] || rm -rf --one-file-system "$work"
[ $failures -eq 0 ] || { echo "debian_check: $failures check(s) failed"; exit 1; }
echo "debian_check: passed"
