#!/usr/bin/env python3
"""Memory of `lzwpack` on a 16 MB input: the largest resident size of the process (as GNU time
reports it; a child forked from Python would count Python's pages too), with the archive unpacked
again and compared.

usage: pack_memory.py TOOLS_DIR [WORK_DIR]
Exits with status 1 when the packer's largest resident size is above 8 MB.
"""
import os
import shutil
import subprocess
import sys

TARGET_KB = 8 * 1024
SIZE = 16 << 20


def main():
    tools = os.path.abspath(sys.argv[1])
    work = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(tools, "bench-pack"))
    os.makedirs(work, exist_ok=True)
    try:
        source = os.path.join(work, "BIG.TXT")
        with open(source, "wb") as f:
            written, i = 0, 0
            while written < SIZE:
                line = b"line %d of a large file, value %d.%03d\r\n" % (i, i * 7919 % 100003, i % 1000)
                f.write(line)
                written += len(line)
                i += 1
        archive = os.path.join(work, "BIG.ARC")
        report = os.path.join(work, "time.txt")
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report,
                        os.path.join(tools, "lzwpack"), "-b", "14", archive, source], check=True)
        with open(report) as f:
            peak_kb = int(f.read().split()[-1])
        unpacked = subprocess.run([os.path.join(tools, "lzwunpack"), "-c", archive],
                                  stdout=subprocess.PIPE, check=True).stdout
        with open(source, "rb") as f:
            if f.read() != unpacked:
                print("the archive does not give the input back", file=sys.stderr)
                return 2
        print("lzwpack of %.1f MB: largest resident size %.1f MB (archive %.1f MB); target at most "
              "%d MB: %s" % (os.path.getsize(source) / 2**20, peak_kb / 1024,
                             os.path.getsize(archive) / 2**20, TARGET_KB // 1024,
                             "met" if peak_kb <= TARGET_KB else "NOT met"))
        return 0 if peak_kb <= TARGET_KB else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
