#!/usr/bin/env python3
"""Ctrl-C at the DOS prompt in a real terminal: typed with the cursor inside the line, the line
stays whole with ^C after it. Where output is long: TYPE of a big file stops
with ^C and the prompt comes back; Ctrl-C at DIR /P's question ends the listing with ^C; a
pipe into MORE waits at "-- More --" and Ctrl-C there ends it too. Each time the prompt is back on
a line of its own and the next line typed runs. Then an ANSI prompt (PROMPT $E[7m...) is drawn
without its escape sequences showing, and the line typed after it is edited in place.

usage: prompt_ctrl_c_tmux_test.py DOSCMD
"""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tmux"))
import tmux_pane  # noqa: E402


def last_line(text):
    lines = [line for line in text.rstrip("\n").split("\n") if line.strip()]
    return lines[-1] if lines else ""


def main(doscmd):
    work = tempfile.mkdtemp(prefix="tirax-prompt-ctrl-c-")
    try:
        c = os.path.join(work, "c")
        os.makedirs(os.path.join(c, "MANY"))
        with open(os.path.join(c, "BIG.TXT"), "w") as f:
            for k in range(400000):
                f.write("line %d of a long file\r\n" % k)
        for k in range(60):
            open(os.path.join(c, "MANY", "F%02d.TXT" % k), "w").close()
        with tmux_pane.Pane("prompt-ctrl-c", cwd=c) as pane:
            pane.run("clear; env DOS_DRIVE_C=%s HOME=%s TERM=tmux-256color %s" %
                     (tmux_pane.shell_quote([c]), tmux_pane.shell_quote([work]),
                      tmux_pane.shell_quote([doscmd])))
            pane.wait_for(lambda t: last_line(t) == "C:\\>", "the prompt")

            # Ctrl-C with the cursor inside a typed line: the line stays whole, ^C after it.
            pane.keys("d", "i", "r", "Space", "a", "b", "c", "Left", "Left", "C-c")
            screen = pane.wait_for(lambda t: "^C" in t, "the dropped line")
            assert "C:\\>dir abc^C" in screen, screen

            pane.run("TYPE BIG.TXT")
            pane.wait_for(lambda t: "of a long file" in t, "TYPE's output")
            pane.keys("C-c")
            screen = pane.wait_for(lambda t: last_line(t) == "C:\\>", "the prompt after ^C",
                                   timeout=20)
            assert "^C" in screen, screen
            assert "line 399999 of" not in screen, "TYPE went on to the end:\n" + screen

            pane.run("DIR /P MANY")
            pane.wait_for(lambda t: "Press any key to continue . . ." in t, "DIR's question")
            pane.keys("C-c")
            screen = pane.wait_for(lambda t: last_line(t) == "C:\\>", "the prompt after DIR")
            assert "Press any key to continue . . .^C" in screen, screen
            assert "bytes free" not in screen, screen

            pane.run("TYPE BIG.TXT | MORE")
            pane.wait_for(lambda t: "-- More --" in t, "MORE's question", timeout=30)
            pane.keys("C-c")
            screen = pane.wait_for(lambda t: last_line(t) == "C:\\>", "the prompt after MORE")
            assert "-- More --^C" in screen, screen

            # The next line runs as typed.
            pane.run("ECHO still here")
            pane.wait_for(lambda t: "\nstill here" in t, "the next line's output")

            # An ANSI prompt: $E's sequences colour it and are not shown; the line typed after
            # it is edited in its place.
            pane.run("PROMPT $E[7m$P$E[0m$G")
            pane.wait_for(lambda t: last_line(t) == "C:\\>", "the coloured prompt")
            pane.keys("E", "C", "H", "O", "Space", "a", "c", "Left", "b")
            pane.wait_for(lambda t: last_line(t) == "C:\\>ECHO abc", "the line typed after it")
            assert pane.flags()["cursor"][0] == len("C:\\>ECHO ab"), pane.flags()
            pane.keys("Enter")
            pane.wait_for(lambda t: "\nabc\n" in t, "its output")
            pane.run("EXIT")
            pane.wait_for(lambda t: last_line(t)[-1:] in ("$", "#"), "the shell after EXIT")
        # The pipe's file is gone.
        assert not [n for n in os.listdir(c) if n.endswith(".$$$")], os.listdir(c)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
