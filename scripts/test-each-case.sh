#!/usr/bin/env bash
# Runs every test case of a build folder alone, each in a process of its
# own, to show that none leans on what another case left behind: each case
# of every GoogleTest program that ctest runs (through ctest, so in its
# test's folder, environment and timeout, with GTEST_FILTER set to the
# case's exact name), and each other test whole. $JOBS of them run side by
# side (default: the number of cores). Prints each failure and where its
# output is, then the count; ends non-zero if any case failed. The
# environment goes to the tests (a sanitized build's tests have the
# sanitizers' options in their own, from CTest).
#   bash scripts/test-each-case.sh [BUILD-FOLDER]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(cd "${1:-build}" && pwd)
jobs=${JOBS:-$(nproc)}
logs=$dir/test-each-case
rm -rf "$logs"
mkdir -p "$logs"

# One line per case: the ctest test's name and the case's, or the test's
# name alone for a test that is not a GoogleTest program.
cases() {
  local line command="" name out entry suite found
  while IFS= read -r line; do
    if [[ $line =~ ^[0-9]+:\ Test\ command:\ (.*)$ ]]; then
      command=${BASH_REMATCH[1]}
    elif [[ $line =~ ^\ *Test\ +#[0-9]+:\ (.+)$ ]]; then
      name=${BASH_REMATCH[1]} out="" found=0
      # A program run in shards (NAME/0, NAME/1, ...) is run through its
      # first: GoogleTest shares out only the cases that pass the filter, so
      # a lone case always falls to shard 0.
      [[ ! $name =~ /[1-9][0-9]*$ ]] || continue
      # A lone program is asked for its GoogleTest cases.
      if [[ $command =~ ^[^\ \"]+$ ]] && [ -x "$command" ]; then
        out=$("$command" --gtest_list_tests 2>/dev/null || true)
      fi
      while IFS= read -r entry; do
        if [[ $entry =~ ^([^\ ].*\.)$ ]]; then
          suite=${BASH_REMATCH[1]}
        elif [[ $entry =~ ^\ \ ([^\ ]+) ]]; then
          echo "$name $suite${BASH_REMATCH[1]}"
          found=1
        fi
      done <<<"$out"
      [ $found -eq 1 ] || echo "$name"
    fi
  done < <(cd "$dir" && ctest -N -V)
}

# Runs one case; prints a line if it failed.
run_case() {
  local test=$1 case=$2 log
  log=$logs/${test//\//_}${case:+-${case//\//_}}.log
  if ! (cd "$dir" && GTEST_FILTER=${case:-*} ctest -R "^$test\$" --no-tests=error --output-on-failure) >"$log" 2>&1; then
    echo "test-each-case: FAILED: $test ${case:-(whole)}, output in $log"
    return 1
  fi
  rm -f "$log"
}
export -f run_case
export dir logs

list=$logs/cases
cases >"$list"
total=$(wc -l <"$list")
echo "test-each-case: $total cases in $dir, $jobs at a time"
status=0
xargs -P "$jobs" -L 1 bash -c 'run_case "$0" "${1:-}"' <"$list" || status=$?
failed=$(find "$logs" -name '*.log' | wc -l)
echo "test-each-case: $total cases run alone, $failed failed"
[ $status -eq 0 ] && [ "$failed" -eq 0 ]
