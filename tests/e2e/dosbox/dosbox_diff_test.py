#!/usr/bin/env python3
"""Our interpreter against DOSBox: random batch files and command sequences from a seed, run in
both, and the files they leave on C: compared byte for byte. Skipped (status 77) when dosbox is
not installed.

usage: dosbox_diff_test.py DOSCMD [--seed N] [--cases N] [--keep]
"""

import argparse
import shutil
import sys
import os

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generate  # noqa: E402
import witness  # noqa: E402


def normalise(name, data):
    """What is compared of one file: listings as sets of lines (DOSBox's DIR keeps the host's
    order), and DOSBox's full stop after ECHO's state taken off."""
    if data is None:
        return None
    for state in (b"on", b"off"):
        data = data.replace(b"ECHO is " + state + b".\r\n", b"ECHO is " + state + b"\r\n")
    if name.endswith(".LST"):
        return sorted(data.split(b"\r\n"))
    return data


def describe(case):
    if "lines" in case:
        text = "typed at the prompt:\n  " + "\n  ".join(case["lines"])
    else:
        text = "run: " + case["run"]
    for name, data in sorted(case["files"].items()):
        if name.endswith(".BAT"):
            text += "\n%s:\n  %s" % (name, data.decode("cp437").rstrip("\r\n")
                                     .replace("\r\n", "\n  "))
    return text


def differences(theirs, ours):
    found = []
    for name in sorted(set(theirs) | set(ours)):
        a = normalise(name, theirs.get(name, b"<missing>"))
        b = normalise(name, ours.get(name, b"<missing>"))
        if a != b:
            found.append("  %s: DOSBox %r, ours %r" % (name, theirs.get(name, "<missing>"),
                                                      ours.get(name, "<missing>")))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("doscmd")
    parser.add_argument("--seed", type=int, default=2426)
    parser.add_argument("--cases", type=int, default=300)
    parser.add_argument("--keep", action="store_true", help="keep the work directory")
    options = parser.parse_args()
    options.doscmd = os.path.abspath(options.doscmd)
    if not witness.dosbox_available():
        print("SKIPPED: dosbox is not installed (apt-get install dosbox)")
        return 77
    print("Left out of the comparison, where DOSBox departs from DOS:")
    for key, why in sorted(generate.DEPARTURES.items()):
        print("  %s: %s" % (key, why))
    cases = generate.cases(options.seed, options.cases)
    work = witness.fresh_work()
    try:
        theirs = witness.run_dosbox(cases, work)
        ours = witness.run_ours(cases, work, options.doscmd)
        failed = 0
        for k, (case, a, b) in enumerate(zip(cases, theirs, ours)):
            found = differences(a, b)
            if found:
                failed += 1
                if failed <= 5:
                    print("case %d (seed %d) differs:\n%s\n%s\n" %
                          (k, options.seed, describe(case), "\n".join(found)))
        print("%d of %d cases differ" % (failed, len(cases)))
        return 1 if failed else 0
    finally:
        if options.keep:
            print("work directory: " + work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
