#!/usr/bin/env bash
# Makes the Debian package from the build (scripts/package-deb.sh) and
# checks it: lintian reports no errors, and it holds the programs, their
# links, the configuration file as a conffile, the manual page, the user
# manual, the desktop entries, the file type, the icon and the file-manager
# actions, with dependencies computed from the programs.
# Installing it changes the machine's packages, so that part runs only when
# asked (ZORBEX_TEST_PACKAGE_INSTALL=1, which CI sets): dpkg -i, then
# ZRBX64c on PATH packs and unpacks, man ZRBX64c finds the page, and dpkg -r
# removes everything but the configuration file, which dpkg -P removes too.
# Usage: deb_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build=$2
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

package=$(bash "$source_dir/scripts/package-deb.sh" "$build" | tail -n 1)
[ -f "$package" ] || fail "no package made"

# lintian: errors fail; the warnings are listed for whoever reads the log.
lintian --tag-display-limit 0 "$package" >"$work/lintian.txt" 2>&1 || true
cat "$work/lintian.txt"
if grep -q '^E:' "$work/lintian.txt"; then fail "lintian reports errors"; fi

dpkg-deb -c "$package" | awk '{ print $6 $7 $8 }' >"$work/contents.txt"
for path in ./usr/lib/zorbex/ZRBX64c ./usr/lib/zorbex/ZRBX64 ./usr/lib/zorbex/ZRBXSFXM.DAT \
  ./usr/lib/zorbex/zorbex-fm-action ./etc/zorbex/ZORBEX.INI ./usr/share/man/man1/ZRBX64c.1.gz \
  ./usr/share/zorbex/manual/index.html ./usr/share/applications/zrbx64.desktop \
  ./usr/share/applications/zrbx64-open-vyk.desktop ./usr/share/mime/packages/zorbex-vyk.xml \
  ./usr/share/icons/hicolor/scalable/apps/zrbx64.svg ./usr/share/kio/servicemenus/zorbex-compress.desktop \
  ./usr/share/nemo/actions/zorbex-extract.nemo_action ./usr/share/doc/zorbex/copyright; do
  grep -q "^$path" "$work/contents.txt" || fail "the package lacks $path"
done
grep -qx './usr/bin/ZRBX64c->../lib/zorbex/ZRBX64c' "$work/contents.txt" || fail "no link /usr/bin/ZRBX64c"
grep -qx './usr/lib/zorbex/ZORBEX.INI->/etc/zorbex/ZORBEX.INI' "$work/contents.txt" ||
  fail "ZORBEX.INI beside the programs does not lead to /etc/zorbex"
grep -q 'ZRBX32c' "$work/contents.txt" && fail "the i386 program is in the amd64 package"
# The desktop entries name the installed program.
dpkg-deb -x "$package" "$work/root"
grep -qx 'Exec="/usr/lib/zorbex/ZRBX64" %f /l' "$work/root/usr/share/applications/zrbx64-open-vyk.desktop" ||
  fail "the opener does not run /usr/lib/zorbex/ZRBX64"
grep -q '/usr/lib/zorbex/zorbex-fm-action' "$work/root/usr/share/kio/servicemenus/zorbex-compress.desktop" ||
  fail "the service menu does not run the installed action"
depends=$(dpkg-deb -f "$package" Depends)
for library in libc6 libqt6widgets6 libdeflate0; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done
[ "$(dpkg-deb -f "$package" Architecture)" = amd64 ] || fail "not an amd64 package"

if [ "${ZORBEX_TEST_PACKAGE_INSTALL:-}" != 1 ]; then
  echo "deb package: ok (installing it is tested only with ZORBEX_TEST_PACKAGE_INSTALL=1)"
  exit 0
fi
if dpkg-query -W -f='${Status}' zorbex 2>/dev/null | grep -q 'ok installed'; then
  fail "zorbex is installed on this machine already; the test does not replace it"
fi
as_root=()
[ "$(id -u)" = 0 ] || as_root=(sudo)
cleanup() {
  "${as_root[@]}" dpkg -P zorbex >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
"${as_root[@]}" dpkg -i "$package" || fail "dpkg -i"
[ "$(command -v ZRBX64c)" = /usr/bin/ZRBX64c ] || fail "ZRBX64c is not on PATH"
mkdir -p "$work/home/src/sub" && echo hello >"$work/home/src/sub/a.txt"
(cd "$work/home" && ZRBX64c src a.vyk /a >"$work/add.txt") || { cat "$work/add.txt"; fail "pack with the installed program"; }
grep -q 'WARNING' "$work/add.txt" && { cat "$work/add.txt"; fail "the installed program misses its files"; }
(cd "$work/home" && ZRBX64c a.vyk out /x >"$work/x.txt") || { cat "$work/x.txt"; fail "unpack with the installed program"; }
cmp "$work/home/src/sub/a.txt" "$work/home/out/src/sub/a.txt" || fail "unpacked file differs"
man -w ZRBX64c | grep -q '^/usr/share/man/man1/ZRBX64c.1.gz$' || fail "man does not find ZRBX64c"
LC_ALL=C.UTF-8 MANWIDTH=80 man ZRBX64c 2>/dev/null | grep -q 'share/zorbex/manual/index.html' ||
  fail "man ZRBX64c does not show the page"
"${as_root[@]}" dpkg -r zorbex || fail "dpkg -r"
for path in /usr/lib/zorbex /usr/bin/ZRBX64c /usr/share/zorbex /usr/share/man/man1/ZRBX64c.1.gz; do
  [ ! -e "$path" ] || fail "dpkg -r left $path"
done
[ -f /etc/zorbex/ZORBEX.INI ] || fail "dpkg -r removed the configuration file (only a purge should)"
"${as_root[@]}" dpkg -P zorbex || fail "dpkg -P"
[ ! -e /etc/zorbex ] || fail "dpkg -P left /etc/zorbex"
echo "deb package: ok, installed, used and removed"
