#!/usr/bin/env bash
# How a pass of the test command runs (cmake/passes/pass.cmake), on passes
# that do no work: a pass of several steps fails at its first failing step,
# and its report shows what its failing test said, however far above its
# log's end that is; the tests its CTest run left out are named with why
# (for the test command's verdict), and fail it under CI=true; and its
# progress lines come out as they come, headed with its name.
#   passes_check.sh PASSES-FOLDER WORK-FOLDER
set -euo pipefail
passes=$(realpath -- "$1")
work=$(realpath -m -- "$2")
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() { echo "FAIL: $name: $*"; sed 's/^/  | /' "$work/$name.out"; failures=$((failures + 1)); }

# A junit report of a CTest run that skipped one test, saying why.
cat >"$work/report.xml" <<'XML'
<testsuite>
	<testcase name="fine" classname="fine" time="0.1" status="run">
		<system-out>ok
</system-out>
	</testcase>
	<testcase name="needs_root" classname="needs_root" time="0.1" status="notrun">
		<skipped message="SKIP_RETURN_CODE=77"/>
		<system-out>starting
needs_root: skipped: no user namespaces here
</system-out>
	</testcase>
</testsuite>
XML
q() { printf '[==[%s]==] ' "$@"; }
# NAME, then the steps file's lines (no step's argument holds a semicolon:
# CMake would split it there).
steps() {
  local name=$1
  shift
  printf '%s\n' "$@" >"$work/$name.cmake"
}
steps two-steps "set(step_1 $(q sh -c 'echo /src/tests/some_test.cpp:12: Failure
echo Expected equality of these values: rotation, held
seq 100
exit 3'))" \
  "set(step_2 $(q touch "$work/went-on"))" "set(steps 2)"
steps skipping "set(step_1 $(q true))" "set(steps 1)" "set(junit $work/report.xml)"
steps progress "set(step_1 $(q sh -c 'echo "  1/2 Test  #1: fine ....   Passed"
echo noise
echo "[ 50%] Built target x"'))" "set(steps 1)"

# NAME CI STATUS (0 or fail), then what its output must hold.
run() {
  name=$1
  local ci=$2 want=$3 status=0
  (cd "$work" && env -u PASSES_PROGRESS CI="$ci" cmake -DNAME="$name" -DSTEPS="$work/$name.cmake" -DLOGS="$work/logs" \
     -P "$passes/pass.cmake") >"$work/$name.out" 2>&1 || status=$?
  if [ "$want" = 0 ]; then [ $status -eq 0 ] || fail "ended $status, not 0"; else [ $status -ne 0 ] || fail "ended 0"; fi
}
says() { grep -qF -- "$1" "$work/$name.out" || fail "does not say '$1'"; }

run two-steps false fail
[ ! -e "$work/went-on" ] || fail "went on past its failed step"
says "Expected equality of these values: rotation, held"
says "pass two-steps: FAILED (3)"
grep -qF "Expected equality" "$work/logs/two-steps.log" || fail "its log lacks the test's lines"

run skipping false 0
grep -qxF "needs_root (in skipping): needs_root: skipped: no user namespaces here" "$work/logs/skipped/skipping.txt" ||
  fail "the skip is not noted with its reason: $(cat "$work/logs/skipped/skipping.txt" 2>/dev/null)"
run skipping true fail
says "CI=true, and these tests did not run"
says "needs_root (in skipping): needs_root: skipped: no user namespaces here"

name=progress
(cd "$work" && PASSES_PROGRESS="$work/progress.lines" cmake -DNAME=progress -DSTEPS="$work/progress.cmake" \
   -DLOGS="$work/logs" -P "$passes/pass.cmake") >"$work/progress.out" 2>&1 || fail "ended non-zero"
[ "$(cat "$work/progress.lines" 2>/dev/null)" = "progress:   1/2 Test  #1: fine ....   Passed
progress: [ 50%] Built target x" ] || fail "its progress lines: $(cat "$work/progress.lines" 2>/dev/null)"
grep -qx noise "$work/logs/progress.log" || fail "its log lacks a line that is no progress"

echo "passes_check: $failures failures"
((failures == 0))
