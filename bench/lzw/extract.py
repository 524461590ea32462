#!/usr/bin/env python3
"""Extraction of many small members: `lzwunpack ARCHIVE DIR` against `tar -xf` of the same files,
for 1,000 and 8,000 files of about 1 KB, run alternately side by side into fresh directories.

usage: extract.py TOOLS_DIR [WORK_DIR] [--runs N] [--counts N,N]
  TOOLS_DIR  where lzwpack and lzwunpack are (build/tools/lzw)
  WORK_DIR   where the inputs are made (default: a folder beside TOOLS_DIR); emptied afterwards
Reports the median time of each and the median of the paired ratios (lzwunpack's time / tar's,
each pair run back to back, so that the machine's load weighs on both alike). Exits with status 1
when a median ratio is above 3.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tarfile
import time

TARGET = 3.0


def content(i):
    # Text-like lines that differ from file to file, about 1 KB.
    lines = []
    size = 0
    k = 0
    while size < 1000:
        line = "member %d line %d value %d.%03d\r\n" % (i, k, (i * 37 + k * 11) % 997, k * 7 % 1000)
        lines.append(line)
        size += len(line)
        k += 1
    return "".join(lines).encode()


def make_inputs(pack, work, n):
    source = os.path.join(work, "src%d" % n)
    shutil.rmtree(source, ignore_errors=True)
    os.makedirs(source)
    names = []
    for i in range(n):
        name = "F%07d.DAT" % i
        with open(os.path.join(source, name), "wb") as f:
            f.write(content(i))
        names.append(name)
    archive = os.path.join(work, "many%d.arc" % n)
    tar = os.path.join(work, "many%d.tar" % n)
    subprocess.run([pack, "-b", "14", archive] + names, cwd=source, check=True)
    with tarfile.open(tar, "w", format=tarfile.GNU_FORMAT) as t:
        for name in names:
            t.add(os.path.join(source, name), arcname=name)
    return source, names, archive, tar


def timed(argv, into):
    shutil.rmtree(into, ignore_errors=True)
    os.makedirs(into)
    subprocess.run(["sync"], check=True)  # earlier runs' writes are not charged to this one
    start = time.perf_counter()
    subprocess.run(argv, check=True)
    return time.perf_counter() - start


def same_files(source, names, into):
    if sorted(os.listdir(into)) != sorted(names):
        return False
    for name in names:
        with open(os.path.join(source, name), "rb") as a, open(os.path.join(into, name), "rb") as b:
            if a.read() != b.read():
                return False
    return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tools")
    parser.add_argument("work", nargs="?")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--counts", default="1000,8000")
    args = parser.parse_args()
    tools = os.path.abspath(args.tools)
    work = os.path.abspath(args.work or os.path.join(tools, "bench-extract"))
    os.makedirs(work, exist_ok=True)
    pack = os.path.join(tools, "lzwpack")
    unpack = os.path.join(tools, "lzwunpack")
    into = os.path.join(work, "out")

    print("load average before: %.1f %.1f %.1f" % os.getloadavg())
    print("%-8s %12s %12s %14s" % ("members", "lzwunpack", "tar -xf", "ratio (median)"))
    met = True
    try:
        for n in [int(c) for c in args.counts.split(",")]:
            source, names, archive, tar = make_inputs(pack, work, n)
            ours, theirs, ratios = [], [], []
            for run in range(args.runs):
                a = timed([unpack, archive, into], into)
                if run == 0 and not same_files(source, names, into):
                    print("lzwunpack's files differ from the inputs", file=sys.stderr)
                    return 2
                b = timed(["tar", "-xf", tar, "-C", into], into)
                if run == 0 and not same_files(source, names, into):
                    print("tar's files differ from the inputs", file=sys.stderr)
                    return 2
                ours.append(a)
                theirs.append(b)
                ratios.append(a / b)
            ratio = statistics.median(ratios)
            print("%-8d %9.1f ms %9.1f ms %13.2fx" %
                  (n, statistics.median(ours) * 1e3, statistics.median(theirs) * 1e3, ratio))
            met = met and ratio <= TARGET
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("load average after: %.1f %.1f %.1f" % os.getloadavg())
    print("median of %d paired runs; ratio = lzwunpack's time / tar's; target at most %.1fx: %s"
          % (args.runs, TARGET, "met" if met else "NOT met"))
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
