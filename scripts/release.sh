#!/usr/bin/env bash
# Makes a release: every artifact, each named with the version set in
# CMakeLists.txt's project(), and their SHA256SUMS, into dist/:
#   scene-viewer_VERSION_ARCH.deb         the Debian package (CPack, DEB)
#   scene-viewer-VERSION-win64.zip        scene-viewer.exe, README, licence
#   scene-viewer-VERSION-win64-setup.exe  the Windows installer (makensis)
#   scene-viewer-VERSION.tar.gz           the source archive
#   scripts/release.sh [--out DIR] [--work DIR] [--only deb|windows|source]...
# --out puts them in DIR instead (made if missing, its old artifacts
# removed); --work builds in DIR (default build-release/, emptied first);
# --only makes those named alone (SHA256SUMS lists what was made).
#
# Reproducible: the same source gives the same bytes, in any folder and at
# any time. Every time stored is SOURCE_DATE_EPOCH: taken from the
# environment where set, else from the file SOURCE_DATE_EPOCH that the source
# archive holds, else from git (the last commit's time); the compilers map
# the source and build folders to "." (-ffile-prefix-map), the Windows
# linker stores no time (--no-insert-timestamp), gzip stores no name nor
# time (-n), the archives are written in a fixed order with fixed owners.
# With git, a tree whose files differ from the commit is refused, since its
# artifacts would not be the commit's (RELEASE_DIRTY=1 lets it through).
#
# The Debian package is built with Debian's own flags (dpkg-buildflags, all
# hardening on); the Windows parts are cross-built with MinGW-w64 as the
# Windows check builds them (cmake/windows-release/, with the Windows check's
# own cmake/WindowsCross.cmake: freeglut's archive from $FREEGLUT_ARCHIVES,
# default ../shared/deps, checked by its sha256 in scripts/freeglut.sha256).
set -euo pipefail
export PATH HOME=${HOME:-~}
cd "$(dirname "$0")/.."
root=$PWD

say() { echo "release: $*"; }
fail() { echo "release: $*" >&2; exit 1; }
usage() { fail "usage: scripts/release.sh [--out DIR] [--work DIR] [--only deb|windows|source]..."; }

main() {
  local out=$root/dist work=$root/build-release only=()
  while [ $# -gt 0 ]; do
    case $1 in
      --out) [ $# -ge 2 ] || usage; out=$(realpath -m -- "$2"); shift 2 ;;
      --work) [ $# -ge 2 ] || usage; work=$(realpath -m -- "$2"); shift 2 ;;
      --only) [ $# -ge 2 ] || usage
              case $2 in deb | windows | source) only+=("$2") ;; *) usage ;; esac
              shift 2 ;;
      *) usage ;;
    esac
  done
  [ ${#only[@]} -gt 0 ] || only=(deb windows source)
  # The work folder is emptied: never the tree or a folder holding it.
  case $root/ in "$work"/*) fail "--work $work holds the project's tree: give a folder of its own" ;; esac
  wants() { [[ " ${only[*]} " == *" $1 "* ]]; }

  version=$(sed -n 's/^project(scene_viewer VERSION \([0-9][0-9.]*\) .*/\1/p' CMakeLists.txt)
  [ -n "$version" ] || fail "CMakeLists.txt's project() names no VERSION"
  source_date_epoch
  say "scene-viewer $version, SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH ($(date -u -d "@$SOURCE_DATE_EPOCH" '+%F %T UTC'))"

  local extra=()
  wants windows && extra+=(g++-mingw-w64-x86-64 nsis zip)
  wants deb && extra+=(dpkg-dev file xz-utils)
  scripts/setup.sh viewer "${extra[@]}"

  export TZ=UTC LC_ALL=C.UTF-8 SOURCE_DATE_EPOCH
  rm -rf "$work"
  mkdir -p "$work" "$out"
  rm -f "$out/SHA256SUMS" "$out/scene-viewer_${version}_"*.deb "$out/scene-viewer-$version"*
  made=()
  if wants deb; then deb; fi
  if wants windows; then windows; fi
  if wants source; then source_archive; fi
  (cd "$out" && sha256sum -- "${made[@]}" >SHA256SUMS)
  say "made in $out:"
  (cd "$out" && ls -l -- "${made[@]}" SHA256SUMS | sed 's/^/release:   /')
}

# SOURCE_DATE_EPOCH from the environment, the source archive's file or git.
source_date_epoch() {
  if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    :
  elif [ -f SOURCE_DATE_EPOCH ]; then
    SOURCE_DATE_EPOCH=$(cat SOURCE_DATE_EPOCH)
  elif command -v git >/dev/null && git -C "$root" rev-parse --show-toplevel >/dev/null 2>&1; then
    if [ -n "$(git -C "$root" status --porcelain)" ] && [ "${RELEASE_DIRTY:-}" != 1 ]; then
      fail "the tree differs from its last commit, or holds files git does not know (git status): commit or remove them first, or set RELEASE_DIRTY=1"
    fi
    SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct)
  else
    fail "no SOURCE_DATE_EPOCH: not in the environment, no SOURCE_DATE_EPOCH file, no git"
  fi
  [[ $SOURCE_DATE_EPOCH =~ ^[0-9]+$ ]] || fail "SOURCE_DATE_EPOCH is no number: $SOURCE_DATE_EPOCH"
}

# The compilers' path maps: the tree and the build folder both read as ".".
# Quoted for the shell that runs the compile commands, which CMake hands its
# flags to as they stand, so that a folder's name may hold spaces.
prefix_maps() { echo "'-ffile-prefix-map=$root=.' '-ffile-prefix-map=$work=.'"; }

# The Debian package, through CPack.
deb() {
  say "the Debian package"
  local build=$work/deb flags
  flags=$(prefix_maps)
  (
    cd "$root"
    # Debian's flags but their path maps, which are not quoted: ours instead.
    eval "$(DEB_BUILD_MAINT_OPTIONS="hardening=+all reproducible=-fixfilepath,-fixdebugpath" dpkg-buildflags --export=sh)"
    export CFLAGS="$CPPFLAGS $CFLAGS $flags" CXXFLAGS="$CPPFLAGS $CXXFLAGS $flags"
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr \
      -DCMAKE_C_FLAGS_RELEASE=-DNDEBUG -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG >"$work/deb-configure.log"
  ) || { cat "$work/deb-configure.log"; fail "the Debian package's configure failed"; }
  cmake --build "$build" -j"$(nproc)" >"$work/deb-build.log" 2>&1 ||
    { cat "$work/deb-build.log"; fail "the Debian package's build failed"; }
  (cd "$build" && cpack -G DEB -B "$work/deb-out" >"$work/deb-cpack.log") ||
    { cat "$work/deb-cpack.log"; fail "cpack failed"; }
  local file
  file=$(cd "$work/deb-out" && ls scene-viewer_*.deb)
  cp "$work/deb-out/$file" "$out/"
  made+=("$file")
}

# The Windows program, cross-built and installed into a stage
# (cmake/windows-release/, which builds freeglut and the program as the
# Windows check does); the zip and the installer made of that stage.
windows() {
  say "the Windows program, the zip and the installer"
  local build=$work/windows stage=$work/windows/stage name=scene-viewer-$version-win64 flags
  flags=$(prefix_maps)
  { cmake -S cmake/windows-release -B "$build" -DSTAGE="$build/install" \
      "-DVIEWER_C_FLAGS=-O2 -DNDEBUG $flags" "-DVIEWER_CXX_FLAGS=-O2 -DNDEBUG $flags" \
      "-DVIEWER_LINKER_FLAGS=-s -Wl,--no-insert-timestamp" &&
    cmake --build "$build" -j"$(nproc)"; } >"$work/windows-build.log" 2>&1 ||
    { cat "$work/windows-build.log"; fail "the Windows build failed"; }
  mv "$build/install/bin" "$stage"
  local files=(scene-viewer.exe README.txt LICENSE.txt)
  # The files with fixed modes and SOURCE_DATE_EPOCH's time; zip -X stores
  # no owners and no time but that one (in UTC, as TZ says).
  chmod 0755 "$stage/scene-viewer.exe"
  chmod 0644 "$stage/README.txt" "$stage/LICENSE.txt"
  touch -d "@$SOURCE_DATE_EPOCH" "$stage"/*
  (cd "$stage" && zip -q -X -9 "$out/$name.zip" "${files[@]}")
  made+=("$name.zip")
  makensis -V2 -NOCD -DVERSION="$version" -DSTAGE="$stage" -DICON="$root/packaging/scene-viewer.ico" \
    -DOUTFILE="$out/$name-setup.exe" "$root/packaging/scene-viewer.nsi"
  made+=("$name-setup.exe")
}

# The source archive: the tree as a release holds it (scripts/copy-tree.sh:
# no .git, nothing .gitignore lists), with SOURCE_DATE_EPOCH written in, in
# a fixed order, every file of that time and owned by root.
source_archive() {
  say "the source archive"
  local name=scene-viewer-$version
  scripts/copy-tree.sh "$work/source/$name"
  echo "$SOURCE_DATE_EPOCH" >"$work/source/$name/SOURCE_DATE_EPOCH"
  tar -C "$work/source" --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
    --mode=u+rw,go=rX --format=gnu -cf - "$name" | gzip -9n >"$out/$name.tar.gz"
  made+=("$name.tar.gz")
}

main "$@"
