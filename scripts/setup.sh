#!/usr/bin/env bash
# Installs what building and testing need on a Debian machine that has only
# the base toolchain.  Safe to run again: it installs only what is missing.
set -euo pipefail

need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "ok installed"; }

sudo_cmd=""
if [ "$(id -u)" != 0 ]; then sudo_cmd="sudo"; fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo_cmd dpkg --add-architecture i386
  force_update=1
fi

for p in cmake ninja-build g++ g++-multilib zlib1g-dev zlib1g-dev:i386 libgtest-dev tmux zip unzip time; do
  have "$p" || need+=("$p")
done

if [ ${#need[@]} -gt 0 ] || [ -n "${force_update:-}" ]; then
  $sudo_cmd apt-get update
  if [ ${#need[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends "${need[@]}"
  fi
fi
