#!/usr/bin/env bash
# Runs the graphical program's suites built for Windows (gui_tests.exe)
# under wine64 with the toolkit's offscreen platform:
#   run_gui_tests.sh <wine64> <prefix folder> <gui_tests.exe> <suite> [test functions]
# The suites use drive C: of the prefix as their temporary drive, so the
# prefix is one of their own (made by run_under_wine.sh when missing).  wine
# hands the program no QT_* variable: the WINE-prefixed forms pass them.
# QtTest writes nothing to a pipe under wine, so its report goes to a file
# that is printed afterwards.
set -euo pipefail
wine=$1 prefix=$2 program=$3 suite=$4
shift 4
here="$(cd "$(dirname "$0")" && pwd)"
# What an earlier run that was killed left on the drive goes first.
if [ -d "$prefix/drive_c" ]; then
  find "$prefix/drive_c" -mindepth 1 -maxdepth 1 ! -name windows ! -name users ! -name ProgramData \
    ! -name 'Program Files' ! -name 'Program Files (x86)' -exec rm -rf {} +
fi
fonts=/usr/share/fonts/truetype/dejavu
export ZORBEX_TEST_DRIVE_C=1 WINEQT_QPA_PLATFORM=offscreen WINEQT_QPA_FONTDIR="Z:${fonts//\//\\}"
report=$(mktemp)
trap 'rm -f "$report"' EXIT
status=0
bash "$here/../../windows/run_under_wine.sh" "$wine" "$prefix" win64 "$program" -suite "$suite" \
  -o "Z:${report//\//\\},txt" "$@" </dev/null >/dev/null 2>&1 || status=$?
cat "$report"
exit "$status"
