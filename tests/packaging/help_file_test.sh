#!/usr/bin/env bash
# The Windows help file holds the manual: every page and picture of
# doc/manual is in it, byte for byte, and its contents file opens on the
# first page.
# Usage: help_file_test.sh SOURCE_DIR HELP_FILE
set -euo pipefail
manual="$1/doc/manual"
chm="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -s "$chm" ] || fail "$chm is missing or empty"
chmls list "$chm" >"$work/list.txt" 2>&1 || fail "chmls cannot read $chm"
count=0
while IFS= read -r -d '' file; do
  name=${file#"$manual"/}
  grep -qE "[[:space:]]/$name\$" "$work/list.txt" || fail "$name is not in the help file"
  chmls extract "$chm" "/$name" "$work/out" >/dev/null 2>&1 || fail "cannot extract $name"
  cmp -s "$file" "$work/out" || fail "$name differs in the help file"
  rm -f "$work/out"
  count=$((count + 1))
done < <(find "$manual" -type f \( -name '*.html' -o -name '*.css' -o -name '*.png' \) -print0)
[ "$count" -gt 0 ] || fail "no pages found in $manual"
grep -qE '[[:space:]]/en-zrbx.hhc$' "$work/list.txt" || fail "no contents file in the help file"
chmls extract "$chm" /en-zrbx.hhc "$work/contents" >/dev/null 2>&1
grep -q 'value="index.html"' "$work/contents" || fail "the contents do not lead to the first page"
echo "help file: ok ($count files of the manual)"
