#!/usr/bin/env bash
# Runs the display tests (those labelled display: every test that starts
# an X server of its own) of the plain build on a busy machine: each test program, the X
# server it starts and the viewer it drives are pinned to one core, beside two
# busy loops pinned to the same core, and the whole set runs three times.
# Prints the runs, the failures and the time of each round; ends non-zero if
# a round ran no test or any test failed.
#   bash scripts/test-busy.sh [BUILD-FOLDER]     (default: build)
# $ROUNDS changes the number of rounds, $BUSY_CORE the core (default 0).
set -euo pipefail
cd "$(dirname "$0")/.."

# All in one function, read whole before it runs: the rounds take a while,
# and the file may be edited meanwhile.
main() {
  scripts/setup.sh util-linux  # taskset

  dir=${1:-build}
  rounds=${ROUNDS:-3}
  core=${BUSY_CORE:-0}

  cmake -DDIR="$dir" -DSOURCE=. -DKEEP=ON -DARGS=-DVIEWER_REQUIRE_TESTS=ON -P cmake/passes/build.cmake

  busy=()
  stop_busy() {
    for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null || true; done
  }
  trap stop_busy EXIT
  for _ in 1 2; do
    taskset -c "$core" sh -c 'while :; do :; done' &
    busy+=("$!")
  done
  echo "test-busy: busy loops ${busy[*]} on core $core"

  total_runs=0 total_failed=0 summary=""
  for round in $(seq 1 "$rounds"); do
    log="$dir/test-busy-$round.log"
    start=$(date +%s)
    (cd "$dir" && taskset -c "$core" ctest -L display --output-on-failure --timeout 900) >"$log" 2>&1 || true
    seconds=$(($(date +%s) - start))
    runs=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#' "$log" || true)
    failed=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#.*(\*\*\*|Failed|Timeout|Exception)' "$log" || true)
    # A round that ran nothing (a build or ctest that went wrong) fails too.
    if [ "$runs" -eq 0 ]; then failed=$((failed + 1)); fi
    line="round $round: $runs test programs run, $failed failed, ${seconds} s (log: $log)"
    echo "test-busy: $line"
    grep -E '^ *[0-9]+/[0-9]+ Test +#.*(\*\*\*|Failed|Timeout|Exception)' "$log" || true
    summary+="  $line"$'\n'
    total_runs=$((total_runs + runs))
    total_failed=$((total_failed + failed))
  done

  echo "test-busy: $rounds rounds on core $core beside two busy loops:"
  printf '%s' "$summary"
  echo "test-busy: $total_runs runs, $total_failed failed"
  [ "$total_failed" -eq 0 ]
}

main "$@"
