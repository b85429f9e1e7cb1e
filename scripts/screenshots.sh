#!/usr/bin/env bash
# Saves pictures of the graphical program for a person to look at, under a
# virtual X server: the main window on a fixture folder (at scale 1 and 2),
# the archive view, a long error message, the error box of a failed add, the
# create page filled from a selection, the extract page of an archive, the
# progress page held at file 3 of
# 10, the information dialog, the default-to-SFX wizard, the Home page with
# its key tips, the File and Help pages, the settings dialog and About.  Not
# part of the tests.
# Output: build/screenshots/*.png
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j 2 --target ZRBX64c gui_screenshot zorbex_sfx_library

windows=0
[ "${1:-}" = windows ] && windows=1
out="$PWD/build/screenshots"
if [ "$windows" = 1 ]; then
  cmake -S . -B build -DZORBEX_QT_WINDOWS="$(bash scripts/qt-windows.sh | tail -n 1)" >/dev/null
  cmake --build build -j 2 --target windows
  out="$PWD/build/screenshots/windows"
  wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
  wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
  export WINEPREFIX="$PWD/build/wine/win64-screenshots" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
  [ -f "$WINEPREFIX/system.reg" ] || WINEARCH=win64 "$wine" wineboot -i >/dev/null 2>&1
  # A wine left running (the prefix's first start above, or an earlier run)
  # keeps the desktop size it started with; the first picture starts afresh
  # on its own display like every other.
  "$wineserver" -k 2>/dev/null || true
fi
fixture="$(mktemp -d)"
trap 'rm -rf "$fixture"' EXIT
mkdir -p "$out" "$fixture/show/Photos/2024" "$fixture/show/documents" "$fixture/src/notes"
printf 'holiday\n' >"$fixture/show/Photos/2024/beach.jpg"
seq 1 4000 >"$fixture/show/documents/numbers.txt"
printf 'plain text\n' >"$fixture/show/README"
head -c 20000 /dev/urandom >"$fixture/show/noise.bin"
ln -s "$fixture/show/Photos" "$fixture/show/photos-link"
seq 1 2000 >"$fixture/src/notes/list.txt"
printf 'hello\n' >"$fixture/src/hello.txt"
build/bin/ZRBX64c "$fixture/src" "$fixture/show/notes.vyk" /a /ini- /screen- >/dev/null
build/bin/ZRBX64c "$fixture/src" "$fixture/show/notes-sfx.exe" /a /at=3 /ini- /screen- >/dev/null
printf 'MZ plain' >"$fixture/show/tool.exe"

# A host path as the program takes it: on Windows below wine's drive Z:.
topath() { if [ "$windows" = 1 ]; then local p=${1//\//\\}; echo "Z:$p"; else echo "$1"; fi; }
shoot() {  # name scale scenario [target]
  local name=$1 scale=$2 scenario=$3
  shift 3
  local target=()
  [ $# -gt 0 ] && target=("$(topath "$1")")
  if [ "$windows" = 1 ]; then
    # wine hands the program no QT_* variable; the WINE-prefixed form passes it.
    WINEQT_SCALE_FACTOR=$scale xvfb-run -a -s "-screen 0 $((1280 * scale))x$((800 * scale))x24" \
      "$wine" build/windows-x86_64/bin/gui_screenshot.exe "$(topath "$out/$name.png")" "$scenario" "${target[@]}" \
      >/dev/null 2>&1 || true
    # The next picture has a display of its own.
    "$wineserver" -k 2>/dev/null || true
  else
    QT_SCALE_FACTOR=$scale xvfb-run -a -s "-screen 0 $((1280 * scale))x$((800 * scale))x24" \
      build/bin/gui_screenshot "$out/$name.png" "$scenario" "${target[@]}"
  fi
  echo "saved $out/$name.png"
}
for scale in 1 2; do
  shoot "main-x$scale" "$scale" main "$fixture/show"
done
shoot archive-view-x1 1 archive "$fixture/show/notes.vyk"
shoot error-box-x1 1 error
shoot error-host-path-x1 1 failed "$fixture/src"
mkdir -p "$fixture/ten"
for i in 0 1 2 3 4 5 6 7 8 9; do seq 1 $((20000 + i)) >"$fixture/ten/numbers-$i.txt"; done
shoot create-page-x1 1 create "$fixture/show"
shoot progress-page-x1 1 progress "$fixture/ten"
shoot information-x1 1 information
shoot convert-to-sfx-x1 1 tosfx "$fixture/show/notes.vyk"
shoot extract-page-x1 1 extract "$fixture/show/notes.vyk"
for page in tips file help settings about; do
  shoot "$page-x1" 1 "$page"
done
shoot tips-x2 2 tips
