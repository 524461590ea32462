#!/usr/bin/env python3
"""What TRAJCONV says as it ends stays readable in a real terminal: a damaged source chosen in an
80 x 25 tmux pane, and after the program has given the terminal back, the reason is on a line of
its own above the shell's next prompt, not on the program's screen where it would scroll away.

usage: last_words_tmux_test.py TRAJCONV_BINARY FIXTURE_DIR
"""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tmux"))
import tmux_pane  # noqa: E402

REASON = "S.CT1 is not a CGA trajectory file: line 21, the file ends too soon."


def main(binary, fixtures):
    binary = os.path.abspath(binary)
    work = tempfile.mkdtemp(prefix="tirax-last-words-tmux-")
    try:
        # The fixture cut after its 12th point: the points end too soon.
        with open(os.path.join(fixtures, "SHOT.CT1"), "rb") as f:
            lines = f.read().split(b"\r\n")
        with open(os.path.join(work, "S.CT1"), "wb") as f:
            f.write(b"\r\n".join(lines[:20]) + b"\r\n")
        with tmux_pane.Pane("trajconv-last-words", cwd=work) as pane:
            pane.run("clear; env DOS_DRIVE_C=%s DOS_ADAPTER=VGA TERM=tmux-256color %s" %
                     (tmux_pane.shell_quote([work]), tmux_pane.shell_quote([binary])))
            pane.wait_for(lambda t: "[ESC] exits" in t, "the file list")
            pane.type_script("1")
            # Two pauses of three seconds each before the file is read.
            pane.wait_for(lambda t: not pane.program_running(), "the end of the program",
                          timeout=30)
            pane.wait_still()
            visible = pane.text().rstrip("\n").split("\n")
        problems = []
        said = [row for row in visible if REASON in row]
        if not said:
            problems.append("the reason is not in the pane after the program ended")
        elif said[0].strip() != "trajconv: " + REASON:
            problems.append("the reason does not stand on a line of its own: %r" % said[0])
        if problems:
            print("trajconv's last words in tmux:")
            print("\n".join(problems))
            print("the pane shows:\n" + "\n".join(visible))
            return 1
        print("trajconv in tmux: the reason it ended stays on the screen after it")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
