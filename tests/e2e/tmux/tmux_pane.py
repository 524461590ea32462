#!/usr/bin/env python3
"""Runs a program in a real terminal (a tmux pane of 80 x 25) and compares what the pane shows
with the headless dump of the same screen, glyph for glyph and colour for colour.

As a command (what a CTest test of "program X runs in a real terminal" calls):

    tmux_pane.py compare --name NAME --binary PATH [--keys 'KEY SCRIPT'] [--cwd DIR]
                 [--env VAR=VALUE ...] [--term TERM] [--mono [--term-has-no-colours]]
                 [--ended | --stopped] [--settle SECONDS]
                 [-- ARGS ...]

  1. runs PATH headless (DOS_KEYS = the key script, DOS_SCREEN = a temporary dump) with the same
     directory (made when missing), environment and arguments, and takes the last screen of the
     dump: the screen the program shows while it waits for the key after the script;
  2. starts PATH in a tmux pane (its own tmux server, named after NAME, so that nothing else is
     touched), types the same keys with send-keys, one at a time, and waits until the pane is still;
  3. reads the pane with capture-pane -e, turns the colour sequences back into PC attributes and
     compares every cell and the cursor with the dump; exits 1 and lists the first differences when
     they differ, 0 when they match. The pane is killed afterwards.

  With --stopped the program is stopped after the keys (SIGTSTP, as Ctrl-Z) and brought back with
  the shell's fg before the comparison: it must have drawn its whole screen again.

  With --ended the program must have ended after the keys, and the screen it left, which stays in
  the terminal above the shell's next prompt, is what is compared (without the cursor); the
  terminal must be the shell's again (it answers a command; cursor shown, no full-screen mode).

  --term sets TERM for the program in the pane (default tmux-256color, which has 16 colours and
  more; screen has 8, so bright foregrounds come out bold). --mono runs the pane with NO_COLOR set
  and the headless run with DOS_VIDEO_MODE=7; with --term-has-no-colours as well, NO_COLOR is left
  out and the terminal type alone (say vt100) must make the program monochrome. --settle is how long the pane must stay unchanged
  to count as still (default 0.5 s). The key script uses the DOS_KEYS notation (<Enter>, <Esc>,
  <Up>, <F4> ...).

  Blank cells (blank, code 0, code FFh) are compared by glyph and background only: their
  foreground and blink cannot be seen, and terminals clear with the background alone. With --mono
  each dump cell is compared with what a terminal without colours can show of it: reverse video
  for a background, bold for a bright foreground, blink, and a blank where foreground and
  background are the same.

As a module: Pane(name) is one tmux server with one pane running a plain shell; see its methods
(run, keys, text, cells, cursor, flags, wait_for, wait_still, close). headless_screen() and
compare_screens() are the other two halves of the comparison.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

WIDTH, HEIGHT = 80, 25

# Key script names and the names tmux send-keys gives the same keys.
TMUX_KEYS = {
    "Enter": "Enter", "Esc": "Escape", "Tab": "Tab", "Bksp": "BSpace", "Up": "Up", "Down": "Down",
    "Left": "Left", "Right": "Right", "PgUp": "PageUp", "PgDn": "PageDown", "Home": "Home",
    "End": "End", "Ins": "IC", "Del": "DC",
}
TMUX_KEYS.update({"F%d" % n: "F%d" % n for n in range(1, 11)})


def parse_key_script(script):
    """The key script as a list of ('key', tmux name) and ('text', characters)."""
    out, i = [], 0
    while i < len(script):
        c = script[i]
        if c in "\r\n":
            i += 1
        elif script.startswith("<<", i):
            out.append(("text", "<"))
            i += 2
        elif c == "<":
            end = script.index(">", i)
            name = script[i + 1:end]
            if name not in TMUX_KEYS:
                raise ValueError("unknown key name <%s>" % name)
            out.append(("key", TMUX_KEYS[name]))
            i = end + 1
        else:
            out.append(("text", c))
            i += 1
    return out


class Pane:
    """One tmux server of our own with one 80 x 25 pane running /bin/sh."""

    def __init__(self, name, env=None, cwd=None, width=WIDTH, height=HEIGHT):
        self.socket = "tirax-%s-%d" % (name, os.getpid())
        self.env = dict(os.environ)
        self.env.pop("TMUX", None)
        self.env.update({"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "PS1": "$ ", "ENV": ""})
        self.env.pop("NO_COLOR", None)
        # Installers' journals of their own: no other test's stopped run is named in this pane.
        self.state = tempfile.mkdtemp(prefix="tirax-state-")
        self.env["XDG_STATE_HOME"] = self.state
        if env:
            self.env.update(env)
        self._tmux("-f", "/dev/null", "new-session", "-d", "-s", "main", "-x", str(width), "-y",
                   str(height), "-c", cwd or os.getcwd(), "/bin/sh")
        self._tmux("set-option", "-g", "status", "off")
        self.wait_for(lambda text: text.rstrip()[-1:] in ("$", "#"), "the shell's prompt")

    def _tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-u", "-L", self.socket] + list(args), env=self.env,
                              check=check, capture_output=True, text=True).stdout

    def close(self):
        self._tmux("kill-server", check=False)
        shutil.rmtree(self.state, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def run(self, command_line):
        """Types a command line into the shell and Enter."""
        self._tmux("send-keys", "-t", "main", "-l", command_line)
        self._tmux("send-keys", "-t", "main", "Enter")

    def send_text(self, text):
        """Types text as it stands, without Enter."""
        self._tmux("send-keys", "-t", "main", "-l", text)

    def keys(self, *names, pause=0.15):
        """Presses keys by their tmux names (Enter, Escape, Up, F4, BSpace, IC, DC, a ...), one at a
        time, so that an Esc and the next key do not run together into one sequence."""
        for name in names:
            self._tmux("send-keys", "-t", "main", name)
            time.sleep(pause)

    def type_script(self, script, pause=0.15):
        for kind, value in parse_key_script(script):
            if kind == "key":
                self._tmux("send-keys", "-t", "main", value)
            else:
                self._tmux("send-keys", "-t", "main", "-l", value)
            time.sleep(pause)

    def text(self, history=0):
        """The pane as plain text, with history lines above it when asked."""
        args = ["capture-pane", "-p", "-t", "main"]
        if history:
            args += ["-S", str(-history)]
        return self._tmux(*args)

    def cells(self):
        """The visible pane as rows of (glyph, PC attribute)."""
        return parse_capture(self._tmux("capture-pane", "-p", "-e", "-N", "-t", "main"))

    def history_cells(self, lines=60):
        """Rows of (glyph, PC attribute) of the pane and the history above it, oldest first."""
        text = self._tmux("capture-pane", "-p", "-e", "-N", "-S", str(-lines), "-t", "main")
        text = text.rstrip("\n")
        return parse_capture(text, text.count("\n") + 1)

    def program_running(self):
        """Whether the shell in the pane has a program running."""
        pid = self.flags()["pane_pid"]
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            return bool(f.read().split())

    def stop_and_continue(self):
        """Stops the pane's program as Ctrl-Z would (SIGTSTP, which also reaches a program that
        takes Ctrl-Z as a key), waits for the shell, and brings the program back with fg."""
        pid = self.flags()["pane_pid"]
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            program = int(f.read().split()[0])
        os.kill(program, signal.SIGTSTP)
        self.wait_for(lambda t: not self.flags()["alternate"], "the program stopped")
        self.run("fg")
        self.wait_for(lambda t: self.flags()["alternate"], "the program continued")

    def flags(self):
        """Pane state: alternate screen, cursor shown, cursor keys in application mode, cursor."""
        out = self._tmux("display-message", "-p", "-t", "main",
                         "#{alternate_on} #{cursor_flag} #{keypad_cursor_flag} #{cursor_x} "
                         "#{cursor_y} #{pane_pid}").split()
        return {"alternate": out[0] == "1", "cursor_shown": out[1] == "1",
                "keypad": out[2] == "1", "cursor": (int(out[3]), int(out[4])),
                "pane_pid": int(out[5])}

    def wait_for(self, predicate, what, timeout=10.0, history=0):
        deadline = time.time() + timeout
        while True:
            text = self.text(history)
            if predicate(text):
                return text
            if time.time() > deadline:
                raise AssertionError("timed out waiting for %s; the pane shows:\n%s" % (what, text))
            time.sleep(0.05)

    def wait_still(self, settle=0.5, timeout=20.0):
        """Waits until the pane has not changed for settle seconds."""
        deadline = time.time() + timeout
        last, since = None, time.time()
        while time.time() < deadline:
            now = self._tmux("capture-pane", "-p", "-e", "-t", "main") + repr(self.flags()["cursor"])
            if now != last:
                last, since = now, time.time()
            elif time.time() - since >= settle:
                return
            time.sleep(0.05)
        raise AssertionError("the pane did not come to rest")


# ANSI colour numbers back to PC ones: the red and blue bits trade places.
def ansi_to_pc(n):
    return (n & 0x0A) | ((n & 1) << 2) | ((n & 4) >> 2)


def parse_capture(text, height=HEIGHT):
    """capture-pane -e output as rows of (glyph, attribute); default colours are light grey on
    black, bold makes a foreground of the first eight bright, reverse swaps the two. tmux writes
    only changes, so what a line starts with is what the line before it ended with."""
    rows = []
    fg = bg = None
    bold = blink = reverse = False
    for line in text.split("\n")[:height]:
        row = []
        i = 0
        while i < len(line):
            m = re.match(r"\x1b\[([0-9;:]*)([A-Za-z])", line[i:])
            if m:
                i += m.end()
                if m.group(2) != "m":
                    continue
                params = [int(p) if p else 0 for p in re.split("[;:]", m.group(1))] or [0]
                j = 0
                while j < len(params):
                    p = params[j]
                    if p == 0:
                        fg = bg = None
                        bold = blink = reverse = False
                    elif p == 1:
                        bold = True
                    elif p == 22:
                        bold = False
                    elif p in (5, 6):
                        blink = True
                    elif p == 25:
                        blink = False
                    elif p == 7:
                        reverse = True
                    elif p == 27:
                        reverse = False
                    elif 30 <= p <= 37:
                        fg = p - 30
                    elif 90 <= p <= 97:
                        fg = p - 90 + 8
                    elif p == 39:
                        fg = None
                    elif 40 <= p <= 47:
                        bg = p - 40
                    elif 100 <= p <= 107:
                        bg = p - 100 + 8
                    elif p == 49:
                        bg = None
                    elif p in (38, 48) and j + 2 < len(params) and params[j + 1] == 5:
                        if p == 38:
                            fg = params[j + 2]
                        else:
                            bg = params[j + 2]
                        j += 2
                    j += 1
                continue
            if line[i] == "\x1b":  # another escape (a character set change, say): skip it
                i += 2
                continue
            f = 7 if fg is None else fg
            b = 0 if bg is None else bg
            if reverse:
                f, b = (0 if bg is None else bg), (7 if fg is None else fg)
            if bold and f < 8:
                f += 8
            attr = (ansi_to_pc(b & 7) << 4) | ansi_to_pc(f & 15) | (0x80 if blink else 0)
            row.append((line[i], attr))
            i += 1
        while len(row) < WIDTH:
            row.append((" ", 0x07))
        rows.append(row[:WIDTH])
    while len(rows) < height:
        rows.append([(" ", 0x07)] * WIDTH)
    return rows


def parse_dump(text, first=False):
    """The last screen of a DOS_SCREEN dump (with first, the first one): rows of (glyph,
    attribute), and (col, row, visible) of the cursor, 1-based."""
    lines = text.split("\n")
    marks = [i for i, l in enumerate(lines) if l == "--- screen"]
    start = marks[0] if first else marks[-1]
    chars = lines[start + 1:start + 1 + HEIGHT]
    attrs = lines[start + 1 + HEIGHT:start + 1 + 2 * HEIGHT]
    cursor = lines[start + 1 + 2 * HEIGHT].split()
    rows = [[(chars[r][c], int(attrs[r][2 * c:2 * c + 2], 16)) for c in range(WIDTH)]
            for r in range(HEIGHT)]
    return rows, (int(cursor[1]), int(cursor[2]), cursor[3] == "visible")


def headless_screen(binary, keys, args=(), env=None, cwd=None):
    """Runs the binary headless with the key script; the last screen it left in the dump."""
    return parse_dump(headless_dump(binary, keys, args, env, cwd))


def headless_dump(binary, keys, args=(), env=None, cwd=None):
    """Runs the binary headless with the key script; the whole dump it left."""
    work = tempfile.mkdtemp(prefix="tirax-tmux-")
    try:
        keys_path, dump_path = os.path.join(work, "keys.txt"), os.path.join(work, "screen.txt")
        with open(keys_path, "w", encoding="utf-8") as f:
            f.write(keys)
        run_env = dict(os.environ)
        run_env["XDG_STATE_HOME"] = os.path.join(work, "state")
        run_env.update(env or {})
        run_env.update({"DOS_KEYS": keys_path, "DOS_SCREEN": dump_path})
        subprocess.run([binary] + list(args), env=run_env, cwd=cwd, timeout=60,
                       stdin=subprocess.DEVNULL, capture_output=True)
        with open(dump_path, encoding="utf-8") as f:
            return f.read()
    finally:
        shutil.rmtree(work, ignore_errors=True)


BLANKS = (" ", "\u00a0")


def monochrome_look(glyph, attr):
    """What a terminal without colours shows for a cell: reverse for a background, bold for a
    bright foreground, nothing of the glyph where foreground and background are the same."""
    fg, bg = attr & 15, (attr >> 4) & 7
    if fg == bg:
        return " ", 0x70 if bg else 0x07
    look = 0x70 if bg else 0x07
    return glyph, look | (fg & 8) | (attr & 0x80)


def compare_screens(pane_rows, dump_rows, mono=False, limit=20):
    """Differences between two screens as text lines (empty when they match). mono: the pane had
    no colours, so each dump cell is compared with its monochrome look."""
    out = []
    for r in range(HEIGHT):
        for c in range(WIDTH):
            (pg, pa), (dg, da) = pane_rows[r][c], dump_rows[r][c]
            if mono:
                dg, da = monochrome_look(dg, da)
            if dg in BLANKS:
                same = pg == dg and (pa & 0x70) == (da & 0x70)
            else:
                same = pg == dg and pa == da
            if not same:
                out.append("column %d row %d: pane %r %02X, dump %r %02X" %
                           (c + 1, r + 1, pg, pa, dg, da))
    return out[:limit] + (["... %d differences in all" % len(out)] if len(out) > limit else [])


def rows_written(dump_rows, cursor):
    """How many rows of a last screen the terminal backend writes for the shell: down to the last
    one with a cell that shows something (a glyph, or a background) or the cursor's row."""
    shown = [r for r in range(HEIGHT)
             if any(g not in BLANKS + ("\0",) or a & 0x70 for g, a in dump_rows[r])]
    return max([cursor[1]] + [r + 1 for r in shown])


def can_hide_cursor(term):
    return subprocess.run(["tput", "-T", term, "civis"], capture_output=True).returncode == 0


def shell_quote(words):
    return " ".join("'" + w.replace("'", "'\\''") + "'" for w in words)


def compare_command(opts):
    env = dict(kv.split("=", 1) for kv in opts.env)
    headless_env = dict(env)
    pane_env = dict(env)
    if opts.mono:
        headless_env["DOS_VIDEO_MODE"] = "7"
        if not opts.term_has_no_colours:
            pane_env["NO_COLOR"] = "1"
    binary = os.path.abspath(opts.binary)
    if opts.cwd:
        os.makedirs(opts.cwd, exist_ok=True)
    dump_text = headless_dump(binary, opts.keys, opts.args, headless_env, opts.cwd)
    dump, dump_cursor = parse_dump(dump_text)
    first_screen, _ = parse_dump(dump_text, first=True)
    with Pane(opts.name, cwd=opts.cwd) as pane:
        assignments = ["%s=%s" % kv for kv in sorted(pane_env.items())] + ["TERM=" + opts.term]
        pane.run("clear; env " + shell_quote(assignments + [binary] + list(opts.args)))
        # Started: the pane shows the program's first screen (the one it waits for its first key
        # on), or the program is already gone. Not every terminal type has a full-screen mode to
        # wait for (vt100 has none).
        deadline = time.time() + 15
        while time.time() < deadline and compare_screens(pane.cells(), first_screen, opts.mono) and (
                pane.program_running() or time.time() < deadline - 14):
            time.sleep(0.05)
        pane.wait_still(opts.settle)
        pane.type_script(opts.keys)
        pane.wait_still(opts.settle)
        if opts.stopped:
            pane.stop_and_continue()
            pane.wait_still(opts.settle)
        if opts.ended:
            # The last screen stays in the terminal, the prompt right below it.
            pane.wait_for(lambda t: not pane.program_running(), "the end of the program")
            pane.wait_still(opts.settle)
            rows = pane.history_cells()
            while rows and all(g == " " for g, _ in rows[-1]):
                rows.pop()
            # Written down to its last row that shows something or the cursor's row: the rows
            # under that stay out, so that they push none of it out of sight.
            written = rows_written(dump, dump_cursor)
            if len(rows) < written + 1:
                return fail(opts, ["the last screen is not in the terminal"])
            blank_row = [(" ", 0x07)] * WIDTH
            differences = compare_screens(rows[-1 - written:-1] + [blank_row] * (HEIGHT - written),
                                          dump, opts.mono)
            # And the terminal is the shell's again: it answers.
            pane.run("echo the-shell-answers-$((6*7))")
            pane.wait_for(lambda t: re.search(r"^the-shell-answers-42$", t, re.M),
                          "the shell's answer")
            flags = pane.flags()
            if flags["alternate"] or not flags["cursor_shown"] or flags["keypad"]:
                differences.append("the terminal is not restored: %s" % flags)
            return report(opts, differences)
        if not pane.program_running():
            return fail(opts, ["the program has ended in the pane (use --ended if it should)"])
        col, row, visible = dump_cursor
        if not visible and not can_hide_cursor(opts.term):
            visible = True  # this terminal type has no way to hide it

        def differences_now():
            differences = compare_screens(pane.cells(), dump, opts.mono)
            flags = pane.flags()
            if flags["cursor_shown"] != visible or (
                    visible and flags["cursor"] != (col - 1, row - 1)):
                differences.append(
                    "cursor: pane at column %d row %d %s, dump at column %d row %d %s" % (
                        flags["cursor"][0] + 1, flags["cursor"][1] + 1,
                        "visible" if flags["cursor_shown"] else "hidden", col, row,
                        "visible" if visible else "hidden"))
            return differences

        # A still pane may only mean that a busy machine has not run the program yet: look again
        # for a while before calling a difference one.
        deadline = time.time() + 10
        differences = differences_now()
        while differences and time.time() < deadline:
            time.sleep(0.2)
            differences = differences_now()
    return report(opts, differences)


def fail(opts, differences):
    print("%s: the pane differs from the headless screen:" % opts.name)
    print("\n".join(differences))
    return 1


def report(opts, differences):
    if differences:
        return fail(opts, differences)
    print("%s: the pane matches the headless screen (TERM=%s%s%s)" %
          (opts.name, opts.term, ", monochrome" if opts.mono else "",
           ", after the end" if opts.ended else ""))
    return 0


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    sub = parser.add_subparsers(dest="command", required=True)
    c = sub.add_parser("compare")
    c.add_argument("--name", required=True)
    c.add_argument("--binary", required=True)
    c.add_argument("--keys", default="")
    c.add_argument("--cwd", default=None)
    c.add_argument("--env", action="append", default=[])
    c.add_argument("--term", default="tmux-256color")
    c.add_argument("--mono", action="store_true")
    c.add_argument("--ended", action="store_true")
    c.add_argument("--stopped", action="store_true")
    c.add_argument("--term-has-no-colours", action="store_true")
    c.add_argument("--settle", type=float, default=0.5)
    c.add_argument("args", nargs="*")
    opts = parser.parse_args(argv)
    return compare_command(opts)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
