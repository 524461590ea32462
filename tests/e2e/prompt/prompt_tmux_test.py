#!/usr/bin/env python3
"""The DOS prompt in a real terminal: INSTALL started from it copies the package and ends on its
closing screen, and the prompt then stands in C:\\TIRAX, where DIR lists the nine files and
TRAJCONV starts; lines come back with Up, Ctrl-C drops a line, a real DOS executable gets a plain
message, DIR /P waits after a screenful, CLS clears the screen, and EXIT returns to the shell.

usage: prompt_tmux_test.py DOSCMD DEMO_DATA INSTALLER TRAJCONV DOPEVIEW
"""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tmux"))
import tmux_pane  # noqa: E402

import demo_prompt  # noqa: E402

NINE = ["TXREADME BAT", "TIRAX    EXE", "EGA_SAV1 ET1", "CGA_SAV1 CT1", "AMMO     DAT",
        "M        NDX", "D        NDX", "TRAJCONV EXE", "DOPEVIEW EXE"]


def last_line(text):
    lines = [line for line in text.rstrip("\n").split("\n") if line.strip()]
    return lines[-1] if lines else ""


def main(doscmd, demo_data, installer, trajconv, dopeview):
    work = tempfile.mkdtemp(prefix="tirax-prompt-tmux-")
    try:
        disk = os.path.join(work, "disk")
        c = os.path.join(work, "c")
        os.makedirs(c)
        demo_prompt.make_disk(demo_data, installer, trajconv, dopeview, disk)
        with tmux_pane.Pane("prompt", cwd=disk) as pane:
            pane.run("clear; env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "
                     "DOS_DRIVE_C=%s TERM=tmux-256color %s /K INSTALL" %
                     (tmux_pane.shell_quote([c]), tmux_pane.shell_quote([doscmd])))
            screen = demo_prompt.copy_with_default_answers(pane)
            assert "All Files Copied" in screen, screen
            pane.keys("Escape")
            screen = pane.wait_for(lambda t: last_line(t) == "C:\\TIRAX>", "the prompt in C:\\TIRAX")
            assert "Type TIRAX (+[ENTER]) to run TIRAX." in screen, screen
            # The whole closing screen is still in sight in 25 rows, its top line too, and the
            # prompt comes right below its last text, not at the foot of blank rows.
            lines = screen.rstrip("\n").split("\n")
            top = lines.index("      You are now in the")
            assert top >= 1 and lines[top - 1].startswith("\u2588" * 46), screen
            assert lines.index("C:\\TIRAX>") - top <= 8, screen
            assert pane.flags()["cursor_shown"], "the cursor is hidden at the prompt"

            pane.run("DIR")
            listing = pane.wait_for(lambda t: "bytes free" in t, "the listing")
            assert "9 file(s)" in listing, listing
            assert " Directory of C:\\TIRAX" in listing, listing
            for name in NINE:
                assert name in listing, "%s is not listed:\n%s" % (name, listing)

            # Up brings the last line back; Ctrl-C drops the line being typed.
            pane.keys("Up")
            pane.wait_for(lambda t: last_line(t) == "C:\\TIRAX>DIR", "DIR recalled")
            pane.keys("C-c")
            pane.wait_for(lambda t: last_line(t) == "C:\\TIRAX>", "a fresh prompt after Ctrl-C")
            pane.run("ECHO kept")
            pane.wait_for(lambda t: "\nkept" in t, "the line typed after Ctrl-C")

            pane.run("TIRAX")
            text = pane.wait_for(lambda t: "DOS program" in t, "the DOS program's message")
            # The pane has no display: dosbox (where installed) cannot show its window.
            assert ("TIRAX.EXE is a DOS program: install dosbox to run it" in text or
                    "TIRAX.EXE is a DOS program: running it in dosbox needs a graphical display"
                    in text), text
            assert "Access denied" not in text and "Exec format" not in text, text

            pane.run("TRAJCONV")
            pane.wait_for(lambda t: "CGA Graphics Files Present" in t, "TRAJCONV's file lists")
            pane.keys("Escape")
            pane.wait_for(lambda t: last_line(t) == "C:\\TIRAX>", "the prompt after TRAJCONV")

            # DIR /P over 30 files: a screenful, the question, a key, then the rest.
            pane.run("MD PAGE")
            pane.run("CD PAGE")
            numbers = " ".join("%02d" % k for k in range(1, 31))
            pane.run("FOR %%F IN (%s) DO COPY ..\\AMMO.DAT F%%F.TXT" % numbers)
            pane.wait_for(lambda t: last_line(t) == "C:\\TIRAX\\PAGE>", "the files made")
            pane.run("DIR /P")
            first = pane.wait_for(lambda t: "Press any key to continue . . ." in t, "DIR's pause")
            assert "F16      TXT" in first and "F17" not in first, first
            pane.keys("Space")
            rest = pane.wait_for(lambda t: "bytes free" in t, "the rest of the listing")
            assert "(continuing C:\\TIRAX\\PAGE)" in rest and "F30      TXT" in rest, rest
            assert "30 file(s)" in rest, rest

            # CLS leaves the prompt alone at the top of the screen.
            pane.run("CLS")
            cleared = pane.wait_for(lambda t: "bytes free" not in t, "the cleared screen")
            assert cleared.strip() == "C:\\TIRAX\\PAGE>", cleared
            pane.run("CD ..")

            pane.run("EXIT")
            pane.wait_for(lambda t: last_line(t)[-1:] in ("$", "#"), "the shell after EXIT")
        with open(os.path.join(c, "TIRAX", "AMMO.DAT"), "rb") as got, \
                open(os.path.join(disk, "AMMO.DAT"), "rb") as want:
            assert got.read() == want.read(), "AMMO.DAT was not copied whole"
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    main(*[os.path.abspath(a) for a in sys.argv[1:]])
