#!/usr/bin/env bash
# Makes the Debian package <build>/zorbex_<version>_<arch>.deb from a build
# folder whose programs are built (scripts/build.sh): what `cmake --install`
# puts below /usr, laid out as Debian expects it:
#   /usr/lib/zorbex/     the programs with ZRBXSFXM.DAT, and ZORBEX.INI as a
#                        link to /etc/zorbex/ZORBEX.INI (a configuration file
#                        that an upgrade does not overwrite once changed)
#   /usr/bin/            links to the programs
#   /usr/share/          manual pages (compressed), the user manual
#                        (zorbex/manual), desktop entries, the VYK file type,
#                        icons, the file-manager actions
#   /usr/share/doc/zorbex/  copyright and changelog
# The programs are stripped; the dependencies come from the binaries
# (dpkg-shlibdeps).  No maintainer scripts: the desktop, MIME and icon
# caches are updated by the triggers of the packages that own them.  The
# i386 console program ZRBX32c is left out: it belongs in a package for
# i386 machines, not in this one.
# Usage: package-deb.sh [build folder]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
version=$(sed -nE 's/^project\(Zorbex VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
work=$build/deb
root=$work/root
rm -rf "$work"
mkdir -p "$root"
umask 022

DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
lib=$root/usr/lib/zorbex
rm -f "$lib/ZRBX32c" "$root/usr/bin/ZRBX32c" "$root/usr/share/man/man1/ZRBX32c.1"

# The configuration file under /etc, the programs reading it beside them.
mkdir -p "$root/etc/zorbex"
mv "$lib/ZORBEX.INI" "$root/etc/zorbex/ZORBEX.INI"
ln -s /etc/zorbex/ZORBEX.INI "$lib/ZORBEX.INI"

# Programs stripped as Debian strips them; everything else plain files.
find "$root" -type d -exec chmod 755 {} +
find "$root" -type f -exec chmod 644 {} +
programs=()
while IFS= read -r -d '' file; do
  if [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = "177ELF" ]; then
    strip --remove-section=.comment --remove-section=.note --strip-unneeded "$file"
    chmod 755 "$file"
    programs+=("$file")
  elif [ "$(head -c 2 "$file")" = "#!" ]; then
    chmod 755 "$file"
  fi
done < <(find "$root/usr/lib/zorbex" "$root/usr/share/zorbex" -type f -print0)

# Manual pages compressed; a page that only includes another becomes a link.
find "$root/usr/share/man" -type f -name '*.[0-9]' -exec gzip -9n {} +

mkdir -p "$root/usr/share/doc/zorbex"
cp packaging/debian/copyright "$root/usr/share/doc/zorbex/copyright"
gzip -9n <packaging/debian/changelog >"$root/usr/share/doc/zorbex/changelog.gz"
chmod 644 "$root/usr/share/doc/zorbex/"*

# Dependencies of the programs, through a scratch source tree (the tool
# reads debian/control of the folder it runs in).
mkdir -p "$work/src/debian"
printf 'Source: zorbex\n\nPackage: zorbex\nArchitecture: any\n' >"$work/src/debian/control"
depends=$(cd "$work/src" && dpkg-shlibdeps -O "${programs[@]}" 2>"$work/shlibdeps.log" |
  sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { cat "$work/shlibdeps.log" >&2; echo "package-deb: no dependencies found" >&2; exit 1; }

mkdir -p "$root/DEBIAN"
size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@SIZE@/$size/" -e "s/@DEPENDS@/$depends/" \
  packaging/debian/control.in >"$root/DEBIAN/control"
echo /etc/zorbex/ZORBEX.INI >"$root/DEBIAN/conffiles"
(cd "$root" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | LC_ALL=C sort -z | xargs -0 md5sum) \
  >"$root/DEBIAN/md5sums"
chmod 644 "$root/DEBIAN/"*

package=$build/zorbex_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$package" >/dev/null
echo "$package"
