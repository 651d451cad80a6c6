#!/usr/bin/env bash
# scripts/test-on-debian.sh and .ci/run, run for real on a fake command set:
# a project holding the real scripts under check and stand-ins for the rest
# (setup.sh, test.sh, test-windows.sh), and on PATH an mmdebstrap that
# mounts in its target as the real one does, and a chroot that plays each
# step; any of them hangs where asked ($FAKE_HANG), and a step fails where a
# package it needs ($FAKE_NEEDS) is not in the root.
#   - interruptions: each signal, to the command or to its process group, at
#     each stage of each command; then no process of the run is left, nothing
#     is mounted, the next stage did not start, and the next run passes and
#     leaves no run folder or half-made root;
#   - the package list changed every way: a root of its own each time, and
#     each verdict that of a run on a fresh cache;
#   - the day-old root made anew, a leftover with something mounted under it
#     refused, the former layout removed, two runs side by side in one
#     checkout, and two .ci/run in two clones sharing one cache.
# Needs root and the namespaces unshare makes; without, it exits 77
# (skipped), or, under CI=true, fails saying why.
#   debian_check.sh PROJECT-ROOT WORK-FOLDER
set -euo pipefail
src=$(realpath -- "$1")
work=$(realpath -m -- "$2")

skip() {
  [ "${CI:-}" != true ] || { echo "debian_check: FAILED: cannot run under CI: $*"; exit 1; }
  echo "debian_check: skipped: $*"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "needs root (it mounts, in namespaces of its own)"
why=$(bash "$src/scripts/test-on-debian.sh" --can-run 2>&1) || skip "${why#test-on-debian: }"
# shellcheck source=scripts/debian-mirror.sh
source "$src/scripts/debian-mirror.sh"
host=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
debian_source /etc/apt /var/lib/apt/lists "$host" >/dev/null ||
  skip "this machine's apt sources list no Debian archive for '$host'"
# Whatever ends this test, nothing it started outlives it.
# shellcheck source=scripts/own-processes.sh
source "$src/scripts/own-processes.sh"
own_processes "$@"

if [ -d "$work" ]; then
  if grep -q " $work/" /proc/self/mountinfo; then echo "FAIL: $work has mounts left from before"; exit 1; fi
  rm -rf --one-file-system "$work"
fi
# The runs' overlays want a file system that takes an upper folder, which an
# overlay (the Debian check's own root) does not: a tmpfs, gone with the test.
mkdir -p "$work"
mount -t tmpfs tmpfs "$work"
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
cp "$src/scripts/"{test-on-debian.sh,debian-mirror.sh,copy-tree.sh,own-processes.sh} "$project/scripts/"
cat >"$project/scripts/setup.sh" <<'EOF'
#!/usr/bin/env bash
# Stand-in: the package list from $FAKE_PACKAGES; installs nothing.
if [ "${1:-}" = --list ]; then printf '%s\n' ${FAKE_PACKAGES:-pkg-a pkg-b}; exit 0; fi
echo "setup $*" >>"$FAKE_LOG"
if [ "$*" = "none mmdebstrap" ] && [[ " ${FAKE_HANG:-} " == *" host-setup "* ]]; then
  touch "$FAKE_DIR/hanging-host-setup"; exec sleep 600
fi
EOF
for name in test.sh test-windows.sh; do
  cat >"$project/scripts/$name" <<EOF
#!/usr/bin/env bash
# Stand-in for this machine's part of .ci/run.
echo "host $name" >>"\$FAKE_LOG"
if [[ " \${FAKE_HANG:-} " == *" host-$name "* ]]; then touch "\$FAKE_DIR/hanging-host-$name"; exec sleep 600; fi
EOF
done

cat >"$work/bin/mmdebstrap" <<'EOF'
#!/usr/bin/env bash
# Stand-in: mmdebstrap [OPTION...] RELEASE TARGET SOURCE...: a tiny root, its
# packages (from the hook that runs setup.sh) noted in TARGET/fake-installed;
# a tmpfs mounted in it while it works, as the real one mounts proc.
set -e
args=()
for arg; do
  case $arg in
    --customize-hook=*"setup.sh none "*) packages=${arg##*setup.sh none } ;;
    --*) ;;
    *) args+=("$arg") ;;
  esac
done
target=${args[1]}
echo "mmdebstrap ${args[0]}: $packages" >>"$FAKE_LOG"
echo "$target" >>"$FAKE_DIR/made"
mkdir -p "$target"/{etc/apt,proc,sys,dev,tmp,root,srv}
printf '%s\n' "${args[@]:2}" >"$target/etc/apt/sources.list"
mount -t tmpfs tmpfs "$target/proc"
if [[ " ${FAKE_HANG:-} " == *" mmdebstrap "* ]]; then touch "$FAKE_DIR/hanging-mmdebstrap"; sleep 600; fi
printf '%s\n' $packages >"$target/fake-installed"
umount "$target/proc"
EOF
cat >"$work/bin/chroot" <<'EOF'
#!/usr/bin/env bash
# Stand-in: chroot DIR COMMAND..., played on the host: each step noted in
# $FAKE_LOG, failing where a package of $FAKE_NEEDS is not in the root,
# hanging where asked, else taking $FAKE_STEP_SECONDS.
dir=$1
shift
mountpoint -q "$dir/proc" || { echo "chroot stand-in: $dir/proc is not mounted"; exit 1; }
case " $* " in
  *" scripts/run.sh "*) step=run.sh ;;
  *" cmake "*) exit 0 ;;
  *png-match*) step=screenshot ;;
  *" scripts/test.sh "*) step=test.sh ;;
  *" scripts/test-windows.sh "*) step=test-windows.sh ;;
  *) echo "chroot stand-in: what is '$*'?"; exit 1 ;;
esac
echo "step $step" >>"$FAKE_LOG"
compgen -G "$dir/srv/*/scripts/test-on-debian.sh" >/dev/null || { echo "chroot stand-in: no project in the root"; exit 1; }
for package in ${FAKE_NEEDS:-}; do
  grep -qx "$package" "$dir/fake-installed" ||
    { echo "make: *** No rule to make target 'viewer-headless' (no $package)"; exit 1; }
done
if [[ " ${FAKE_HANG:-} " == *" $step "* ]]; then touch "$FAKE_DIR/hanging-$step"; exec sleep 600; fi
sleep "${FAKE_STEP_SECONDS:-0}"
EOF
chmod +x "$work/bin/"* "$project/scripts/"*.sh

# Runs COMMAND in the project PROJECT (default $project) with the fake
# command set and the environment in $env, in the background in a process
# group of its own, SIGINT at its default, its output in OUT (default
# $work/out); $pid names it.
start() {
  local dir=${in_project:-$project} out=${out:-$work/out}
  rm -f "$work"/hanging-*
  (cd "$dir" &&
     exec env --default-signal=INT DEBIAN_CHECK_TOKEN="$token" FAKE_LOG="$work/calls" FAKE_DIR="$work" \
       XDG_CACHE_HOME="${cache_home:-$work/cache}" PATH="$work/bin:$PATH" "${env[@]}" setsid "$@") >"$out" 2>&1 &
  pid=$!
}

# Waits until the fake command MARK hangs (or the run ends first).
await() {
  local mark=$work/hanging-$1
  until [ -e "$mark" ]; do
    kill -0 "$pid" 2>/dev/null || { fail "ended before it reached $1"; sed 's/^/  | /' "$work/out"; return 1; }
    sleep 0.05
  done
}

# The processes of the runs: those with the token in their environment
# (grep fails for those that end while it reads).
leftovers() {
  local file
  { grep -lz "^DEBIAN_CHECK_TOKEN=$token$" /proc/[0-9]*/environ 2>/dev/null || true; } | while read -r file; do
    echo "${file%/environ}: $(tr '\0' ' ' 2>/dev/null <"${file%/environ}/cmdline")"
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

# After an interruption: the command ended (with STATUS, if given), nothing
# mounted under the work folder, no process of it left.
after() {
  local expected=$1
  finish "after the signal"
  [ -z "$expected" ] || [ "$status" = "$expected" ] || fail "ended with $status, not $expected: $(tail -n 3 "$work/out")"
  # After a SIGKILL, the kernel ends a namespace's processes once its first
  # one dies: at once, but not within the waitpid above.
  local n=0
  while [ -n "$(leftovers)" ] && [ $n -lt 50 ]; do sleep 0.1; n=$((n + 1)); done
  [ -z "$(leftovers)" ] || fail "processes left: $(leftovers)"
  ! grep " $work/" /proc/self/mountinfo | grep -q . || fail "mounted: $(grep " $work/" /proc/self/mountinfo | awk '{print $5}')"
}

# A run that must pass, SCRIPT-ARGS...; then no run folder, no half-made
# root, nothing of it left.
passes() {
  : >"$work/calls"
  start bash scripts/test-on-debian.sh "$@"
  finish "a run that must pass"
  if [ $status -ne 0 ]; then
    fail "a run that must pass failed ($status):"
    sed 's/^/  | /' "$work/out"
    return
  fi
  [ $# -gt 1 ] || grep -q "test-on-debian: Debian trixie: passed" "$work/out" || fail "no 'passed' line: $(tail -n 3 "$work/out")"
  compgen -G "$cache/trixie.*/root" >/dev/null || fail "no root after the run"
  ! compgen -G "$cache/trixie.*/root.*" >/dev/null || fail "left: $(echo "$cache"/trixie.*/root.*)"
  [ -z "${others:-}" ] || return 0
  ! compgen -G "$cache/run-*" >/dev/null || fail "run folders left: $(echo "$cache"/run-*)"
  [ -z "$(leftovers)" ] || fail "processes left after the run: $(leftovers)"
}

# The interruptions. The stages: the command, where the stand-ins hang (the
# first named is waited for first), and what must not have been called after
# it. Each is interrupted by each signal (with the status expected) sent to
# the command alone, to its process group, or to the command's own copy
# inside its namespace (run by its absolute path).
stages=(
  "test-on-debian host-setup               mmdebstrap"
  "test-on-debian mmdebstrap               step"
  "test-on-debian test.sh                  step.test-windows.sh"
  "ci-run         host-test.sh,mmdebstrap  host.test-windows.sh"
  "ci-run         host-test-windows.sh     step"
  "ci-run         test.sh                  step.test-windows.sh"
)
signals=("INT command 130" "INT group 130" "TERM command 143" "HUP command 129" "KILL command 137" "KILL group 137"
         "KILL inner 137")
env=()
for row in "${stages[@]}"; do
  read -r command hang next <<<"$row"
  for sig in "${signals[@]}"; do
    read -r signal whom expect <<<"$sig"
    case="$command at ${hang//,/+}, SIG$signal to the $whom"
    before=$failures
    # Where the root's making hangs, there is no root yet; else there is one.
    if [[ $hang == *mmdebstrap* ]]; then rm -rf --one-file-system "$cache"; fi
    : >"$work/calls"
    env=(FAKE_HANG="${hang//,/ }")
    if [ "$command" = ci-run ]; then start bash .ci/run; else start bash scripts/test-on-debian.sh trixie; fi
    for mark in ${hang//,/ }; do await "$mark" || break; done
    if [ $failures -ne $before ]; then kill -KILL -- "-$pid" 2>/dev/null; wait "$pid" || true; continue; fi
    case $whom in
      group) kill -"$signal" -- "-$pid" ;;
      command) kill -"$signal" "$pid" ;;
      inner)
        [ "$command" = ci-run ] && self=$project/.ci/run || self=$project/scripts/test-on-debian.sh
        inner=$(leftovers | awk -v want="bash $self " 'index($0, ": " want) { sub(/^\/proc\//, ""); sub(/:.*/, ""); print }')
        [ -n "$inner" ] || fail "found no copy of $self inside its namespace: $(leftovers)"
        kill -"$signal" $inner ;;
    esac
    after "$expect"
    if grep -q "^${next/./ }" "$work/calls"; then fail "went on to ${next/./ } after the signal"; fi
    if [ "$command" = ci-run ] && [ "$signal" != KILL ] && ! grep -q "^ci: interrupted after " "$work/out"; then
      fail ".ci/run did not say it was interrupted: $(tail -n 2 "$work/out")"
    fi
    env=()
    left=$(compgen -G "$cache/run-*" || true)
    if [ "$command" = ci-run ]; then
      : >"$work/calls"
      start bash .ci/run
      finish "the .ci/run after it"
      [ $status -eq 0 ] && grep -q "^ci: passed" "$work/out" || fail "the .ci/run after it failed: $(tail -n 5 "$work/out")"
      after ""
    else
      passes trixie
      grep -qx "step test-windows.sh" "$work/calls" || fail "the run after it did not run every step"
    fi
    [ -z "$left" ] || grep -q "left by a run that died" "$work/out" ||
      [ "$command" = ci-run ] || fail "the next run did not say it removed the dead run's folder"
    [ $failures -ne $before ] || echo "ok: $case ($SECONDS s)"
  done
done

# The package list changed every way, each after the last: the list, the
# packages the steps need, whether the cached run makes a root, and whether
# it passes. Each verdict must be that of a run on a fresh cache too.
lists=(
  "first     pkg-a,pkg-b        pkg-a,pkg-b made   passes"
  "reordered pkg-b,pkg-a        pkg-a,pkg-b cached passes"
  "shrunk    pkg-a              pkg-a,pkg-b made   fails"
  "grown     pkg-a,pkg-b,pkg-c  pkg-a,pkg-b made   passes"
  "changed   pkg-a,pkg-c        pkg-a,pkg-b made   fails"
  "back      pkg-a,pkg-b        pkg-a,pkg-b cached passes"
)
rm -rf --one-file-system "$cache"
for row in "${lists[@]}"; do
  read -r case list needs made verdict <<<"$row"
  before=$failures
  for cache_home in "$work/cache" "$work/fresh"; do
    rm -rf --one-file-system "$work/fresh"
    : >"$work/calls"
    env=(FAKE_PACKAGES="${list//,/ }" FAKE_NEEDS="${needs//,/ }")
    start bash scripts/test-on-debian.sh trixie test.sh
    finish "a run"
    got=passes
    [ $status -eq 0 ] || got=fails
    where=${cache_home##*/}
    [ "$got" = "$verdict" ] || fail "on the $where cache it $got, where it must say $verdict: $(tail -n 4 "$work/out")"
    [ "$got" = passes ] || grep -q "No rule to make target" "$work/out" || fail "on the $where cache it failed for another reason: $(tail -n 4 "$work/out")"
    [ "$where" = cache ] || continue
    if [ "$made" = made ]; then
      grep -q "^mmdebstrap trixie: ${list//,/ }$" "$work/calls" || fail "did not make a root with ${list//,/ }: $(grep ^mmdebstrap "$work/calls")"
    else
      ! grep -q "^mmdebstrap" "$work/calls" || fail "made a root anew for the same packages"
    fi
  done
  cache_home="" env=()
  [ $failures -ne $before ] || echo "ok: package list $case ($SECONDS s)"
done

# The roots of other lists, kept for a day, then removed.
case=other-lists-pruned
before=$failures
roots=$(compgen -G "$cache/trixie.*/" | wc -l)
[ "$roots" -eq 4 ] || fail "the cache holds $roots roots, not the 4 lists': $(echo "$cache"/trixie.*/)"
touch -d '25 hours ago' "$cache"/trixie.*/made
passes trixie run.sh
roots=$(compgen -G "$cache/trixie.*/" | wc -l)
[ "$roots" -eq 1 ] || fail "the cache holds $roots roots, not only the list's own: $(echo "$cache"/trixie.*/)"
grep -q "a root of another package list, over a day old" "$work/out" || fail "did not say why it removed them"
[ $failures -ne $before ] || echo "ok: $case ($SECONDS s)"

case=made-anew-after-a-day
before=$failures
passes trixie run.sh
! grep -q "^mmdebstrap" "$work/calls" || fail "made a root anew that was made just now"
grep -q "cached, made .*, anew after a day" "$work/out" || fail "did not say when it was made: $(cat "$work/out")"
touch -d '25 hours ago' "$cache"/trixie.*/made
passes trixie run.sh
grep -q "^mmdebstrap" "$work/calls" || fail "did not make a day-old root anew"
grep -q " trixie main$" "$cache"/trixie.*/root/etc/apt/sources.list || fail "the root's sources lack trixie"
# A making cut short between its renames leaves the root before it.
home=$(compgen -G "$cache/trixie.*/")
cp -a "$home/root" "$home/root.old"
passes trixie run.sh
[ $failures -ne $before ] || echo "ok: $case ($SECONDS s)"

case=leftover-mounted
before=$failures
rm -rf --one-file-system "$home/root"
mkdir -p "$home/root.new/proc"
mount -t tmpfs tmpfs "$home/root.new/proc"
touch "$home/root.new/proc/kept"
: >"$work/calls"
start bash scripts/test-on-debian.sh trixie run.sh
finish "a run with a mount in its way"
[ $status -ne 0 ] || fail "went on with $home/root.new/proc mounted"
grep -q "cannot remove ${home%/}/root.new, something is mounted under it" "$work/out" || fail "did not say why: $(tail -n 3 "$work/out")"
[ -f "$home/root.new/proc/kept" ] || fail "removed files under a mount point"
! grep -q "^mmdebstrap" "$work/calls" || fail "made a root with a mount in its way"
umount "$home/root.new/proc"
passes trixie run.sh
[ $failures -ne $before ] || echo "ok: $case ($SECONDS s)"

case=former-layout
before=$failures
mkdir -p "$cache/trixie/usr" "$cache/trixie.new" "$cache/trixie-freeglut" "$cache/trixie-0123456789ab/usr"
touch "$cache/trixie/.complete"
passes trixie run.sh
for old in trixie trixie.new trixie-freeglut trixie-0123456789ab; do
  [ ! -e "$cache/$old" ] || fail "left $old, of the former layout"
done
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

# A run that waits for another to make the root, which is killed: it makes
# the root itself, rather than take the half-made one.
case=maker-killed
before=$failures
rm -rf --one-file-system "$cache"
env=(FAKE_HANG=mmdebstrap)
start bash scripts/test-on-debian.sh trixie
maker=$pid
await mmdebstrap
: >"$work/calls"
env=(FAKE_NEEDS=pkg-a) out=$work/out-waiter
start bash scripts/test-on-debian.sh trixie
waiter=$pid
until grep -qs "waiting for the run that makes\|in use by another run" "$work/out-waiter"; do sleep 0.05; done
env=() out=""
kill -KILL "$maker"
pid=$waiter
finish "the run that waited"
[ $status -eq 0 ] || fail "the run that waited failed: $(tail -n 5 "$work/out-waiter")"
grep -q "^mmdebstrap" "$work/calls" || fail "the run that waited did not make the root"
[ $failures -ne $before ] || echo "ok: $case ($SECONDS s)"

# Two .ci/run in two clones, started together on one cache folder that has
# no root yet: both pass; with the same package list they make one root.
cp -a "$project" "$work/clone"
rm -rf "$work/clone/build-debian" "$work/clone/build-logs-ci"
for row in "same-list pkg-a,pkg-b pkg-a,pkg-b 1" "other-lists pkg-a,pkg-b pkg-a,pkg-c 2"; do
  read -r case first second roots <<<"$row"
  before=$failures
  rm -rf --one-file-system "$cache" "$work/made"
  pids=()
  for clone in project:"$first" clone:"$second"; do
    env=(FAKE_PACKAGES="${clone#*:}" FAKE_STEP_SECONDS=1) in_project=$work/${clone%:*} out=$work/out-${clone%:*}
    env=("${env[@]//,/ }")
    start bash .ci/run
    pids+=("$pid")
  done
  env=() in_project="" out=""
  for pid in "${pids[@]}"; do
    finish "two .ci/run"
    [ $status -eq 0 ] || fail "a .ci/run failed beside the other: $(tail -n 8 "$work"/out-*)"
  done
  made=$(wc -l <"$work/made")
  [ "$made" -eq "$roots" ] || fail "made $made roots, not $roots: $(cat "$work/made")"
  [ -z "$(leftovers)" ] || fail "processes left: $(leftovers)"
  [ $failures -ne $before ] || echo "ok: two .ci/run, $case ($SECONDS s)"
done

[ $failures -eq 0 ] || { echo "debian_check: $failures check(s) failed"; exit 1; }
echo "debian_check: passed"
