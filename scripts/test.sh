#!/usr/bin/env bash
# Builds the viewer and its tests and runs them: installs the packages they
# need (scripts/setup.sh), then hands over to CTest, whose tests are the
# passes (cmake/passes/, configured in build-passes/; each pass's log in
# build-logs/):
#   scripts/test.sh                  the quick path (preset quick): does it
#                                    work here?
#   scripts/test.sh --all            the whole set (preset all; the default
#                                    under CI=true)
#   scripts/test.sh --all --no-matrix
#                                    the whole set but the freeglut matrix
#   scripts/test.sh --quick          the quick path, even under CI=true
# What each pass does is in cmake/passes/CMakeLists.txt. Every program's
# cases run shuffled (the seed is printed; TEST_SHUFFLE_SEED=N repeats it).
# CTest prints a line as each pass ends, and the passes a line as each of
# their tests ends; at the end, CTest's verdict with each failing pass's log
# (its failing tests' own lines in it), each pass's seconds and processor
# seconds, and each test that did not run, and why. Under CI=true nothing
# may be skipped: a skip fails.
# It owns what it starts (scripts/own-processes.sh): however it ends,
# nothing it started is left running. Two in one tree run one after the
# other (scripts/lock-tree.sh).
set -euo pipefail
# Started from a bare environment (env -i), bash keeps a PATH of its own
# but passes none on, and HOME is unset: CMake finds its own files through
# PATH, and the compiler cache lives under HOME.
export PATH HOME=${HOME:-~}
cd "$(dirname "$0")/.."
source scripts/own-processes.sh
source scripts/lock-tree.sh

# All in one function, read whole before it runs: the run takes a while, and
# the file may be edited meanwhile.
main() {
  local preset=quick filter=() arg
  [ "${CI:-}" != true ] || preset=all
  for arg; do
    case $arg in
      --all) preset=all ;;
      --quick) preset=quick ;;
      --no-matrix) filter=(-LE matrix) ;;
      *) echo "usage: scripts/test.sh [--quick | --all [--no-matrix]]" >&2; exit 2 ;;
    esac
  done
  # The whole set's release checks run the Windows artifacts under Wine.
  if [ $preset = quick ]; then scripts/setup.sh tests; else scripts/setup.sh windows; fi
  own_processes "$@"
  lock_tree test.sh "$@"

  export GTEST_RANDOM_SEED=${TEST_SHUFFLE_SEED:-$((RANDOM % 99999 + 1))}
  echo "test: the suites run each program's cases shuffled with seed $GTEST_RANDOM_SEED" \
       "(TEST_SHUFFLE_SEED=$GTEST_RANDOM_SEED repeats the order)"
  passes "$preset" "${filter[@]}"
  if [ $preset = quick ]; then
    echo "test: the quick path: the viewer and its tests as users build them (build/), and every test" \
         "but those labelled root or release; not run: those, the install check, the sanitized build, the freeglut matrix and Clang" \
         "(scripts/test.sh --all runs them)"
  elif ((${#filter[@]})); then
    echo "test: SKIPPED, as --no-matrix asked: the freeglut matrix"
  fi
  verdict test
}

source scripts/ctest-preset.sh
main "$@"
