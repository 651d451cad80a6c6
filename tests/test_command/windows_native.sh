#!/usr/bin/env bash
# The Windows check's native build, $NATIVE_BUILD, given as a path relative
# to the project, as an absolute one, or not at all (build/): the check must
# run the wine_check of that build. The check runs in a project holding
# test-windows.sh and passes.sh, with stand-ins for the scripts it calls
# (the native build's stand-in makes a wine_check that notes where it ran
# from) and, on PATH, for the cross compilers, CMake and Wine.
#   windows_native.sh SCRIPTS-FOLDER WORK-FOLDER
set -euo pipefail
scripts=$(realpath -- "$1")
work=$(realpath -m -- "$2")
rm -rf "$work"
project=$work/project
mkdir -p "$project/scripts" "$work/shared/deps" "$work/bin" "$project/build-windows/glm/share/cmake/glm"
touch "$project/build-windows/glm/share/cmake/glm/glmConfig.cmake"
cp "$scripts/test-windows.sh" "$scripts/passes.sh" "$project/scripts/"
for name in freeglut-archives.sh setup.sh cross-viewer.sh; do printf '#!/bin/sh\n' >"$project/scripts/$name"; done
printf '#!/bin/sh\necho "%s"\n' "$work/freeglut" >"$project/scripts/freeglut-cache.sh"
cat >"$project/scripts/build.sh" <<EOF
#!/bin/sh
# Stand-in for the native build: a wine_check that notes where it is.
mkdir -p "\$1/tests/windows"
printf '#!/bin/sh\\necho "\$0" >>"$project/ran"\\n' >"\$1/tests/windows/wine_check"
chmod +x "\$1/tests/windows/wine_check"
EOF
for name in cmake x86_64-w64-mingw32-objdump x86_64-w64-mingw32-g++ wine wineboot wineserver; do
  printf '#!/bin/sh\n' >"$work/bin/$name"
done
chmod +x "$project/scripts/"*.sh "$work/bin/"*

failures=0
# NAME NATIVE_BUILD (or "-" for none) and the wine_check expected to run.
cases=(
  "default    -                        $project/build"
  "relative   native                   $project/native"
  "absolute   $work/elsewhere/native   $work/elsewhere/native"
)
for row in "${cases[@]}"; do
  read -r name native expected <<<"$row"
  rm -f "$project/ran"
  env=()
  [ "$native" = - ] || env=(NATIVE_BUILD="$native")
  status=0
  (cd "$work" && env "${env[@]}" PATH="$work/bin:$PATH" bash project/scripts/test-windows.sh) >"$work/$name.log" 2>&1 || status=$?
  ran=$(cat "$project/ran" 2>/dev/null || true)
  if [ $status -eq 0 ] && [ "$ran" = "$expected/tests/windows/wine_check" ]; then
    echo "ok: $name"
  else
    echo "FAIL: $name: NATIVE_BUILD=$native: status $status, ran '$ran', expected $expected/tests/windows/wine_check"
    tail -n 15 "$work/$name.log" "$project/build-windows/logs/wine-check.log" 2>/dev/null | sed 's/^/  | /'
    failures=$((failures + 1))
  fi
done
[ $failures -eq 0 ] || exit 1
echo "windows_native: passed"
