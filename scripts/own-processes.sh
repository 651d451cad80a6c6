# Makes the calling script own every process it starts: sourced, then
#   own_processes "$@"
# runs the script again, with the same arguments, in a PID namespace of its
# own (and a mount namespace, for that namespace's /proc), and exits with its
# status. However the script ends, nothing it started outlives it:
#   - SIGINT, SIGTERM or SIGHUP to the script: every process in the namespace
#     gets SIGTERM, then, 3 s on, SIGKILL; the script exits 130, 143 or 129
#     once they are gone;
#   - SIGKILL to the script, or to the unshare that holds the namespace: the
#     same, through the parent-death signal;
#   - SIGKILL to the namespace's first process: the kernel ends the rest.
# As root it needs nothing more; otherwise it takes a user namespace too
# (on by default on Debian 12 and 13), so the script must have installed
# its packages before the call (sudo does not work inside). Where no
# namespace can be made (a kernel without them, or a plain chroot whose root
# is no mount point) it says why in one line and runs the script as it is:
# there a SIGKILL to the script leaves its children running.
# Called at the script's top level, before anything it must own; the run
# inside the namespace returns from the call and goes on.

own_processes() {
  local self
  self=$(realpath -- "$0")
  if [ "${OWN_PROCESSES_OF:-}" = "$self" ]; then
    unset OWN_PROCESSES_OF
    return 0
  fi
  local name=${self##*/} how=(--pid --fork --mount-proc) why
  [ "$(id -u)" -eq 0 ] || how=(--user --map-root-user "${how[@]}")
  if ! why=$(unshare "${how[@]}" true 2>&1); then
    echo "$name: runs without a PID namespace of its own (unshare: ${why##*: }):" \
         "a SIGKILL to it would leave what it started running" >&2
    return 0
  fi
  # The namespace's first process runs the script and waits; on SIGTERM
  # (from unshare's end, or passed on below) it ends everything else in the
  # namespace (kill -1 from a namespace's first process reaches all of it
  # but itself), gently first.
  local init='
    end() {
      trap "" TERM INT HUP
      kill -TERM -1 2>/dev/null
      for ((i = 0; i < 30; i++)); do kill -0 -1 2>/dev/null || exit $1; sleep 0.1; done
      kill -KILL -1 2>/dev/null
      exit $1
    }
    trap "end 143" TERM; trap "end 130" INT; trap "end 129" HUP
    bash "$0" "$@" &
    while :; do wait $!; status=$?; kill -0 $! 2>/dev/null || exit $status; done'
  OWN_PROCESSES_OF=$self setpriv --pdeathsig KILL \
    unshare "${how[@]}" --kill-child=TERM -- bash -c "$init" "$self" "$@" &
  local holder=$! status first=""
  for ((i = 0; i < 50 && ${#first} == 0; i++)); do
    first=$(cat "/proc/$holder/task/$holder/children" 2>/dev/null) || break
    [ -n "$first" ] || sleep 0.02
  done
  first=${first%% *}
  trap "own_processes_end $holder '$first' 130" INT
  trap "own_processes_end $holder '$first' 143" TERM
  trap "own_processes_end $holder '$first' 129" HUP
  while :; do
    wait $holder
    status=$?
    kill -0 $holder 2>/dev/null || break
  done
  own_processes_gone "$first"
  exit $status
}

# Waits, for 15 s at the most, until the process PID is gone.
own_processes_gone() {
  for ((i = 0; i < 150; i++)); do
    [ -n "$1" ] && [ -e "/proc/$1" ] || return 0
    sleep 0.1
  done
}

# Ends the namespace held by unshare HOLDER (its first process, FIRST, then
# ends the rest), waits until all of it is gone, and exits with STATUS.
own_processes_end() {
  trap '' INT TERM HUP
  kill -KILL "$1" 2>/dev/null
  own_processes_gone "$2"
  exit "$3"
}
