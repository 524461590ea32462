#!/usr/bin/env python3
"""TRAJCONV in a real terminal: a translation chosen by its number key in a tmux pane, compared
cell for cell with the same translation run headless, and the file it writes.

usage: trajconv_tmux_test.py TRAJCONV_BINARY FIXTURE_DIR
"""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tmux"))
import tmux_pane  # noqa: E402


def drive(fixtures, work, name):
    """A C: drive holding the fixture's CGA file."""
    root = os.path.join(work, name)
    os.makedirs(root)
    shutil.copy(os.path.join(fixtures, "SHOT.CT1"), root)
    return root


def without_stamp(path):
    """The file's lines but the last, which carries the translation's date and time."""
    with open(path, "rb") as f:
        return f.read().split(b"\r\n")[:-2]


def main(binary, fixtures):
    binary = os.path.abspath(binary)
    work = tempfile.mkdtemp(prefix="tirax-trajconv-tmux-")
    try:
        keys = "1"
        headless = drive(fixtures, work, "headless")
        dump, cursor = tmux_pane.headless_screen(
            binary, keys, env={"DOS_DRIVE_C": headless, "DOS_ADAPTER": "VGA"}, cwd=headless)

        real = drive(fixtures, work, "real")
        with tmux_pane.Pane("trajconv", cwd=real) as pane:
            pane.run("clear; env DOS_DRIVE_C=%s DOS_ADAPTER=VGA TERM=tmux-256color %s" %
                     (tmux_pane.shell_quote([real]), tmux_pane.shell_quote([binary])))
            pane.wait_for(lambda t: "[ESC] exits" in t, "the file lists")
            pane.type_script(keys)
            # The two pauses of three seconds each are real time here.
            pane.wait_for(lambda t: "Translate Another ?" in t, "the completion screen",
                          timeout=20)
            pane.wait_still()
            differences = tmux_pane.compare_screens(pane.cells(), dump)
            flags = pane.flags()
            if flags["cursor_shown"] != cursor[2]:
                differences.append("cursor: pane %s, dump %s" % (
                    "visible" if flags["cursor_shown"] else "hidden",
                    "visible" if cursor[2] else "hidden"))
            pane.type_script("n")
            pane.wait_for(lambda t: t.rstrip()[-1:] in ("$", "#"), "the shell after the program")
            after = pane.flags()
            if after["alternate"]:
                differences.append("the terminal was left on the alternate screen")

        target = os.path.join(real, "SHOT.ET1")
        if not os.path.exists(target):
            differences.append("no SHOT.ET1 was written in the terminal run")
        elif without_stamp(target) != without_stamp(os.path.join(headless, "SHOT.ET1")):
            differences.append("SHOT.ET1 differs between the terminal and the headless run")
        if differences:
            print("trajconv in tmux differs from the headless run:")
            print("\n".join(differences))
            return 1
        print("trajconv in tmux: the completion screen and SHOT.ET1 match the headless run")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
