#!/usr/bin/env python3
"""Copies regular files of real system folders below a target folder, up to a
size: the C headers, the locale data and the shared libraries of this system,
each folder in name order, links left out.  A corpus of real files for the
benchmark (bench/run.sh real).

    python3 bench/copy_real_files.py TARGET MIB
"""
import os
import shutil
import subprocess
import sys


def main():
    target, limit = sys.argv[1], int(sys.argv[2]) << 20
    arch = subprocess.run(["gcc", "-print-multiarch"], capture_output=True, text=True).stdout.strip()
    sources = ["/usr/include", "/usr/share/locale", "/usr/lib/locale", "/usr/lib/" + (arch or "x86_64-linux-gnu")]
    total = 0
    for source in sources:
        for folder, folders, files in os.walk(source):
            folders.sort()
            for name in sorted(files):
                path = os.path.join(folder, name)
                if os.path.islink(path) or not os.path.isfile(path):
                    continue
                size = os.path.getsize(path)
                if total + size > limit:
                    continue
                copy = os.path.join(target, source.strip("/").replace("/", "_"), os.path.relpath(path, source))
                os.makedirs(os.path.dirname(copy), exist_ok=True)
                shutil.copyfile(path, copy)
                total += size
            if total >= limit:
                break
    print(f"{total} bytes copied")


if __name__ == "__main__":
    main()
