#!/usr/bin/env bash
# Runs the graphical program's suites built for Windows (gui_tests.exe)
# under wine64 with the toolkit's offscreen platform:
#   run_gui_tests.sh <wine64> <prefix folder> <gui_tests.exe> <suite> [test functions]
# The suites use drive C: of the prefix as their temporary drive, so the
# prefix is one of their own (made here when missing, under a lock).  wine
# hands the program no QT_* variable: the WINE-prefixed forms pass them.
# QtTest writes nothing to a pipe under wine, so its report goes to a file
# that is printed afterwards.
set -euo pipefail
wine=$1 prefix=$2 program=$3 suite=$4
shift 4
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$(dirname "$prefix")"
  exec 9>"$(dirname "$prefix")/.lock"
  flock 9
  if [ ! -f "$prefix/system.reg" ]; then
    mkdir -p "$prefix"
    WINEARCH=win64 "$wine" wineboot -i >/dev/null 2>&1 </dev/null
  fi
  flock -u 9
fi
# What an earlier run that was killed left on the drive goes first.
find "$prefix/drive_c" -mindepth 1 -maxdepth 1 ! -name windows ! -name users ! -name ProgramData \
  ! -name 'Program Files' ! -name 'Program Files (x86)' -exec rm -rf {} +
fonts=/usr/share/fonts/truetype/dejavu
export ZORBEX_TEST_DRIVE_C=1 WINEQT_QPA_PLATFORM=offscreen WINEQT_QPA_FONTDIR="Z:${fonts//\//\\}"
export WINEQT_LOGGING_RULES='qt.qpa.*=false'
report=$(mktemp)
trap 'rm -f "$report"' EXIT
status=0
"$wine" "$program" -suite "$suite" -o "Z:${report//\//\\},txt" "$@" </dev/null >/dev/null 2>&1 || status=$?
cat "$report"
exit "$status"
