# The test commands' hand-over to CTest (sourced by test.sh and
# test-windows.sh):
#   passes PRESET [CTEST-ARG...]   configures the passes (build-passes/) and
#                                  runs the preset's, the passes' lines
#                                  shown as they come
#   verdict NAME                   each pass's seconds and processor
#                                  seconds, each test not run and why, and
#                                  the verdict; ends the script
passes() {
  rm -rf build-logs/times build-logs/skipped
  mkdir -p build-logs/times
  local configure=0
  cmake --preset passes -DNATIVE_BUILD="${NATIVE_BUILD:-build}" \
    -DFREEGLUT_ARCHIVES="${FREEGLUT_ARCHIVES:-../shared/deps}" >build-logs/passes-configure.log 2>&1 || configure=$?
  grep -E '^-- freeglut|Error|error' build-logs/passes-configure.log || true
  if [ $configure -ne 0 ]; then
    cat build-logs/passes-configure.log
    status=1
    return
  fi
  # The passes' lines come through a pipe of their own (fd 3), CTest's
  # straight; a pipe, because a file opened anew by its name would be
  # written from its start.
  status=0
  { PASSES_PROGRESS=/dev/fd/3 ctest --preset "$@" 3>&1 1>&4 | cat; } 4>&1 || status=$?
}

verdict() {
  local file skipped=""
  if compgen -G 'build-logs/times/*' >/dev/null; then
    echo "$1: each pass's seconds and processor seconds (user + system, with all it ran):"
    for file in build-logs/times/*; do
      awk -v name="${file##*/}" 'NF == 3 { printf "  %-24s %7.0f %7.0f\n", name, $1, $2 + $3 }' "$file"
    done
  fi
  for file in build-logs/skipped/*.txt; do
    [ -e "$file" ] || continue
    sed "s/^/$1: SKIPPED: /" "$file"
    skipped=" but for what it skipped (above)"
  done
  if [ "$status" -ne 0 ]; then
    echo "$1: FAILED: the passes CTest names above (logs in build-logs/)" >&2
    exit 1
  fi
  echo "$1: passed$skipped"
}
