#!/usr/bin/env bash
# Builds everything and runs every test: once as built (with the check of the
# build without tests and of its install, scripts/test-install.sh), then again
# built with AddressSanitizer and UndefinedBehaviorSanitizer, then the
# end-to-end tests of the panel and the window system against the other
# freeglut versions users have (scripts/test-freeglut.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

scripts/build.sh build -DVIEWER_REQUIRE_TESTS=ON
(cd build && ctest --output-on-failure --timeout 300)
# The viewer built without the tests' packages, installed, and its picture.
scripts/test-install.sh

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Leaks of libraries that are not ours, and why, are listed in tests/lsan.supp.
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
scripts/build.sh build-sanitize -DVIEWER_SANITIZE=ON -DVIEWER_REQUIRE_TESTS=ON
(cd build-sanitize && ctest --output-on-failure --timeout 600)

# The freeglut versions beside Debian's own.
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS
scripts/test-freeglut.sh
