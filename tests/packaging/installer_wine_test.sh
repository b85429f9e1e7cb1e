#!/usr/bin/env bash
# The Windows installer under wine, in a wine prefix made for it alone:
#  1. a silent install (/S) puts the files into Program Files, the Start
#     menu entries and the uninstall entry in place (and with the graphical
#     program the .vyk file type); the installed console program runs (help,
#     a pack, an unpack); the silent uninstaller removes all of it, folder
#     included;
#  2. a silent install with /ADDTOPATH adds the folder to the system PATH,
#     keeping every entry there; after the user saved settings into
#     ZORBEX.INI and made an archive, the uninstaller gives the PATH back as
#     it was, removes its files and registry entries, and leaves the changed
#     configuration file and the archive.
# Usage: installer_wine_test.sh WINE_LOADER WINE64_LOADER INSTALLER
set -euo pipefail
wine=$1 wine64=$2 installer=$3
work="$(mktemp -d)"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
server="$(dirname "$wine64")/wineserver"
[ -x "$server" ] || server=wineserver
cleanup() {
  "$server" -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir -p "$WINEPREFIX"
"$wine64" wineboot -i >/dev/null 2>&1 </dev/null || fail "wineboot"
"$server" -w

drive="$WINEPREFIX/drive_c"
folder="$drive/Program Files/Zorbex"
menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Quillmoor archiver"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zorbex'
environment_key='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'

# One value of the 64-bit registry; empty when it is not there.
value() {
  "$wine64" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    sed -nE "s/^[[:space:]]+$2[[:space:]]+REG_[A-Z_]+[[:space:]]*(.*)\$/\\1/Ip"
}
default_value() {
  "$wine64" reg query "$1" /ve 2>/dev/null | tr -d '\r' | sed -nE 's/^[[:space:]]+\(Default\)[[:space:]]+REG_[A-Z_]+[[:space:]]*(.*)$/\1/p'
}
run_installed() {  # arguments for the installed console program
  "$wine64" 'C:\Program Files\Zorbex\ZRBX64c.exe' "$@" </dev/null 2>&1 | tr -d '\r'
}
install() {
  "$wine" "$installer" /S "$@" </dev/null >/dev/null 2>&1 || fail "the installer failed ($*)"
  "$server" -w
}
uninstall() {
  [ -f "$folder/uninstall.exe" ] || fail "no uninstaller"
  "$wine" 'C:\Program Files\Zorbex\uninstall.exe' /S </dev/null >/dev/null 2>&1 || fail "the uninstaller failed"
  # The uninstaller runs from a copy of itself, which it starts and leaves.
  "$server" -w
}
path_before=$(value "$environment_key" PATH)
[ -n "$path_before" ] || fail "the fresh prefix has no system PATH"

# 1. Install, use, uninstall.
install
for file in ZRBX64c.exe ZORBEX.INI ZRBXSFXM.DAT en-zrbx.chm uninstall.exe; do
  [ -s "$folder/$file" ] || fail "$file is not installed"
done
[ -f "$menu/User manual.lnk" ] || fail "no Start menu entry for the manual"
[ -f "$menu/Uninstall Quillmoor archiver.lnk" ] || fail "no Start menu entry for the uninstaller"
[ "$(value "$uninstall_key" DisplayName)" = "Quillmoor archiver" ] || fail "no uninstall entry"
[ "$(value "$uninstall_key" UninstallString)" = '"C:\Program Files\Zorbex\uninstall.exe"' ] ||
  fail "the uninstall entry does not run the uninstaller: $(value "$uninstall_key" UninstallString)"
if [ -f "$folder/ZRBX64.exe" ]; then
  [ -f "$menu/Quillmoor archiver.lnk" ] || fail "no Start menu entry for the graphical program"
  [ "$(default_value 'HKLM\Software\Classes\.vyk')" = Zorbex.Archive ] || fail ".vyk is not registered"
  [ "$(default_value 'HKLM\Software\Classes\Zorbex.Archive\shell\open\command')" = \
    '"C:\Program Files\Zorbex\ZRBX64.exe" "%1" /l' ] || fail ".vyk does not open in the graphical program"
else
  echo "(the installer carries no graphical program: no file type to check)"
fi
[ "$(value "$environment_key" PATH)" = "$path_before" ] || fail "the PATH changed without /ADDTOPATH"

run_installed /? >"$work/help.txt"
grep -q 'Program syntax:' "$work/help.txt" || { cat "$work/help.txt"; fail "installed program: help"; }
mkdir -p "$drive/data/sub"
seq 1 5000 >"$drive/data/sub/numbers.txt"
run_installed 'C:\data' 'C:\data.exe' /a /at=3 >"$work/add.txt" || { cat "$work/add.txt"; fail "installed program: pack"; }
grep -q 'INFORMATION: Archive file created.' "$work/add.txt" || { cat "$work/add.txt"; fail "no archive made"; }
grep -q 'WARNING' "$work/add.txt" && { cat "$work/add.txt"; fail "the installed program misses its module library"; }
run_installed 'C:\data.exe' 'C:\out' /x >"$work/x.txt" || { cat "$work/x.txt"; fail "installed program: unpack"; }
cmp "$drive/data/sub/numbers.txt" "$drive/out/data/sub/numbers.txt" || fail "the unpacked file differs"

uninstall
[ ! -e "$folder" ] || { ls -la "$folder"; fail "the uninstaller left the installation folder"; }
[ ! -e "$menu" ] || fail "the uninstaller left the Start menu folder"
[ -z "$(value "$uninstall_key" DisplayName)" ] || fail "the uninstall entry is still there"
[ -z "$(default_value 'HKLM\Software\Classes\.vyk')" ] || fail "the .vyk file type is still there"
[ -z "$(default_value 'HKLM\Software\Classes\Zorbex.Archive\shell\open\command')" ] || fail "the file type's command is still there"
[ -f "$drive/data.exe" ] || fail "the uninstaller removed the user's archive"

# 2. On the PATH; the user's settings and archives stay.
install /ADDTOPATH
path_installed=$(value "$environment_key" PATH)
[ "$path_installed" = "$path_before;C:\Program Files\Zorbex" ] ||
  fail "the PATH is not the old one with the folder added: \"$path_installed\""
# Installing again adds the folder once only.
install /ADDTOPATH
[ "$(value "$environment_key" PATH)" = "$path_installed" ] || fail "a second install changed the PATH again"
sleep 1
printf 'ApplicationPriorityLevel=4\r\n' >>"$folder/ZORBEX.INI"
uninstall
[ "$(value "$environment_key" PATH)" = "$path_before" ] ||
  fail "the uninstaller did not give the PATH back: \"$(value "$environment_key" PATH)\""
[ -f "$folder/ZORBEX.INI" ] || fail "the uninstaller removed the changed configuration file"
grep -q 'ApplicationPriorityLevel=4' "$folder/ZORBEX.INI" || fail "the configuration file changed"
for file in ZRBX64c.exe ZRBX64.exe ZRBXSFXM.DAT en-zrbx.chm uninstall.exe; do
  [ ! -e "$folder/$file" ] || fail "the uninstaller left $file"
done
[ -z "$(value "$uninstall_key" DisplayName)" ] || fail "the uninstall entry is still there"
[ -f "$drive/data.exe" ] || fail "the uninstaller removed the user's archive"
echo "installer under wine: ok"
