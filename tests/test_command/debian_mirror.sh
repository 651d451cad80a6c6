#!/usr/bin/env bash
# Which of a machine's apt sources scripts/test-on-debian.sh takes as Debian's
# own archive (scripts/debian-mirror.sh): a table of fake apt folders, in
# both of apt's forms, enabled and not, deb-src, third-party archives that
# sort first or name the release as their suite, each with the URI it must
# give, or none.
#   debian_mirror.sh SCRIPTS-FOLDER WORK-FOLDER
set -euo pipefail
scripts=$(realpath -- "$1")
work=$(realpath -m -- "$2")
rm -rf "$work"
mkdir -p "$work"
# shellcheck source=scripts/debian-mirror.sh
source "$scripts/debian-mirror.sh"

keyring=/usr/share/keyrings/debian-archive-keyring.gpg
failures=0

# A fake machine: FILE=CONTENT pairs under etc/ (sources.list,
# sources.list.d/NAME), and lists/NAME=ORIGIN for apt's Release files.
machine() {
  local dir=$1 pair
  shift
  mkdir -p "$dir/etc/sources.list.d" "$dir/lists"
  for pair; do
    case $pair in
      lists/*) printf 'Origin: %s\nLabel: %s\nSuite: stable\n' "${pair#*=}" "${pair#*=}" >"$dir/${pair%%=*}" ;;
      *) printf '%b' "${pair#*=}" >"$dir/etc/${pair%%=*}" ;;
    esac
  done
}

# CASE SUITE EXPECTED FILE=CONTENT...: EXPECTED is a URI, or "none".
check() {
  local name=$1 suite=$2 expected=$3 got status=0
  shift 3
  machine "$work/$name" "$@"
  got=$(debian_source "$work/$name/etc" "$work/$name/lists" "$suite") || status=$?
  got=${got%%$'\t'*}
  [ $status -eq 0 ] || got=none
  if [ "$got" = "$expected" ]; then
    echo "ok: $name: $got"
  else
    echo "FAIL: $name: took '$got' for $suite, expected '$expected'"
    failures=$((failures + 1))
  fi
}

debian="Types: deb\nURIs: http://mirror.example/debian\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: $keyring\n"
security="Types: deb\nURIs: http://security.example/debian-security\nSuites: bookworm-security\nComponents: main\nSigned-By: $keyring\n"
vendor="Types: deb\nURIs: https://vendor.example/apt\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/vendor.gpg\n"

check deb822 bookworm http://mirror.example/debian \
  "sources.list.d/debian.sources=$debian\n$security"
check deb822-updates bookworm-updates http://mirror.example/debian \
  "sources.list.d/debian.sources=$debian\n$security"
check deb822-security-mirror bookworm-security http://security.example/debian-security \
  "sources.list.d/debian.sources=$debian\n$security"
check deb822-disabled-first bookworm http://other.example/debian \
  "sources.list.d/debian.sources=Types: deb\nURIs: http://mirror.example/debian\nSuites: bookworm\nComponents: main\nEnabled: no\nSigned-By: $keyring\n\nTypes: deb\nURIs: http://other.example/debian\nSuites: bookworm\nComponents: main\nSigned-By: $keyring\n"
check deb822-disabled-only bookworm none \
  "sources.list.d/debian.sources=Types: deb\nURIs: http://mirror.example/debian\nSuites: bookworm\nComponents: main\nenabled: No\nSigned-By: $keyring\n"
check deb822-deb-src-first bookworm http://other.example/debian \
  "sources.list.d/a.sources=Types: deb-src\nURIs: http://mirror.example/debian\nSuites: bookworm\nComponents: main\nSigned-By: $keyring\n" \
  "sources.list.d/b.sources=Types: deb\nURIs: http://other.example/debian\nSuites: bookworm\nComponents: main\nSigned-By: $keyring\n"
check deb822-both-types bookworm http://mirror.example/debian \
  "sources.list.d/debian.sources=# Debian\nTypes: deb-src deb\nURIs: http://mirror.example/debian/\nSuites: bookworm\nComponents: main contrib\nSigned-By:\n $keyring\n"
check deb822-vendor-first bookworm http://mirror.example/debian \
  "sources.list.d/a-vendor.sources=$vendor" "sources.list.d/debian.sources=$debian"
check deb822-vendor-and-list bookworm http://mirror.example/debian \
  "sources.list=deb http://mirror.example/debian bookworm main\n" \
  "lists/mirror.example_debian_dists_bookworm_InRelease=Debian" \
  "sources.list.d/a-vendor.sources=$vendor"
check deb822-other-release bookworm none \
  "sources.list.d/debian.sources=Types: deb\nURIs: http://mirror.example/debian\nSuites: bullseye\nComponents: main\nSigned-By: $keyring\n"
check deb822-no-main bookworm none \
  "sources.list.d/debian.sources=Types: deb\nURIs: http://mirror.example/debian\nSuites: bookworm\nComponents: contrib non-free\nSigned-By: $keyring\n"
check one-line bookworm http://mirror.example/debian \
  "sources.list=# deb http://commented.example/debian bookworm main\ndeb-src http://src.example/debian bookworm main\ndeb http://mirror.example/debian bookworm main\n" \
  "lists/mirror.example_debian_dists_bookworm_InRelease=Debian"
check one-line-signed bookworm http://mirror.example/debian \
  "sources.list=deb [arch=amd64 signed-by=$keyring] http://mirror.example/debian bookworm main\n"
check one-line-vendor-first bookworm http://mirror.example/debian \
  "sources.list.d/00-vendor.list=deb https://vendor.example/apt bookworm main\n" \
  "lists/vendor.example_apt_dists_bookworm_InRelease=Vendor" \
  "sources.list.d/debian.list=deb http://mirror.example/debian bookworm main\n" \
  "lists/mirror.example_debian_dists_bookworm_InRelease=Debian"
check one-line-vendor-signed-first bookworm http://mirror.example/debian \
  "sources.list=deb [signed-by=/usr/share/keyrings/vendor.gpg] https://vendor.example/apt bookworm main\ndeb [signed-by=$keyring] http://mirror.example/debian bookworm main\n"
check one-line-unknown bookworm none \
  "sources.list=deb http://mirror.example/debian bookworm main\n"
check one-line-security bookworm-security http://security.example/debian-security \
  "sources.list=deb http://mirror.example/debian bookworm main\ndeb http://security.example/debian-security bookworm-security main\n" \
  "lists/mirror.example_debian_dists_bookworm_InRelease=Debian" \
  "lists/security.example_debian-security_dists_bookworm-security_InRelease=Debian"
check not-read bookworm none \
  "sources.list.d/debian.sources.disabled=$debian" "sources.list.d/debian.list.save=deb [signed-by=$keyring] http://mirror.example/debian bookworm main\n"
check none bookworm none

[ $failures -eq 0 ] || { echo "debian_mirror: $failures case(s) failed"; exit 1; }
echo "debian_mirror: passed"
