#!/usr/bin/env bash
# The Debian package's own checks, each failing on any complaint:
#   lintian  lintian's whole report (pedantic and informational tags too);
#            an error or a warning fails;
#   desktop  desktop-file-validate on the desktop entry, which must say
#            nothing; its Exec program and its Icon must be in the package;
#   manual   the manual page rendered by man, which must warn of nothing
#            (man --warnings) and show each of its sections.
#   tests/package/lint.sh lintian|desktop|manual DEB
# DEB is the package, or the folder that holds it.
# A missing tool is named and the test skipped (status 77), or failed under
# CI=true.
set -euo pipefail
export PATH HOME=${HOME:-~}
[ $# -eq 2 ] || { echo "usage: tests/package/lint.sh lintian|desktop|manual DEB" >&2; exit 2; }
check=$1 deb=$2
fail() { echo "lint: FAILED: $*" >&2; exit 1; }
skip() {
  [ "${CI:-}" != true ] || fail "cannot run under CI: $*"
  echo "lint: SKIPPED: $*"
  exit 77
}
needs() { command -v "$1" >/dev/null || skip "$1 is not installed (scripts/setup.sh release installs it)"; }
# DEB may be the folder that holds it.
[ ! -d "$deb" ] || deb=$(find "$deb" -maxdepth 1 -name 'scene-viewer_*.deb' | head -n 1)
[ -f "$deb" ] || skip "no package in $2: the test package_deb, which makes it, made none (skipped?)"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
needs dpkg-deb
dpkg-deb -x "$deb" "$tmp/root"

case $check in
  lintian)
    needs lintian
    echo "lint: lintian --pedantic --display-info $(basename "$deb"):"
    lintian --fail-on error,warning --pedantic --display-info --tag-display-limit 0 "$deb" ||
      fail "lintian reports errors or warnings (above)"
    echo "lint: lintian: no error, no warning" ;;
  desktop)
    needs desktop-file-validate
    entry=$tmp/root/usr/share/applications/scene-viewer.desktop
    [ -f "$entry" ] || fail "the package has no usr/share/applications/scene-viewer.desktop"
    said=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $said"
    [ -z "$said" ] || fail "desktop-file-validate: $said"
    exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    [ -x "$tmp/root/usr/bin/$exec_program" ] || fail "Exec names $exec_program, which the package has not in /usr/bin"
    icon=$(sed -n 's/^Icon=//p' "$entry")
    icons=$(cd "$tmp/root/usr/share/icons/hicolor" 2>/dev/null && ls -- */apps/"$icon.png" 2>/dev/null | tr '\n' ' ')
    [ -n "$icons" ] || fail "Icon names $icon, which the package has not in the hicolor theme"
    echo "lint: desktop-file-validate: nothing to say; Exec=$exec_program in /usr/bin, Icon=$icon at $icons" ;;
  manual)
    needs man
    page=$tmp/root/usr/share/man/man1/scene-viewer.1.gz
    [ -f "$page" ] || fail "the package has no usr/share/man/man1/scene-viewer.1.gz"
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>"$tmp/warnings") || fail "man failed: $(cat "$tmp/warnings")"
    [ ! -s "$tmp/warnings" ] || fail "man --warnings: $(cat "$tmp/warnings")"
    for section in NAME SYNOPSIS DESCRIPTION "THE CONTROL PANEL" KEYS OPTIONS "EXIT STATUS"; do
      grep -q "^$section" <<<"$text" || fail "the manual page shows no $section section"
    done
    echo "lint: man --warnings: no warning, $(wc -l <<<"$text") lines" ;;
  *) fail "no check $check" ;;
esac
