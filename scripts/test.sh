#!/usr/bin/env bash
# Builds the viewer and its tests and runs them, in passes side by side
# (scripts/passes.sh: builds two at a time, niced; display-test runs one at
# a time; each with a job per core), each in its own build folder with a log
# of its own in build-logs/.
#   scripts/test.sh                  the quick path: does it work here?
#   scripts/test.sh --all            the whole set (the default under CI=true)
#   scripts/test.sh --all --no-matrix
#                                    the whole set but the freeglut matrix
#   scripts/test.sh --quick          the quick path, even under CI=true
# The quick path's passes:
#   build, suite     everything built as users build it, in build/; then
#                    every test, the cases of each program in a shuffled
#                    order (the seed is printed; TEST_SHUFFLE_SEED=N repeats
#                    it)
# The whole set adds:
#   install-build,   the check of the build without tests and of its install
#   install          (scripts/test-install.sh: its builds, then its checks),
#                    from a copy of the tree without .git and with git off
#                    the PATH
#   sanitize-build,  everything the tests run built with AddressSanitizer
#   sanitize-suite   and UndefinedBehaviorSanitizer (line tables only for
#                    debug information); every test but the scripts'
#   matrix-V-build,  the programs the end-to-end tests drive, built against
#   matrix-V         freeglut version V; the tests labelled matrix run
#                    against them (scripts/test-freeglut.sh)
#   clang            everything built with Clang, warnings as errors (no
#                    debug information); the unit tests
# Every build compiles through ccache (scripts/ccache.sh), so that what was
# compiled before, in any build folder or clone, is not compiled again.
# At the end, whether all passed or not, it prints each pass's seconds and
# processor seconds and the end of the log of each that failed; the quick
# path also names what it left to --all.
# The freeglut matrix needs freeglut's release archives, checked first of all
# (scripts/freeglut-archives.sh): where some are missing, it names them, runs
# everything else, and says at the end that it skipped the matrix; under
# CI=true a missing archive fails it at once, in either path, as does,
# always, an archive that is not the one expected.
set -euo pipefail
# Started from a bare environment (env -i), bash keeps a PATH of its own
# but passes none on, and HOME is unset: CMake finds its own files through
# PATH, and freeglut's cache and Wine live under HOME.
export PATH HOME=${HOME:-~}
cd "$(dirname "$0")/.."
source scripts/passes.sh

# All in one function, read whole before it runs: the run takes a while, and
# the file may be edited meanwhile.
main() {
  local all=no matrix=yes arg
  [ "${CI:-}" != true ] || all=yes
  for arg; do
    case $arg in
      --all) all=yes ;;
      --quick) all=no ;;
      --no-matrix) matrix=no ;;
      *) echo "usage: scripts/test.sh [--quick | --all [--no-matrix]]" >&2; exit 2 ;;
    esac
  done
  if [ $all = no ]; then matrix=no; fi
  # The archives are checked in the quick path too, so that it can say what
  # --all would skip; --no-matrix needs none.
  local archives=0 missing=""
  if [ $all = no ] || [ $matrix = yes ]; then
    missing=$(scripts/freeglut-archives.sh "the freeglut matrix (scripts/test-freeglut.sh)" 2>&1) ||
      archives=$?
  fi
  [ -z "$missing" ] || printf '%s\n' "$missing"
  if [ $archives -eq 1 ]; then
    echo "test: FAILED: the archive check above" >&2
    exit 1
  elif [ $archives -ne 0 ] && [ $all = no ]; then
    echo "test: the quick path runs no freeglut matrix; --all will skip it, for want of the archives named above"
  elif [ $archives -ne 0 ]; then
    echo "test: the freeglut matrix will be skipped; everything else runs"
  fi
  scripts/setup.sh tests

  seed=${TEST_SHUFFLE_SEED:-$((RANDOM % 99999 + 1))}
  echo "test: the suite runs each program's cases shuffled with seed $seed" \
       "(TEST_SHUFFLE_SEED=$seed repeats the order)"
  passes_init build-logs
  pass build build "" scripts/build.sh build -DVIEWER_REQUIRE_TESTS=ON
  if [ $all = yes ]; then pass sanitize-build build "" sanitize build; fi
  pass suite tests "build" suite
  if [ $all = yes ]; then
    pass sanitize-suite tests "sanitize-build" sanitize suite
    pass install-build build "build" install_check build
    pass install tests "install-build" install_check check
  fi
  if [ $matrix = yes ] && [ $archives -eq 0 ]; then
    local variant
    for variant in $(scripts/test-freeglut.sh --list); do
      pass "matrix-$variant-build" build "build" scripts/test-freeglut.sh --build "$variant"
      pass "matrix-$variant" tests "matrix-$variant-build" scripts/test-freeglut.sh --tests "$variant"
    done
  fi
  if [ $all = yes ]; then pass clang build "" clang_pass; fi
  local status
  set +e
  run_passes
  status=$?
  set -e
  if [ $all = no ]; then
    echo "test: the quick path: the viewer and its tests as users build them (build/), and every test" \
         "but those labelled root or release; not run: those, the install check, the sanitized build, the freeglut matrix and Clang" \
         "(scripts/test.sh --all runs them)"
  elif [ $matrix = no ]; then
    echo "test: SKIPPED, as --no-matrix asked: the freeglut matrix (scripts/test-freeglut.sh)"
  fi
  if [ $archives -ne 0 ]; then
    printf '%s\n' "$missing"
    if [ $all = no ]; then
      echo "test: --all will skip the freeglut matrix (scripts/test-freeglut.sh), for want of the archives named above"
    else
      echo "test: SKIPPED: the freeglut matrix (scripts/test-freeglut.sh), for want of the archives named above"
    fi
    if ! scripts/freeglut-archives.sh "the Windows check" 3.8.0 >/dev/null 2>&1; then
      echo "test: the Windows check (scripts/test-windows.sh, run on its own) will skip too"
    fi
  fi
  if [ $status -ne 0 ]; then
    echo "test: FAILED: the passes named above" >&2
    exit 1
  fi
  if [ $archives -eq 0 ] || [ $all = no ]; then echo "test: passed"; else echo "test: everything else passed"; fi
}

# Every test in build/; the quick path leaves out those labelled root (the
# Debian check's interruptions, which make namespaces and take minutes) and
# release (the release's artifacts in fresh Debian roots, under Wine, and
# made twice).
suite() {
  local skip=()
  [ "$all" = yes ] || skip=(-LE 'root|release')
  cd build
  GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=$seed ctest -j"$cores" "${skip[@]}" --output-on-failure --timeout 300
}

# The viewer built without the tests' packages, installed, and its picture,
# as in a tree unpacked from a release archive, on a machine without git:
# the builds (install_check build), then the checks (install_check check).
install_check() {
  local copy=$PWD/build-install-copy root=$PWD
  if [ "$1" = build ]; then
    rm -rf "$copy"
    scripts/copy-tree.sh "$copy/tree"
    programs_but_git "$copy/bin"
  fi
  if PATH=$copy/bin command -v git >/dev/null; then
    echo "test: FAILED: git is still on the PATH made without it" >&2
    return 1
  fi
  cd "$copy/tree"
  PATH=$copy/bin NATIVE_BUILD=$root/build bash scripts/test-install.sh "$1"
}

# Clang, as on macOS (Apple's cannot run here): everything, warnings as
# errors, in a folder of its own; its unit tests. Optimised as RelWithDebInfo
# is, without its debug information, which no one reads here and which costs
# a third of the build.
clang_pass() {
  CC=clang CXX=clang++ scripts/build.sh build-clang -DVIEWER_REQUIRE_TESTS=ON -DVIEWER_WARNINGS_AS_ERRORS=ON \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG"
  cd build-clang
  ctest -L unit -j"$cores" --output-on-failure --timeout 300
}

# The sanitized build (sanitize build) or its run of every test (sanitize
# suite). The build makes what the tests run (the targets tests-unit and
# tests-display: every test's program and the programs they drive), not the
# tools and the header checks that the plain and Clang builds compile; its
# debug information is line tables only (-g1), what the sanitizers' reports
# name. Each test has the sanitizers' options in its own environment
# (viewer_add_test in cmake/ViewerTargets.cmake).
sanitize() {
  if [ "$1" = build ]; then
    TARGETS="tests-unit tests-display" scripts/build.sh build-sanitize -DVIEWER_SANITIZE=ON \
      -DVIEWER_REQUIRE_TESTS=ON "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
      "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
  else
    cd build-sanitize
    ctest -LE script -j"$cores" --output-on-failure --timeout 600
  fi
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
