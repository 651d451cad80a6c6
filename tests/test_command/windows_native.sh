#!/usr/bin/env bash
# The Windows check's native build, $NATIVE_BUILD, given as a path relative
# to the project, as an absolute one, or not at all (build/): the passes,
# configured as the test commands configure them (scripts/ctest-preset.sh),
# must build that folder and run its wine_check. Runs in a project root
# holding only what the passes need, with a fake freeglut archive; nothing
# is built.
#   windows_native.sh PROJECT-ROOT WORK-FOLDER
set -euo pipefail
src=$(realpath -- "$1")
work=$(realpath -m -- "$2")
rm -rf "$work"
project=$work/project
mkdir -p "$project/scripts" "$project/cmake" "$work/shared/deps"
cp "$src/CMakeLists.txt" "$src/CMakePresets.json" "$src/scripts/ctest-preset.sh" "$project/"
mv "$project/ctest-preset.sh" "$project/scripts/"
cp -r "$src/cmake/passes" "$src/cmake/FreeglutArchive.cmake" "$src/cmake/WindowsCross.cmake" "$project/cmake/"
echo "a stand-in for freeglut" >"$work/shared/deps/freeglut-3.8.0.tar.gz"
(cd "$work/shared/deps" && sha256sum freeglut-3.8.0.tar.gz) >"$project/scripts/freeglut.sha256"
for v in 3.0.0 3.2.2 3.6.0; do echo "$(printf '0%.0s' {1..64})  freeglut-$v.tar.gz" >>"$project/scripts/freeglut.sha256"; done

failures=0
# NAME NATIVE_BUILD (or "-" for none) and the build folder expected.
cases=(
  "default    -                        $project/build"
  "relative   native                   $project/native"
  "absolute   $work/elsewhere/native   $work/elsewhere/native"
)
for row in "${cases[@]}"; do
  read -r name native expected <<<"$row"
  # Its own stand-in archives, whatever folder the calling run names.
  env=(-u NATIVE_BUILD -u PASSES_PROGRESS -u FREEGLUT_ARCHIVES)
  [ "$native" = - ] || env=(-u PASSES_PROGRESS -u FREEGLUT_ARCHIVES NATIVE_BUILD="$native")
  status=0
  (cd "$project" && env "${env[@]}" bash -c 'source scripts/ctest-preset.sh; passes windows -N') \
    >"$work/$name.log" 2>&1 || status=$?
  why=()
  [ $status -eq 0 ] || why+=("status $status")
  grep -qF "[==[$expected/tests/windows/wine_check]==]" "$project/build-passes/steps/wine-check.cmake" ||
    why+=("wine-check runs another wine_check: $(grep -o '[^[]*/wine_check' "$project/build-passes/steps/wine-check.cmake")")
  grep -qF "[==[-DDIR=$expected]==]" "$project/build-passes/steps/build.cmake" ||
    why+=("the build pass builds another folder: $(grep -o 'DDIR=[^]]*' "$project/build-passes/steps/build.cmake")")
  grep -qE 'Test +#[0-9]+: build$' "$work/$name.log" || why+=("the Windows check does not take the build pass")
  if ((${#why[@]} == 0)); then
    echo "ok: $name"
  else
    echo "FAIL: $name: NATIVE_BUILD=$native, expected $expected: $(IFS=';'; echo "${why[*]}")"
    sed 's/^/  | /' "$work/$name.log"
    failures=$((failures + 1))
  fi
done
[ $failures -eq 0 ] || exit 1
echo "windows_native: passed"
