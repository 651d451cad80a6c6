#!/usr/bin/env bash
# scripts/passes.sh as the test command uses it, on passes that do no work:
# a pass of several steps fails at its first failing step, and is reported
# failed, whether the caller runs the passes with set -e on or turned off to
# go on after a failure; a pass that needs a failed one is not run; and the
# report of a failed pass shows what its failing test said, however far
# above its log's end that is.
#   passes_check.sh SCRIPTS-FOLDER WORK-FOLDER
set -euo pipefail
scripts=$(realpath -- "$1")
work=$(realpath -m -- "$2")
rm -rf "$work"
mkdir -p "$work"
failures=0

# The caller's way of running the passes: "plain" with set -e on, "going on"
# with set -e turned off around the call, as scripts/test.sh does.
cat >"$work/caller.sh" <<'CALLER'
set -euo pipefail
source "$1/passes.sh"
work=$2
steps() { false; echo "went on past the failed step" >"$work/went-on"; }
# A test's failure, then a hundred lines of a test runner's summing up.
failing_test() {
  echo "/src/tests/some_test.cpp:12: Failure"
  echo "Expected equality of these values: rotation, held"
  seq 100
  false
}
passes_init "$work/logs"
pass two-steps light "" steps
pass after light "two-steps" true
pass fine light "" true
pass failing-test light "" failing_test
if [ "$3" = plain ]; then
  run_passes
else
  set +e; run_passes; status=$?; set -e
  exit $status
fi
CALLER

for caller in plain "going on"; do
  log=$work/${caller// /-}.out
  status=0
  bash "$work/caller.sh" "$scripts" "$work" "$caller" >"$log" 2>&1 || status=$?
  why=()
  [ $status -ne 0 ] || why+=("the run ended with status 0")
  [ ! -e "$work/went-on" ] || why+=("the pass went on past its failed step")
  grep -q 'two-steps failed' "$log" || why+=("the pass was not reported failed")
  grep -q 'after not run' "$log" || why+=("the pass that needs it ran")
  grep -q 'fine passed' "$log" || why+=("the pass without the failure did not pass")
  grep -q 'Expected equality of these values: rotation, held' "$log" ||
    why+=("the report left out what the failing test said")
  if ((${#why[@]})); then
    echo "FAIL: run_passes called $caller: $(IFS=';'; echo "${why[*]}")"
    sed 's/^/  | /' "$log"
    failures=$((failures + 1))
  else
    echo "ok: run_passes called $caller"
  fi
  rm -f "$work/went-on"
done
((failures == 0))
