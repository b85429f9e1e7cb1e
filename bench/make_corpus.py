#!/usr/bin/env python3
"""Generates the benchmark corpus: text, source code, binaries, incompressible
data, many small files and a few files above 32 MiB.  Deterministic for a
given size.  Usage: make_corpus.py <folder> <total MiB>
With "small" in place of the size it makes the small-file tree instead:
100,000 files of 50-500 bytes (text and source lines) in 200 folders
(grouped in 10 more), as source trees, mail folders and node_modules
folders are."""
import os
import random
import sys

MiB = 1024 * 1024


def words_chunk(rng, size):
    vocab = ("the of and to in is was that for on as with by he at from his it an were are which this be "
             "archive folder file segment block header checksum compress extract password stream record "
             "index structure primary backup locator descriptor digest payload window console wizard "
             "engine platform drive path attribute time date size ratio level option switch").split()
    out, n = [], 0
    while n < size:
        line = " ".join(rng.choice(vocab) for _ in range(rng.randint(6, 16))).capitalize() + ".\n"
        out.append(line)
        n += len(line)
    return "".join(out).encode()[:size]


def code_chunk(rng, size):
    out, n, i = [], 0, 0
    while n < size:
        i += 1
        name = "Function%d" % rng.randint(0, 5000)
        block = ("// Computes the %s of the block.\nstatic int %s(const uint8_t* data, size_t length) {\n"
                 "  int total = 0;\n  for (size_t i = 0; i < length; ++i) {\n    total += data[i] * %d;\n"
                 "    if (total > %d) total -= %d;\n  }\n  return total;\n}\n\n"
                 % (rng.choice(["sum", "checksum", "length", "value"]), name, rng.randint(1, 99),
                    rng.randint(1000, 99999), rng.randint(1, 999)))
        out.append(block)
        n += len(block)
    return "".join(out).encode()[:size]


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def sliced(rng, base, size):
    """A file of `size` bytes made of slices of `base` at random offsets."""
    parts, n = [], 0
    while n < size:
        start = rng.randrange(0, len(base) - 4096)
        take = min(size - n, rng.randint(4096, 65536), len(base) - start)
        parts.append(base[start:start + take])
        n += take
    return b"".join(parts)


def small_tree(root):
    rng = random.Random(20260424)
    text = words_chunk(rng, 1 * MiB)
    code = code_chunk(rng, 1 * MiB)
    for d in range(200):
        os.makedirs(f"{root}/p{d // 20:02d}/d{d:03d}", exist_ok=True)
    for i in range(100000):
        size = rng.randint(50, 500)
        base = code if i % 3 == 0 else text
        start = rng.randrange(0, len(base) - size)
        d = i % 200
        with open(f"{root}/p{d // 20:02d}/d{d:03d}/f{i:06d}.txt", "wb") as f:
            f.write(base[start:start + size])


def main():
    if sys.argv[2] == "small":
        small_tree(sys.argv[1])
        return
    root, total = sys.argv[1], int(sys.argv[2]) * MiB
    rng = random.Random(20261213)
    text = words_chunk(rng, 4 * MiB)
    code = code_chunk(rng, 4 * MiB)
    budget = {"text": 0.25, "code": 0.10, "small": 0.05, "binary": 0.20, "random": 0.20, "large": 0.20}
    # Text documents of 1-8 MiB.
    left, i = int(total * budget["text"]), 0
    while left > 0:
        size = min(left, rng.randint(1 * MiB, 8 * MiB))
        write(f"{root}/documents/doc{i:04d}.txt", sliced(rng, text, size))
        left -= size; i += 1
    # Source trees: files of 2-60 KiB in nested folders.
    left, i = int(total * budget["code"]), 0
    while left > 0:
        size = min(left, rng.randint(2048, 60 * 1024))
        write(f"{root}/src/module{i % 40:02d}/part{i // 40 % 10}/file{i:05d}.cpp", sliced(rng, code, size))
        left -= size; i += 1
    # Many small files of 50-2000 bytes.
    left, i = int(total * budget["small"]), 0
    while left > 0:
        size = min(left, rng.randint(50, 2000))
        write(f"{root}/small/d{i % 100:02d}/s{i:06d}.txt", text[(i * 977) % (len(text) - 2000):][:size])
        left -= size; i += 1
    # Binaries: real executables and libraries of this machine.
    left, i = int(total * budget["binary"]), 0
    for d in ("/usr/bin", "/usr/lib/x86_64-linux-gnu", "/usr/libexec"):
        for dirpath, _, names in sorted(os.walk(d)):
            for name in sorted(names):
                p = os.path.join(dirpath, name)
                if left <= 0 or not os.path.isfile(p) or os.path.islink(p):
                    continue
                size = os.path.getsize(p)
                if size < 4096 or size > 16 * MiB or size > left:
                    continue
                with open(p, "rb") as f:
                    write(f"{root}/binaries/b{i:05d}_{name}", f.read())
                left -= size; i += 1
    # Incompressible data.
    left, i = int(total * budget["random"]), 0
    while left > 0:
        size = min(left, rng.randint(256 * 1024, 12 * MiB))
        write(f"{root}/media/m{i:04d}.bin", os.urandom(size))
        left -= size; i += 1
    # Files above 32 MiB: a large text log and a large random file.
    left = int(total * budget["large"])
    write(f"{root}/large/server.log", sliced(rng, text, left * 2 // 3))
    write(f"{root}/large/disk.img", os.urandom(left - left * 2 // 3))


if __name__ == "__main__":
    main()
