#!/usr/bin/env bash
# The test commands interrupted, and run again: scripts/test.sh and
# scripts/test-windows.sh, as they are, with the real passes
# (cmake/passes/), in a project whose viewer is a stand-in that holds where
# it is asked (its configure, its one "compile", its one test; for the
# Windows check, the configure of a stand-in freeglut archive), so that each
# signal lands in a known stage. For each row of the table: the command is
# started, held at its stage, sent the signal (to the command, to its
# process group as Ctrl-C does, or to the first process of its namespace);
# then it must end, every process it had started must be gone, and the next
# run must pass (for the Windows check, get past that stage) without
# waiting on a lock. Among the rows: a compile killed with SIGKILL while its
# output is half written (make cannot remove it then), after which the next
# run must compile it again, not take it as made. Then two test commands
# started together in one tree: one waits for the other and says so, and
# both pass.
#   interrupt_check.sh PROJECT-ROOT WORK-FOLDER
set -euo pipefail
src=$(realpath -- "$1")
work=$(realpath -m -- "$2")
rm -rf "$work"
project=$work/project
mkdir -p "$project/scripts" "$project/cmake" "$work/empty" "$work/deps" "$work/marks" "$work/fg/freeglut-3.8.0"
cp "$src/CMakePresets.json" "$project/"
cp -r "$src/cmake/passes" "$src/cmake/FreeglutArchive.cmake" "$src/cmake/WindowsCross.cmake" "$project/cmake/"
for name in test.sh test-windows.sh own-processes.sh lock-tree.sh ctest-preset.sh ccache.sh; do
  cp "$src/scripts/$name" "$project/scripts/"
done
printf '#!/bin/sh\n' >"$project/scripts/setup.sh"
chmod +x "$project/scripts/"*.sh

# The stand-in viewer. $FAKE_HOLD names the stage to hold at; the stand-in
# notes that it got there in $FAKE_MARKS/at-STAGE. Its compile writes half
# its object, then the rest; its test checks the object whole.
sed -n '1,/^endif()/p' "$src/CMakeLists.txt" >"$project/CMakeLists.txt"
cat >>"$project/CMakeLists.txt" <<'CMAKE'
project(stand_in NONE)
enable_testing()
if("$ENV{FAKE_HOLD}" STREQUAL configure)
  file(TOUCH $ENV{FAKE_MARKS}/at-configure)
  execute_process(COMMAND sleep 600)
endif()
add_custom_command(OUTPUT part.o COMMAND sh ${CMAKE_SOURCE_DIR}/compile.sh part.o DEPENDS compile.sh)
add_custom_target(objects ALL DEPENDS part.o)
add_test(NAME whole_object COMMAND sh ${CMAKE_SOURCE_DIR}/suite.sh ${CMAKE_BINARY_DIR}/part.o)
CMAKE
cat >"$project/compile.sh" <<'SH'
echo half >"$1"
if [ "$FAKE_HOLD" = build ]; then touch "$FAKE_MARKS/at-build"; sleep 600; fi
echo whole >>"$1"
SH
cat >"$project/suite.sh" <<'SH'
if [ "$FAKE_HOLD" = suite ]; then touch "$FAKE_MARKS/at-suite"; sleep 600; fi
if [ "$FAKE_HOLD" = pause ]; then sleep 3; fi
[ "$(cat "$1")" = "half
whole" ] || { echo "the object is not whole: $(cat "$1")"; exit 1; }
SH
# The Windows check's freeglut: a stand-in archive whose configure holds.
cat >"$work/fg/freeglut-3.8.0/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.22)
project(freeglut_stand_in NONE)
if("$ENV{FAKE_HOLD}" STREQUAL wine-build)
  file(TOUCH $ENV{FAKE_MARKS}/at-wine-build)
  execute_process(COMMAND sleep 600)
endif()
install(FILES mingw_cross_toolchain.cmake DESTINATION share)
CMAKE
touch "$work/fg/freeglut-3.8.0/mingw_cross_toolchain.cmake"
tar -czf "$work/deps/freeglut-3.8.0.tar.gz" -C "$work/fg" freeglut-3.8.0
sum=$(sha256sum <"$work/deps/freeglut-3.8.0.tar.gz")
sed "s/^[0-9a-f]*  freeglut-3.8.0.tar.gz$/${sum%% *}  freeglut-3.8.0.tar.gz/" "$src/scripts/freeglut.sha256" \
  >"$project/scripts/freeglut.sha256"

failures=0
fail() { echo "FAIL: $row: $*"; failures=$((failures + 1)); }

# Every process descended from PID, itself included.
descendants() {
  ps -e -o pid=,ppid= | awk -v root="$1" '
    { parent[$1] = $2 } END {
      found[root] = 1; changed = 1
      while (changed) { changed = 0; for (p in parent) if (!(p in found) && (parent[p] in found)) { found[p] = 1; changed = 1 } }
      for (p in found) print p }'
}
start_time() { awk '{ print $22 }' "/proc/$1/stat" 2>/dev/null || true; }
# Those of the processes given ("PID:START") still alive, with their
# command lines.
alive() {
  local entry pid
  for entry; do
    pid=${entry%%:*}
    [ "$(start_time "$pid")" != "${entry#*:}" ] || echo "$pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | cut -c1-100)"
  done
}
# NAME COMMAND...: runs a command of the project, its output in
# $work/NAME.out, with $FAKE_HOLD as set (or none).
in_project() {
  local name=$1
  shift
  (cd "$project" && exec env -u CI -u PASSES_PROGRESS -u NATIVE_BUILD FREEGLUT_ARCHIVES="$archives" \
     FAKE_MARKS="$work/marks" FAKE_HOLD="${hold:-}" "$@") >"$work/$name.out" 2>&1
}

# COMMAND, STAGE, SIGNAL, WHOM (command, group or first) and what to remove
# first, so that the stage is reached.
table=(
  "test.sh          configure   TERM  command  build"
  "test.sh          configure   HUP   command  build"
  "test.sh          configure   INT   group    build"
  "test.sh          configure   KILL  command  build"
  "test.sh          build       TERM  command  build/part.o"
  "test.sh          build       HUP   command  build/part.o"
  "test.sh          build       INT   group    build/part.o"
  "test.sh          build       KILL  command  build/part.o"
  "test.sh          build       KILL  first    build/part.o"
  "test.sh          suite       TERM  command  -"
  "test.sh          suite       INT   command  -"
  "test.sh          suite       KILL  command  -"
  "test.sh          suite       KILL  first    -"
  "test-windows.sh  wine-build  TERM  command  build-windows"
  "test-windows.sh  wine-build  HUP   command  build-windows"
  "test-windows.sh  wine-build  KILL  command  build-windows"
  "test-windows.sh  wine-build  KILL  first    build-windows"
)
for line in "${table[@]}"; do
  read -r script stage signal whom clean <<<"$line"
  row="$script, $stage, SIG$signal to the $whom"
  archives=$work/empty
  [ "$script" = test.sh ] || archives=$work/deps
  [ "$clean" = - ] || rm -rf "${project:?}/$clean"
  rm -f "$work/marks/"*
  # A process group of its own (job control), as a command typed at a
  # terminal has.
  set -m
  (cd "$project" && exec env -u CI -u PASSES_PROGRESS -u NATIVE_BUILD FREEGLUT_ARCHIVES="$archives" \
     FAKE_MARKS="$work/marks" FAKE_HOLD="$stage" bash "scripts/$script") >"$work/run.out" 2>&1 &
  pid=$!
  set +m
  for ((i = 0; i < 1200; i++)); do
    [ ! -e "$work/marks/at-$stage" ] || break
    sleep 0.1
  done
  if [ ! -e "$work/marks/at-$stage" ]; then
    fail "never got to its $stage"
    sed 's/^/  | /' "$work/run.out"
    kill -KILL -- -"$pid" 2>/dev/null || true
    continue
  fi
  sleep 0.5
  started=()
  for p in $(descendants "$pid"); do started+=("$p:$(start_time "$p")"); done
  case $whom in
    command) target=$pid ;;
    group) target=-$pid ;;
    # The namespace's first process: the child of unshare, the command's
    # child.
    first)
      holder=$(cut -d' ' -f1 "/proc/$pid/task/$pid/children")
      target=$(cut -d' ' -f1 "/proc/$holder/task/$holder/children")
      ;;
  esac
  kill -"$signal" -- "$target"
  status=0
  for ((i = 0; i < 300; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then fail "still running 30 s after the signal"; fi
  wait "$pid" 2>/dev/null || status=$?
  # What it started ends within a few seconds of it (gently first, 3 s).
  for ((i = 0; i < 100; i++)); do
    left=$(alive "${started[@]}")
    [ -n "$left" ] || break
    sleep 0.1
  done
  [ -z "$left" ] || fail "left running: $left"
  hold="" in_project next bash "scripts/$script" || true
  if [ "$script" = test.sh ]; then
    grep -qx "test: passed" "$work/next.out" || fail "the next run failed: $(tail -n 30 "$work/next.out")"
  else
    grep -qE 'Test +#[0-9]+: freeglut-mingw \.+ +Passed' "$work/next.out" ||
      fail "the next run did not get past its $stage: $(tail -n 30 "$work/next.out")"
  fi
  ! grep -q "waiting for the other" "$work/next.out" || fail "the next run waited on a stale lock"
  echo "ok: $row: ended $status; of its ${#started[@]} processes none left; the next run passed"
done

# Two test commands started together in one tree.
row="two at once"
archives=$work/empty
hold=pause in_project first bash scripts/test.sh &
first=$!
sleep 0.5
hold="" in_project second bash scripts/test.sh || fail "the second failed: $(tail -n 20 "$work/second.out")"
wait "$first" || fail "the first failed: $(tail -n 20 "$work/first.out")"
waited=$(grep -l "^test.sh: waiting for the other command building in this tree to end: test.sh" \
           "$work/first.out" "$work/second.out" || true)
[ "$(wc -w <<<"$waited")" -eq 1 ] || fail "not one of them said it waited for the other: '$waited'"
[ $failures -ne 0 ] || echo "ok: $row: one waited for the other (${waited##*/}), both passed"

echo "interrupt_check: $failures failures"
[ $failures -eq 0 ]
