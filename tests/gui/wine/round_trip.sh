#!/usr/bin/env bash
# Archives between the hosts through the graphical program's command line:
# the Linux console program packs a tree, the graphical program built for
# Windows shows that archive with "/l" and packs the same tree with "/a"
# (ForeignArchiveTest, under wine64), and the Linux console program
# extracts the Windows-made archive, which must give the tree back byte for
# byte.
#   round_trip.sh <wine64> <prefix folder> <gui_tests.exe> <folder of the Linux programs>
set -euo pipefail
wine=$1 prefix=$2 program=$3 bin=$4
here="$(cd "$(dirname "$0")" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
winpath() { local p=${1//\//\\}; echo "Z:$p"; }

mkdir -p "$work/tree/docs/deep" "$work/tree/empty folder"
printf 'alpha\n' >"$work/tree/docs/a.txt"
printf 'Grüße, Ålesund, 東京\n' >"$work/tree/docs/Grüße.txt"
: >"$work/tree/docs/deep/empty.dat"
head -c 300000 /dev/urandom >"$work/tree/docs/deep/noise.bin"
seq 1 50000 >"$work/tree/numbers.txt"

"$bin/ZRBX64c" "$work/tree" "$work/linux.vyk" /a /ini- /screen- >/dev/null
export ZORBEX_FOREIGN_ARCHIVE="$(winpath "$work/linux.vyk")"
# The names as stored: below the packed folder's own name.
export ZORBEX_FOREIGN_NAMES='\tree\docs\a.txt;\tree\docs\Grüße.txt;\tree\docs\deep\empty.dat;\tree\docs\deep\noise.bin;\tree\numbers.txt'
export ZORBEX_FOREIGN_SOURCE="$(winpath "$work/tree")"
export ZORBEX_FOREIGN_OUT="$(winpath "$work/windows.vyk")"
bash "$here/run_gui_tests.sh" "$wine" "$prefix" "$program" ForeignArchiveTest
test -f "$work/windows.vyk" || { echo "round trip: the Windows program made no archive" >&2; exit 1; }
"$bin/ZRBX64c" "$work/windows.vyk" "$work/out" /x /ini- /screen- >/dev/null
diff -r "$work/tree" "$work/out/tree"
echo "round trip: the tree came back whole"
