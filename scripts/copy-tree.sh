#!/usr/bin/env bash
# Copies the project's tree as it stands into the folder given (made if
# missing), without .git and without what .gitignore lists (build folders,
# test artifacts): the files a release archive of the tree would hold, and
# any not committed yet. Needs no git.
#   scripts/copy-tree.sh DEST
set -euo pipefail
dest=$(realpath -m -- "${1:?usage: scripts/copy-tree.sh DEST}")
cd "$(dirname "$0")/.."
excludes=(--exclude=.git)
while IFS= read -r pattern; do
  pattern=${pattern%%#*}
  pattern=${pattern%/}
  [ -z "$pattern" ] || excludes+=("--exclude=$pattern")
done <.gitignore
mkdir -p "$dest"
tar "${excludes[@]}" -cf - . | tar -xf - -C "$dest"
