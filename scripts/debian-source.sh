#!/usr/bin/env bash
# Downloads the files of one Debian source package (the .dsc, the original
# tarball and Debian's changes) into a folder, through an apt configuration
# of its own with a deb-src entry, so that the system's apt configuration is
# left as it is:
#   debian-source.sh <package> <version> <folder>
# Exits non-zero when the source cannot be fetched.
set -euo pipefail
package=$1 version=$2 folder=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$folder"
echo "deb-src http://deb.debian.org/debian bookworm main" >"$work/sources.list"
cat >"$work/apt.conf" <<CONF
Dir::Etc::SourceList "$work/sources.list";
Dir::Etc::SourceParts "/nonexistent";
Dir::State::Lists "$work/lists";
Dir::Cache "$work/cache";
Debug::NoLocking "true";
CONF
APT_CONFIG="$work/apt.conf" apt-get -qq update >/dev/null 2>&1
cd "$folder"
APT_CONFIG="$work/apt.conf" apt-get -qq source --download-only "$package=$version" >/dev/null 2>&1
