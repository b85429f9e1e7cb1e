#!/usr/bin/env bash
# Runs a Windows test program under wine in the shared prefix of its
# processor (made here when missing, under the same lock the end-to-end
# tests take):
#   run_under_wine.sh <wine loader> <prefix folder> <win32|win64> <program> [arguments]
set -euo pipefail
wine=$1 prefix=$2 arch=$3
shift 3
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$(dirname "$prefix")"
  exec 9>"$(dirname "$prefix")/.lock"
  flock 9
  if [ ! -f "$prefix/system.reg" ]; then
    mkdir -p "$prefix"
    WINEARCH=$arch "$wine" wineboot -i >/dev/null 2>&1 </dev/null
  fi
  flock -u 9
fi
exec "$wine" "$@"
