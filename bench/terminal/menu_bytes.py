#!/usr/bin/env python3
"""Bytes a light-bar menu move sends to the terminal: ours, and tmux's for the same change.

    menu_bytes.py [--moves N] INSTALLER

Runs on pseudo-terminals of 80 x 25, TERM=xterm-256color:
  installer, direct   INSTALLER on the pseudo-terminal: Enter to its options menu, then the bar
                      moved down and up N times; the bytes of each move are counted.
  installer, in tmux  the same run in a tmux pane whose client has the pseudo-terminal: the bytes
                      tmux sends its terminal for the same moves.
  bar, in tmux        the terminal bench's bar (30 cells, black on grey, leaving one row for the
                      next over blue items) written cell by cell by a plain program in a tmux pane:
                      what tmux sends for that change;
  bar erased, in tmux the same with each item's 17 trailing blanks erased (Esc [ 17 X) rather
                      than written, as our backend sends them.
The bytes of the last move of each are shown as escapes. Each tmux has a server of its own.
Exits 1 when the installer's move costs more than tmux's for the same moves.
"""

import argparse
import fcntl
import os
import pty
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time

QUIET = 0.4  # the output is taken as complete once the terminal has been sent nothing this long


def read_until_quiet(fd, quiet=QUIET):
    got = b""
    while True:
        ready, _, _ = select.select([fd], [], [], quiet)
        if not ready:
            return got
        try:
            piece = os.read(fd, 65536)
        except OSError:
            return got
        if not piece:
            return got
        got += piece


def shown(data):
    out = []
    for b in data:
        if b == 0x1B:
            out.append("\\e")
        elif b < 0x20 or b >= 0x7F:
            out.append("\\x%02X" % b)
        else:
            out.append(chr(b))
    return "".join(out)


def start(argv, work, env):
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(work)
        os.environ.clear()
        os.environ.update(env)
        try:
            os.execvp(argv[0], argv)
        finally:
            os._exit(127)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return pid, fd


def in_tmux(work, command):
    conf = os.path.join(work, "tmux.conf")
    with open(conf, "w") as f:
        f.write("set -g status off\nset -g default-terminal tmux-256color\nset -sg escape-time 0\n")
    return ["tmux", "-S", os.path.join(work, "tmux.socket"), "-f", conf, "new-session"] + command


def measure(argv, keys, work):
    """Average bytes per key after the first screen and the Enter that opens the menu."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": work, "LC_ALL": "C.UTF-8",
           "TERM": "xterm-256color", "DOS_DRIVE_C": os.path.join(work, "c")}
    pid, fd = start(argv, work, env)
    try:
        time.sleep(1.0)
        read_until_quiet(fd, 1.0)
        if keys is not None:
            os.write(fd, b"\r")
            read_until_quiet(fd, 1.0)
        sizes, last = [], b""
        for key in keys if keys is not None else [b"k"] * 8:
            os.write(fd, key)
            last = read_until_quiet(fd)
            sizes.append(len(last))
        return sum(sizes) / len(sizes), last
    finally:
        if argv[0] == "tmux":
            subprocess.run(argv[:3] + ["kill-server"], stderr=subprocess.DEVNULL)
        try:
            os.kill(pid, 9)
        except ProcessLookupError:
            pass
        os.waitpid(pid, 0)
        os.close(fd)


def bar_writer(erase):
    """The bench's bar, drawn and then moved one row on each key, as plain cell writes."""
    import tty
    tty.setraw(0)
    ansi = [0, 4, 2, 6, 1, 5, 3, 7]

    def sgr(attr):
        fg, bg = attr & 15, attr >> 4 & 7
        return "\x1b[%d;%dm" % ((90 if fg >= 8 else 30) + ansi[fg & 7], 40 + ansi[bg])

    def item(row, attr):
        label = "  Menu item %d" % (row - 7)
        tail = "\x1b[%dX" % (30 - len(label)) if erase else " " * (30 - len(label))
        return "\x1b[%d;21H" % (row + 1) + sgr(attr) + label + tail

    screen = "\x1b[H\x1b[2J"
    for r in range(25):
        screen += "\x1b[%d;1H" % (r + 1)
        for c in range(80):
            screen += sgr((r % 8) << 4 | (c // 10) % 16) + chr(33 + (r * 7 + c) % 90)
    for r in range(8, 17):
        screen += item(r, 0x71 if r == 8 else 0x1F)
    sys.stdout.write(screen + "\x1b[H")
    sys.stdout.flush()
    row = 8
    while os.read(0, 1) == b"k" and row < 16:
        sys.stdout.write(item(row, 0x1F) + item(row + 1, 0x71) + "\x1b[H")
        sys.stdout.flush()
        row += 1


def main():
    if sys.argv[1:2] == ["--bar-writer"]:
        bar_writer(sys.argv[2:] == ["erase"])
        return 0
    parser = argparse.ArgumentParser()
    parser.add_argument("--moves", type=int, default=4)
    parser.add_argument("installer")
    opts = parser.parse_args()
    if not shutil.which("tmux"):
        print("menu_bytes: tmux is needed", file=sys.stderr)
        return 2
    installer = os.path.abspath(opts.installer)
    # The options menu has three items: down twice and up twice is every move it has.
    keys = [b"\x1bOB", b"\x1bOB", b"\x1bOA", b"\x1bOA"] * opts.moves
    rows = []
    bar = [sys.executable, os.path.abspath(__file__), "--bar-writer"]
    for name, argv, inner, moves in (
            ("installer, direct", [installer], None, keys),
            ("installer, in tmux", None, [installer], keys),
            ("bar, in tmux", None, bar, None),
            ("bar erased, in tmux", None, bar + ["erase"], None)):
        work = tempfile.mkdtemp(prefix="tirax-menu-bytes-")
        os.makedirs(os.path.join(work, "c"))
        if argv is None:
            argv = in_tmux(work, [" ".join("'%s'" % w for w in inner)])
        try:
            average, last = measure(argv, moves, work)
        finally:
            shutil.rmtree(work, ignore_errors=True)
        rows.append((name, average, last))
    for name, average, last in rows:
        print("%-21s %6.1f B a move; the last: %s" % (name, average, shown(last)))
    ours, tmux = rows[0][1], rows[1][1]
    print("installer's menu move: %.1f B, tmux's %.1f B: %s" %
          (ours, tmux, "target met" if ours <= tmux else "TARGET MISSED"))
    return 0 if ours <= tmux else 1


if __name__ == "__main__":
    sys.exit(main())
