#!/usr/bin/env python3
"""Writes the benchmark's inputs: 16 MB of text and 16 MB of binary data, the same on every run.

usage: make_data.py DIR   (writes DIR/text and DIR/binary)
"""
import math
import random
import struct
import sys

SIZE = 16_000_000


def text(rnd):
    # Words of a fixed vocabulary with a Zipf-like frequency, in sentences and CR LF lines,
    # with now and then a line of figures: a manual and its tables.
    letters = "etaoinshrdlcumwfgypbvkjxqz"
    weights = [12.0, 9.1, 8.1, 7.7, 7.0, 6.7, 6.3, 6.1, 6.0, 4.3, 4.0, 2.8, 2.8, 2.4, 2.4, 2.2,
               2.0, 2.0, 1.9, 1.5, 1.0, 0.8, 0.2, 0.2, 0.1, 0.1]
    vocabulary = ["".join(rnd.choices(letters, weights, k=rnd.randint(2, 11))) for _ in range(6000)]
    frequency = [1.0 / (rank + 1) for rank in range(len(vocabulary))]
    out = []
    size = 0
    while size < SIZE:
        if rnd.random() < 0.1:
            line = "  ".join("%8.2f" % (rnd.random() * 3000) for _ in range(6)) + "\r\n"
        else:
            words = rnd.choices(vocabulary, frequency, k=rnd.randint(6, 14))
            words[0] = words[0].capitalize()
            line = " ".join(words) + ".\r\n"
        out.append(line)
        size += len(line)
    return "".join(out).encode("ascii")[:SIZE]


def binary(rnd):
    # What an installation disk's programs and data look like: code made of recurring instruction
    # sequences with their operands, tables of 16- and 32-bit numbers and floats, zero-filled gaps.
    snippets = [bytes(rnd.randrange(256) for _ in range(rnd.randint(1, 6))) for _ in range(400)]
    frequency = [1.0 / (rank + 1) for rank in range(len(snippets))]
    out = bytearray()
    while len(out) < SIZE:
        kind = rnd.random()
        if kind < 0.5:
            for snippet in rnd.choices(snippets, frequency, k=rnd.randint(100, 1500)):
                out += snippet
                if rnd.random() < 0.3:
                    out += struct.pack("<H", rnd.randrange(0, 512) * 4)
        elif kind < 0.85:
            base = rnd.uniform(-500, 500)
            step = rnd.choice((1, 2, 4, 8))
            for i in range(rnd.randint(50, 600)):
                value = base + 100 * math.sin(i / 9.0)
                out += struct.pack("<hif", int(value), i * step, round(value, 1))
        else:
            out += bytes(rnd.randint(16, 1500))
    return bytes(out[:SIZE])


def main():
    directory = sys.argv[1]
    rnd = random.Random(2026)
    with open(directory + "/text", "wb") as f:
        f.write(text(rnd))
    with open(directory + "/binary", "wb") as f:
        f.write(binary(rnd))


if __name__ == "__main__":
    main()
