# Runs a script's passes side by side; sourced by test.sh and
# test-freeglut.sh. A pass is a command run in the background with its
# output in a log of its own, once the passes it needs have passed. Each
# pass is of a kind, and no more passes of a kind run at once than it has
# slots, so that the machine stays about as busy as it has cores however
# many passes are ready:
#   build  2 slots: a build, a job per core, niced, so that the tests running
#          beside it keep their share of the machine; two at once keep the
#          cores busy through each other's serial parts (configure, links).
#   tests  1 slot: a ctest run of display tests, a job per core.
#   light  no limit: little work (unit tests, say).
# Of the passes ready, those declared first start first.
#
#   passes_init LOG-FOLDER
#   pass NAME KIND "NEEDS..." COMMAND [ARG...]
#   run_passes      runs them all; fails if any failed
# Call run_passes plainly, never as a condition (`run_passes || ...`, `if
# run_passes`): bash ignores set -e in everything a condition runs, the
# passes too, and a pass of several steps would then go on past a failed
# one and end with the status of its last. To go on after a failure, turn
# set -e off around the call instead (`set +e; run_passes; status=$?; set
# -e`): each pass turns it on again for itself.
# run_passes says as each pass starts and ends; at the end it prints the
# seconds of each, and the end of the log of each that failed. A pass whose
# needs failed is not run, and says so.

cores=$(nproc)
pass_names=()
declare -A pass_kind pass_needs pass_command pass_state pass_secs pass_started
declare -A pass_slots=([build]=2 [tests]=1 [light]=1000000)

passes_init() {
  pass_logs=$(realpath -m -- "$1")
  rm -rf "$pass_logs"
  mkdir -p "$pass_logs"
}

pass() {
  local name=$1 kind=$2 needs=$3
  shift 3
  [ -n "${pass_slots[$kind]:-}" ] || { echo "passes: $name: no kind $kind" >&2; return 2; }
  pass_names+=("$name")
  pass_kind[$name]=$kind
  pass_needs[$name]=$needs
  pass_command[$name]=$(printf '%q ' "$@")
  pass_state[$name]=waiting
}

# ready, blocked (a need failed or was not run) or waiting.
pass_readiness() {
  local need
  for need in ${pass_needs[$1]}; do
    case ${pass_state[$need]} in
      passed) ;;
      failed | "not run") echo blocked; return ;;
      *) echo waiting; return ;;
    esac
  done
  echo ready
}

# Minutes and seconds since run_passes began.
clock() { printf '%d:%02d' $(((SECONDS - passes_began) / 60)) $(((SECONDS - passes_began) % 60)); }

run_passes() {
  local name pid status changed
  passes_began=$SECONDS
  declare -A name_of_pid running=([build]=0 [tests]=0 [light]=0)
  while :; do
    changed=1
    while ((changed)); do
      changed=0
      for name in "${pass_names[@]}"; do
        [ "${pass_state[$name]}" = waiting ] || continue
        case $(pass_readiness "$name") in
          ready)
            local kind=${pass_kind[$name]}
            ((running[$kind] < pass_slots[$kind])) || continue
            pass_started[$name]=$SECONDS
            (
              set -e
              [ "$kind" != build ] || renice -n 10 -p $BASHPID >/dev/null
              trap "times >$(printf %q "$pass_logs/$name.times")" EXIT
              eval "${pass_command[$name]}"
            ) >"$pass_logs/$name.log" 2>&1 </dev/null &
            name_of_pid[$!]=$name
            running[$kind]=$((running[$kind] + 1))
            pass_state[$name]=running
            echo "passes: $(clock) $name started (log: $pass_logs/$name.log)"
            ;;
          blocked)
            pass_state[$name]="not run"
            changed=1
            echo "passes: $(clock) $name not run: it needs ${pass_needs[$name]}"
            ;;
        esac
      done
    done
    ((${#name_of_pid[@]})) || break
    status=0
    wait -n -p pid "${!name_of_pid[@]}" || status=$?
    name=${name_of_pid[$pid]}
    unset "name_of_pid[$pid]"
    running[${pass_kind[$name]}]=$((running[${pass_kind[$name]}] - 1))
    pass_secs[$name]=$((SECONDS - pass_started[$name]))
    if [ $status -eq 0 ]; then pass_state[$name]=passed; else pass_state[$name]=failed; fi
    echo "passes: $(clock) $name ${pass_state[$name]} (${pass_secs[$name]} s)"
  done
  pass_report
}

# The processor seconds (user and system) of a pass and what it ran, from
# the times builtin's output that the pass left in the file given.
cpu_seconds() {
  local m ms=0
  [ -f "$1" ] || { echo -; return; }
  for m in $(<"$1"); do
    [[ $m =~ ^([0-9]+)m([0-9]+)\.([0-9]{3})s$ ]] || continue
    ms=$((ms + (BASH_REMATCH[1] * 60 + 10#${BASH_REMATCH[2]}) * 1000 + 10#${BASH_REMATCH[3]}))
  done
  echo $(((ms + 500) / 1000))
}

# The seconds of each pass, then the end of the log of each that failed;
# fails if any pass did not pass.
pass_report() {
  local name failed=0
  echo
  echo "passes: all ended after $(clock); the seconds each took, side by side, and its processor"
  echo "seconds (logs in $pass_logs/):"
  for name in "${pass_names[@]}"; do
    printf '  %-24s %-8s %5s %6s\n' "$name" "${pass_state[$name]}" "${pass_secs[$name]:--}" \
      "$(cpu_seconds "$pass_logs/$name.times")"
    [ "${pass_state[$name]}" = passed ] || failed=1
  done
  for name in "${pass_names[@]}"; do
    [ "${pass_state[$name]}" = failed ] || continue
    # A failing test's own lines come long before the log's end, where
    # CTest sums up: without them a failure seen once in CI cannot be told.
    if grep -qE ': Failure$|C\+\+ exception' "$pass_logs/$name.log"; then
      echo
      echo "passes: FAILED: $name; what its failing tests said:"
      grep -B1 -A14 -E ': Failure$|C\+\+ exception' "$pass_logs/$name.log" | head -n 150 | sed 's/^/  | /'
    fi
    echo
    echo "passes: FAILED: $name; the end of $pass_logs/$name.log:"
    tail -n 40 "$pass_logs/$name.log" | sed 's/^/  | /'
  done
  ((failed == 0))
}
