#!/usr/bin/env bash
# "cmake --install" into a scratch prefix: the executable with its data
# folders, the link in bin/, the desktop entry and its icon, and a MIME type
# in the desktop entry for every extension the file-type integrator lists.
set -euo pipefail
build=$1
source_dir=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "$*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
home=$prefix/lib/valmora
[ -x "$home/valmora" ] || fail "no executable in lib/valmora"
[ -x "$home/valmora-dvdcheck" ] || fail "no DVD trial-start program beside the executable"
[ -L "$prefix/bin/valmora" ] || fail "bin/valmora is no link"
[ "$(readlink -f "$prefix/bin/valmora")" = "$(readlink -f "$home/valmora")" ] || fail "bin/valmora points elsewhere"
for page in English Russian; do
  grep -q '</html>' "$home/Help/$page.html" || fail "help page $page missing"
done
ls "$home/Report/"*.txt >/dev/null 2>&1 || fail "no report templates"
[ -d "$home/Skins" ] && [ -d "$home/Langs" ] || fail "Skins/ or Langs/ missing"

desktop=$prefix/share/applications/valmora.desktop
[ -f "$desktop" ] || fail "no desktop entry"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$desktop" || fail "desktop entry invalid"; fi
grep -qx 'Exec=valmora %F' "$desktop" || fail "Exec line"
grep -qx 'Icon=valmora' "$desktop" || fail "Icon line"
grep -q '^Categories=AudioVideo;Player;' "$desktop" || fail "Categories line"
icon=$prefix/share/icons/hicolor/scalable/apps/valmora.svg
grep -q '<svg' "$icon" || fail "no icon"
mime_package=$prefix/share/mime/packages/valmora.xml
[ -f "$mime_package" ] || fail "no MIME package"

# Extension -> MIME types, from the shared database and our own package.
globs=$(mktemp)
trap 'rm -rf "$prefix" "$globs"' EXIT
if [ -f /usr/share/mime/globs2 ]; then
  awk -F: '!/^#/ && $3 ~ /^\*\.[^*?\[]+$/ {print tolower(substr($3, 3)) " " $2}' /usr/share/mime/globs2 >>"$globs"
fi
awk 'match($0, /<mime-type type="[^"]+"/) {type = substr($0, RSTART + 17, RLENGTH - 18)}
     match($0, /<glob pattern="\*\.[^"]+"/) {print tolower(substr($0, RSTART + 17, RLENGTH - 18)) " " type}' "$mime_package" >>"$globs"
listed=";$(sed -n 's/^MimeType=//p' "$desktop")"
# The built-in lists: the string pieces between "BuiltInLists[] = {" and "};".
extensions=$(sed -n '/BuiltInLists\[\] = {/,/^};/p' "$source_dir/playlist/Integrator.cpp" | grep -o '"[A-Z0-9,]*"' |
  tr -d '"' | tr ',' '\n' | grep -v '^$' | tr 'A-Z' 'a-z')
[ "$(echo "$extensions" | wc -l)" -ge 30 ] || fail "could not read the integrator's lists"
for ext in $extensions; do
  covered=
  for type in $(awk -v e="$ext" '$1 == e {print $2}' "$globs"); do
    case "$listed" in *";$type;"*) covered=$type ;; esac
  done
  [ -n "$covered" ] || fail "extension .$ext has no MIME type in the desktop entry"
done
echo "install ok"
