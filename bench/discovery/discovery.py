#!/usr/bin/env python3
"""TRAJCONV's and DOPEVIEW's first screen in a directory of 30,000 files of which 8 match each
program's patterns, against `ls -d` of the same patterns, run alternately side by side.

usage: discovery.py TRAJCONV DOPEVIEW DEMO_DATA [WORK_DIR] [--runs N]
Each program runs headless with an empty key script: it finds its files, draws its first screen
and ends (status 3) when it waits for the first key. `ls -d` runs through `sh -c`, which expands
the patterns and starts ls: one reading of the directory and a stat of each match. Reports the
median times and the median of the paired ratios; exits with status 1 when a ratio is above 3.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

TARGET = 3.0
FILES = 30000


def make_directory(demo_data, work):
    demo = os.path.join(work, "demo")
    subprocess.run([demo_data, "--force", demo], stdout=subprocess.DEVNULL, check=True)
    here = os.path.join(work, "files")
    shutil.rmtree(here, ignore_errors=True)
    os.makedirs(here)
    # Eight trajectory files (four of each form) and eight range tables, named densely so that
    # no run renumbers them, and TIRAX.EXE for the colours.
    shutil.copy(os.path.join(demo, "TIRAX.EXE"), here)
    for k in range(4):
        shutil.copy(os.path.join(demo, "308WIN.CT1"), os.path.join(here, "CGA%d.CT%d" % (k, k + 1)))
        shutil.copy(os.path.join(demo, "270WIN.ET1"), os.path.join(here, "EGA%d.ET%d" % (k, k + 1)))
    tables = sorted(n for n in os.listdir(demo) if ".R" in n and n[-1].isdigit())[:8]
    for k, name in enumerate(tables):
        shutil.copy(os.path.join(demo, name), os.path.join(here, "TABLE%d.R%02d" % (k, k + 1)))
    kept = len(os.listdir(here))
    for i in range(FILES - kept):
        with open(os.path.join(here, "F%05d.DAT" % i), "w") as f:
            f.write("x")
    return here


def timed(argv, cwd, env, statuses):
    start = time.perf_counter()
    done = subprocess.run(argv, cwd=cwd, env=env, stdout=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if done.returncode not in statuses:
        print("%s ended with status %d" % (argv[0], done.returncode), file=sys.stderr)
        sys.exit(2)
    return elapsed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("trajconv")
    parser.add_argument("dopeview")
    parser.add_argument("demo_data")
    parser.add_argument("work", nargs="?", default="discovery-bench")
    parser.add_argument("--runs", type=int, default=11)
    args = parser.parse_args()
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    here = make_directory(args.demo_data, work)
    keys = os.path.join(work, "keys")
    open(keys, "w").close()
    env = dict(os.environ, DOS_KEYS=keys, DOS_DRIVE_C=here)
    env.pop("DOS_SCREEN", None)

    print("load average before: %.1f %.1f %.1f" % os.getloadavg())
    print("%-9s %12s %12s %14s" % ("program", "first screen", "ls -d", "ratio (median)"))
    met = True
    try:
        for program, patterns in ((args.trajconv, "*.CT* *.ET*"), (args.dopeview, "*.R*")):
            program = os.path.abspath(program)
            matches = subprocess.run(["sh", "-c", "ls -d " + patterns], cwd=here,
                                     stdout=subprocess.PIPE, check=True).stdout.split()
            if len(matches) != 8:
                print("%d files match %s, not 8" % (len(matches), patterns), file=sys.stderr)
                return 2
            timed([program], here, env, (3,))  # a first run, which would renumber, untimed
            ours, theirs, ratios = [], [], []
            for _ in range(args.runs):
                a = timed([program], here, env, (3,))
                b = timed(["sh", "-c", "ls -d " + patterns], here, env, (0,))
                ours.append(a)
                theirs.append(b)
                ratios.append(a / b)
            ratio = statistics.median(ratios)
            print("%-9s %9.1f ms %9.1f ms %13.2fx" % (os.path.basename(program),
                  statistics.median(ours) * 1e3, statistics.median(theirs) * 1e3, ratio))
            met = met and ratio <= TARGET
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("load average after: %.1f %.1f %.1f" % os.getloadavg())
    print("median of %d paired runs; ratio = the program's time / ls's; target at most %.1fx: %s"
          % (args.runs, TARGET, "met" if met else "NOT met"))
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
