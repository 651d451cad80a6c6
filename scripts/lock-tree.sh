# One test command at a time in a tree: sourced, then
#   lock_tree NAME
# takes the lock on the tree's build folders (build-passes/lock, flock's),
# which the commands that build there share (test.sh, test-windows.sh,
# run.sh). Where another holds it, says which and since when, and waits for
# it to end. The lock is the open file's: it ends with the process that
# holds it, however that ends, so none is ever left stale.
lock_tree() {
  mkdir -p build-passes
  exec {tree_lock}>>build-passes/lock
  if ! flock -n "$tree_lock"; then
    echo "$1: waiting for the other command building in this tree to end: $(cat build-passes/lock)"
    flock "$tree_lock"
    echo "$1: it has ended; going on"
  fi
  echo "$*, started at $(date +%T)" >build-passes/lock
}
