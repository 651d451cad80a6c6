#!/usr/bin/env bash
# Configures and builds the project into the folder given (default: build),
# passing any further arguments to CMake's configure step. $TARGETS, if set,
# limits the build to those targets. The configure runs only where the folder
# has none yet or an argument asks for something its cache does not hold
# already (the build step reconfigures by itself when a CMakeLists.txt
# changes); its output shows the lines that say what the build took (GLUT,
# the toolkit's platform part, tests left out, warnings and errors) and hides
# CMake's routine checks. The last configure's whole output stays in
# FOLDER/configure.log. A folder configured here compiles through ccache
# (scripts/ccache.sh, as its compiler launcher), unless the environment names
# another launcher in CMAKE_C_COMPILER_LAUNCHER and
# CMAKE_CXX_COMPILER_LAUNCHER.
set -euo pipefail
cd "$(dirname "$0")/.."
export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER-$PWD/scripts/ccache.sh}
export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER-$PWD/scripts/ccache.sh}
dir=${1:-build}
shift || true
args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "$@")
log=$dir/configure.log

# Whether every argument is a -DNAME=VALUE the cache holds already.
configured() {
  [ -f "$dir/CMakeCache.txt" ] && [ -f "$log" ] || return 1
  local arg name value
  for arg in "${args[@]}"; do
    [[ $arg =~ ^-D([A-Za-z0-9_]+)(:[A-Z]+)?=(.*)$ ]] || return 1
    name=${BASH_REMATCH[1]} value=${BASH_REMATCH[3]}
    grep -qxF -- "$value" <(sed -n "s/^$name:[A-Z]*=//p" "$dir/CMakeCache.txt") || return 1
  done
}

# The configure's routine lines: compilers, checks, packages found, done.
noise='^-- (The [A-Z]+ compiler identification|Detecting |Check for working|Looking for |Performing Test |Found |Configuring done|Generating done|Build files have been written)'
if configured; then
  echo "build: $dir is configured as asked already; its configure said:"
  grep -vE "$noise" "$log" || true
else
  mkdir -p "$dir"
  status=0
  cmake -S . -B "$dir" "${args[@]}" >"$log" 2>&1 || status=$?
  if [ $status -ne 0 ]; then
    cat "$log"
    rm -f "$log"  # so that the next run configures again
    exit $status
  fi
  grep -vE "$noise" "$log" || true
fi

targets=()
for t in ${TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
