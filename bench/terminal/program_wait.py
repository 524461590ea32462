#!/usr/bin/env python3
"""CPU time of whole programs waiting for a key in a real terminal (a tmux pane of 80 x 25).

    program_wait.py [--seconds N] [--cwd DIR] PROGRAM [ARGS ...]

Starts PROGRAM in a pane, lets it come to rest on its first screen, then reads its CPU time
(/proc/PID/schedstat, nanoseconds on a CPU) before and after N seconds (default 10) of waiting for
a key. Target: under 1% of one core. Exit status 1 when missed.
"""

import argparse
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests",
                                "e2e", "tmux"))
from tmux_pane import Pane, shell_quote  # noqa: E402


def cpu_ns(pid):
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
            total += int(f.read().split()[0])
    return total


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--cwd", help="directory to run in (default: a new empty one)")
    parser.add_argument("program", nargs=argparse.REMAINDER)
    opts = parser.parse_args()
    work = os.path.abspath(opts.cwd) if opts.cwd else tempfile.mkdtemp(prefix="tirax-wait-")
    program = [os.path.abspath(opts.program[0])] + opts.program[1:]
    with Pane("wait", cwd=work, env={"DOS_DRIVE_C": os.path.join(work, "c")}) as pane:
        os.makedirs(os.path.join(work, "c"), exist_ok=True)
        pane.run("exec " + shell_quote(program))
        pane.wait_still(1.0)
        pid = pane.flags()["pane_pid"]
        c0, t0 = cpu_ns(pid), time.time()
        time.sleep(opts.seconds)
        c1, t1 = cpu_ns(pid), time.time()
    percent = 100.0 * (c1 - c0) / 1e9 / (t1 - t0)
    print("%s waiting %.0f s for a key: %.6f s CPU = %.4f%% of a core (target under 1%%; "
          "%.3f s CPU before, starting up)" %
          (os.path.basename(program[0]), t1 - t0, (c1 - c0) / 1e9, percent, c0 / 1e9))
    return 0 if percent < 1 else 1


if __name__ == "__main__":
    sys.exit(main())
