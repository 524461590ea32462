#!/usr/bin/env python3
"""Whole-process comparison: lzwunpack -c of a 16 MB member against gzip -dc of the same bytes
made with compress -b 14, on text and on binary data, run alternately side by side.

usage: compare.py TOOLS_DIR [WORK_DIR] [--runs N]
  TOOLS_DIR  where lzwpack and lzwunpack are (build/tools/lzw)
  WORK_DIR   where the inputs are made and kept (default: a folder beside TOOLS_DIR)
Exits with status 1 when the unpacker is below 3 times gzip's throughput on either input.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

TARGET = 3.0
HERE = os.path.dirname(os.path.abspath(__file__))


def run(argv, stdout=subprocess.DEVNULL):
    subprocess.run(argv, stdout=stdout, check=True)


def timed(argv):
    with open(os.devnull, "wb") as sink:
        start = time.perf_counter()
        subprocess.run(argv, stdout=sink, check=True)
        return time.perf_counter() - start


def output_of(argv):
    return subprocess.run(argv, stdout=subprocess.PIPE, check=True).stdout


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tools")
    parser.add_argument("work", nargs="?")
    parser.add_argument("--runs", type=int, default=21)
    args = parser.parse_args()
    tools = os.path.abspath(args.tools)
    work = os.path.abspath(args.work or os.path.join(tools, "bench-data"))
    os.makedirs(work, exist_ok=True)
    pack = os.path.join(tools, "lzwpack")
    unpack = os.path.join(tools, "lzwunpack")

    # Inputs of another size are from an older version of make_data.py: they are made anew.
    sys.path.insert(0, HERE)
    import make_data
    if not all(os.path.exists(os.path.join(work, n)) and
               os.path.getsize(os.path.join(work, n)) == make_data.SIZE for n in ("text", "binary")):
        print("making the inputs in", work, flush=True)
        run([sys.executable, os.path.join(HERE, "make_data.py"), work])

    met = True
    print("%-7s %10s %10s %12s %12s %8s %8s" %
          ("input", "lzw bytes", "Z bytes", "lzwunpack", "gzip -dc", "ratio", "best"))
    for name in ("text", "binary"):
        original = os.path.join(work, name)
        archive = original + ".arc"
        compressed = original + ".Z"
        run([pack, "-b", "14", archive, original])
        with open(compressed, "wb") as out:
            subprocess.run(["compress", "-b", "14", "-c", original], stdout=out, check=True)
        with open(original, "rb") as f:
            data = f.read()
        # Both sides must give back the member's bytes, or the race means nothing.
        if output_of([unpack, "-c", archive]) != data or output_of(["gzip", "-dc", compressed]) != data:
            print(name + ": an unpacked copy differs from the input", file=sys.stderr)
            return 2
        ours, theirs = [], []
        for _ in range(args.runs):
            ours.append(timed([unpack, "-c", archive]))
            theirs.append(timed(["gzip", "-dc", compressed]))
        mb = len(data) / 1e6
        ratio = statistics.median(theirs) / statistics.median(ours)
        best = min(theirs) / min(ours)
        print("%-7s %10d %10d %7.1f MB/s %7.1f MB/s %7.2fx %7.2fx" %
              (name, os.path.getsize(archive), os.path.getsize(compressed),
               mb / statistics.median(ours), mb / statistics.median(theirs), ratio, best))
        met = met and ratio >= TARGET
    print("throughput: median of %d runs each; ratio = gzip's time / lzwunpack's time; "
          "target %.1fx: %s" % (args.runs, TARGET, "met" if met else "NOT met"))
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
