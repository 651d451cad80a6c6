# shellcheck shell=bash
# Sourced, not run: finds Debian's own archive in this machine's apt
# sources, for scripts/test-on-debian.sh.
#   debian_source ETC LISTS SUITE...
# prints "URI<tab>FILE" of the first entry, in the order apt reads them
# (ETC/sources.list, then ETC/sources.list.d/*.list and *.sources by name),
# that is enabled, of type deb (not only deb-src), names one of the SUITEs
# with the component main, and is Debian's own: signed by Debian's archive
# keyring (Signed-By naming debian-archive-*), or, with no Signed-By, whose
# Release file in LISTS (apt's lists, /var/lib/apt/lists) says
# "Origin: Debian". A third-party archive that names the release as its
# suite is not taken, wherever it sorts. Returns 1 when there is none.
# ETC is /etc/apt on a real machine; the project's tests give folders of
# their own.

# Every entry of ETC's files, a line each: FILE TYPE URI SUITE COMPONENTS
# SIGNED-BY, tab-separated; SIGNED-BY is "-" when there is none and
# "embedded" for a key written in the entry. Disabled stanzas (Enabled: no)
# and commented lines are left out.
apt_entries() {
  local etc=$1 file
  {
    [ ! -f "$etc/sources.list" ] || echo "$etc/sources.list"
    for file in "$etc"/sources.list.d/*; do
      case $file in *.list | *.sources) [ -f "$file" ] && echo "$file" ;; esac
    done | LC_ALL=C sort
  } | while IFS= read -r file; do
    case $file in
      *.sources) awk -v file="$file" -f <(deb822_awk) "$file" ;;
      *) awk -v file="$file" -f <(one_line_awk) "$file" ;;
    esac
  done
}

deb822_awk() {
  cat <<'EOF'
function trim(s) { gsub(/^[ \t\n]+|[ \t\n]+$/, "", s); return s }
function flush(   nt, nu, ns, t, u, s, types, uris, suites, signed, comps) {
  if (!seen) return
  if (tolower(trim(v["enabled"])) != "no") {
    nt = split(v["types"], types, /[ \t\n]+/)
    nu = split(v["uris"], uris, /[ \t\n]+/)
    ns = split(v["suites"], suites, /[ \t\n]+/)
    signed = trim(v["signed-by"])
    if (signed == "") signed = "-"
    else if (signed ~ /BEGIN PGP/) signed = "embedded"
    comps = trim(v["components"])
    gsub(/[ \t\n]+/, " ", comps)
    for (t = 1; t <= nt; t++) for (u = 1; u <= nu; u++) for (s = 1; s <= ns; s++)
      if (types[t] != "" && uris[u] != "" && suites[s] != "")
        printf "%s\t%s\t%s\t%s\t%s\t%s\n", file, types[t], uris[u], suites[s], comps, signed
  }
  delete v; seen = 0; field = ""
}
/^#/ { next }
/^[ \t]*$/ { flush(); next }
/^[ \t]/ { if (field != "") v[field] = v[field] "\n" $0; next }
{
  i = index($0, ":")
  if (i == 0) next
  field = tolower(trim(substr($0, 1, i - 1)))
  v[field] = substr($0, i + 1)
  seen = 1
}
END { flush() }
EOF
}

one_line_awk() {
  cat <<'EOF'
/^[ \t]*(deb|deb-src)[ \t]/ {
  line = $0
  sub(/#.*/, "", line)
  signed = "-"
  if (match(line, /\[[^]]*\]/)) {
    opts = substr(line, RSTART + 1, RLENGTH - 2)
    line = substr(line, 1, RSTART - 1) substr(line, RSTART + RLENGTH)
    n = split(opts, o, /[ \t]+/)
    for (i = 1; i <= n; i++) if (o[i] ~ /^signed-by=/) signed = substr(o[i], 11)
  }
  n = split(line, w, /[ \t]+/)
  k = (w[1] == "") ? 2 : 1
  comps = ""
  for (i = k + 3; i <= n; i++) comps = comps (comps == "" ? "" : " ") w[i]
  if (w[k + 2] != "") printf "%s\t%s\t%s\t%s\t%s\t%s\n", file, w[k], w[k + 1], w[k + 2], comps, signed
}
EOF
}

# Whether apt's Release file for URI and SUITE in LISTS says the archive is
# Debian's (the name apt gives it: the URI without its scheme, "/" as "_").
debian_release_file() {
  local lists=$1 uri=$2 suite=$3 name file
  name=${uri#*://}
  name=${name#*@}
  name=${name%/}
  name=${name//\//_}_dists_${suite//\//_}
  for file in "$lists/${name}_InRelease" "$lists/${name}_Release"; do
    [ -f "$file" ] && grep -qx 'Origin: Debian' "$file" && return 0
  done
  return 1
}

debian_source() {
  local etc=$1 lists=$2
  shift 2
  local file type uri suite comps signed want
  while IFS=$'\t' read -r file type uri suite comps signed; do
    [ "$type" = deb ] || continue
    [[ " $comps " == *" main "* ]] || continue
    for want in "$@"; do
      [ "$suite" = "$want" ] || continue
      case $signed in
        */debian-archive-* | debian-archive-*) ;;
        -) debian_release_file "$lists" "$uri" "$suite" || continue ;;
        *) continue ;;
      esac
      printf '%s\t%s\n' "${uri%/}" "$file"
      return 0
    done
  done < <(apt_entries "$etc")
  return 1
}
