#!/usr/bin/env bash
# Builds everything and runs every test: once as built; the check of the
# build without tests and of its install (scripts/test-install.sh), run from
# a copy of the tree without .git and with git off the PATH; everything built
# again with Clang, warnings as errors, and its unit tests; everything built
# with AddressSanitizer and UndefinedBehaviorSanitizer, and every test again;
# last, the end-to-end tests of the panel and the window system against the
# other freeglut versions users have (scripts/test-freeglut.sh).
# The freeglut matrix needs freeglut's release archives, checked first of all
# (scripts/freeglut-archives.sh): where some are missing, it names them, runs
# everything else, and says at the end that it skipped the matrix; under
# CI=true a missing archive fails it at once, as does, always, an archive
# that is not the one expected.
set -euo pipefail
cd "$(dirname "$0")/.."

# All in one function, read whole before it runs: the run takes a while, and
# the file may be edited meanwhile.
main() {
  local archives=0 missing
  missing=$(scripts/freeglut-archives.sh "the freeglut matrix (scripts/test-freeglut.sh)" 2>&1) ||
    archives=$?
  [ -z "$missing" ] || printf '%s\n' "$missing"
  if [ $archives -eq 1 ]; then
    echo "test: FAILED: the archive check above" >&2
    exit 1
  elif [ $archives -ne 0 ]; then
    echo "test: the freeglut matrix will be skipped; everything else runs"
  fi
  scripts/setup.sh

  local start=$SECONDS times=()
  scripts/build.sh build -DVIEWER_REQUIRE_TESTS=ON
  (cd build && ctest --output-on-failure --timeout 300)
  took "build and suite"

  # The viewer built without the tests' packages, installed, and its
  # picture, as in a tree unpacked from a release archive, on a machine
  # without git.
  local copy=$PWD/build-install-copy
  rm -rf "$copy"
  scripts/copy-tree.sh "$copy/tree"
  programs_but_git "$copy/bin"
  if PATH=$copy/bin command -v git >/dev/null; then
    echo "test: FAILED: git is still on the PATH made without it" >&2
    exit 1
  fi
  (root=$PWD && cd "$copy/tree" && PATH=$copy/bin NATIVE_BUILD=$root/build bash scripts/test-install.sh)
  took "install check"

  # Clang, as on macOS (Apple's cannot run here): everything, warnings as
  # errors, in a folder of its own; its unit tests.
  CC=clang CXX=clang++ scripts/build.sh build-clang -DVIEWER_REQUIRE_TESTS=ON -DVIEWER_WARNINGS_AS_ERRORS=ON
  (cd build-clang && ctest -R '^(glui_core_test|scene_data|view_aspect|panel_fuzz|core_no_gl|no_exit_work)$' \
                           --output-on-failure --timeout 300)
  took "Clang build and unit tests"

  (
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    # Leaks of libraries that are not ours, and why, are listed in tests/lsan.supp.
    export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
    scripts/build.sh build-sanitize -DVIEWER_SANITIZE=ON -DVIEWER_REQUIRE_TESTS=ON
    cd build-sanitize && ctest --output-on-failure --timeout 600
  )
  took "sanitized build and suite"

  # The freeglut versions beside Debian's own.
  if [ $archives -eq 0 ]; then
    scripts/test-freeglut.sh
    took "freeglut matrix"
    echo "test: passed; seconds taken:"
    printf '  %s\n' "${times[@]}"
    return
  fi
  echo
  echo "test: seconds taken:"
  printf '  %s\n' "${times[@]}"
  printf '%s\n' "$missing"
  echo "test: everything else passed; SKIPPED: the freeglut matrix (scripts/test-freeglut.sh)," \
       "for want of the archives named above"
  if ! scripts/freeglut-archives.sh "the Windows check" 3.8.0 >/dev/null 2>&1; then
    echo "test: the Windows check (scripts/test-windows.sh, run on its own) will skip too"
  fi
}

# Notes the seconds a step took since the last one.
took() {
  times+=("$1: $((SECONDS - start))")
  start=$SECONDS
}

# Fills the folder given with links to every program on $PATH but git's.
programs_but_git() {
  local bin=$1 dir file name dirs
  mkdir -p "$bin"
  IFS=: read -ra dirs <<<"$PATH"
  for dir in "${dirs[@]}"; do
    for file in "$dir"/*; do
      name=${file##*/}
      case $name in git | git-*) continue ;; esac
      if [ -x "$file" ] && [ ! -e "$bin/$name" ]; then ln -s "$file" "$bin/$name"; fi
    done
  done
}

main "$@"
