#!/usr/bin/env bash
# Installs the build for one user into a temporary home and checks what the
# desktop will see: valid entries, the VYK type by name and by its mark,
# ".vyk" files opening in ZRBX64, programs on PATH that find their files,
# and the manual page.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config"
prefix="$home/.local"
cmake --install "$build" --prefix "$prefix" >/dev/null
fail() { echo "FAIL: $*" >&2; exit 1; }

desktop-file-validate "$prefix/share/applications/zrbx64.desktop" "$prefix/share/applications/zrbx64-open-vyk.desktop" ||
  fail "desktop entries do not validate"
grep -q '^NoDisplay=true$' "$prefix/share/applications/zrbx64-open-vyk.desktop" || fail "opener shown in menus"
grep -qx "Exec=\"$prefix/lib/zorbex/ZRBX64\" %f /l" "$prefix/share/applications/zrbx64-open-vyk.desktop" ||
  fail "opener does not run the installed program"
grep -q '^application/x-vyk:\*\.vyk$' <(cut -d: -f2- "$prefix/share/mime/globs2") || fail "no glob for *.vyk"
grep -aq 'VYK!' "$prefix/share/mime/magic" || fail "no magic for VYK!"
grep -q 'application/x-vyk=zrbx64-open-vyk.desktop' "$prefix/share/applications/mimeinfo.cache" ||
  fail "desktop database does not list the opener"

if command -v xdg-mime >/dev/null; then
  xdg-mime default zrbx64-open-vyk.desktop application/x-vyk
  [ "$(xdg-mime query default application/x-vyk)" = "zrbx64-open-vyk.desktop" ] || fail "xdg-mime default"
fi

# The installed programs find their configuration and module library beside
# themselves, also when started through the links in bin/.
for f in ZRBX64 ZRBX64c ZRBXRU32 ZORBEX.INI ZRBXSFXM.DAT; do
  [ -e "$prefix/lib/zorbex/$f" ] || fail "missing $f"
done
mkdir -p "$home/src" && echo hello >"$home/src/a.txt"
[ "$(PATH="$prefix/bin:$PATH" command -v ZRBX64c)" = "$prefix/bin/ZRBX64c" ] || fail "ZRBX64c is not on PATH"
(cd "$home" && PATH="$prefix/bin:$PATH" ZRBX64c src a.exe /a /at=3 >"$home/out.txt") ||
  { cat "$home/out.txt"; fail "console program"; }
grep -q "INFORMATION: Archive file created." "$home/out.txt" || fail "no archive created"
grep -q "WARNING" "$home/out.txt" && fail "module library not loaded"
PATH="$prefix/bin:$PATH" ZRBX64c "$home/a.exe" /t >"$home/test.txt" || { cat "$home/test.txt"; fail "SFX archive test"; }

# The manual page renders without warnings, for both programs.
for page in ZRBX64c ZRBX32c; do
  [ -e "$prefix/share/man/man1/$page.1" ] || { [ "$page" = ZRBX32c ] && continue; fail "no manual page $page.1"; }
  warnings=$(cd "$prefix/share/man" && LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "man1/$page.1" 2>&1 >"$home/man.txt")
  [ -z "$warnings" ] || fail "manual page $page.1: $warnings"
  grep -q "ZRBX64c, ZRBX32c - pack, check, list, convert and unpack VYK archives" "$home/man.txt" ||
    fail "manual page $page.1 does not render"
done
MANPATH="$prefix/share/man" man -w ZRBX64c >/dev/null || fail "man does not find ZRBX64c"
# The user manual, where the Help item and the manual page look for it.
for page in index.html switches.html style.css; do
  [ -s "$prefix/share/zorbex/manual/$page" ] || fail "the user manual's $page is not installed"
done
grep -q 'share/zorbex/manual/index.html' "$home/man.txt" || fail "the manual page does not point to the user manual"
# Installing again keeps what the user saved in the configuration file.
echo "ApplicationPriorityLevel=4" >>"$prefix/lib/zorbex/ZORBEX.INI"
cmake --install "$build" --prefix "$prefix" >/dev/null
grep -q '^ApplicationPriorityLevel=4$' "$prefix/lib/zorbex/ZORBEX.INI" || fail "reinstall replaced the saved settings"
echo "desktop install: ok"
