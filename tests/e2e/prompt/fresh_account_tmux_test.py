#!/usr/bin/env python3
"""The README's main command as a new user meets it, in a real 80 x 25 terminal: an empty HOME
(no ~/dos yet), no DOS_ settings, the prompt opened on the demo disk with the installer started
(as scripts/run.sh opens it). COPY with the default answers puts the nine files into
~/dos/c/TIRAX, the prompt then reads C:\\TIRAX>, DIR /B lists them; Esc drops a typed line, F3
brings the last one back, DEL *.* asks and N keeps the files, COPY CON takes typed lines up to
Ctrl-Z, and EXIT returns status 0.

usage: fresh_account_tmux_test.py DOSCMD DEMO_DATA INSTALLER TRAJCONV DOPEVIEW
"""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tmux"))
import tmux_pane  # noqa: E402

import demo_prompt  # noqa: E402

NINE = ["TXREADME.BAT", "TIRAX.EXE", "EGA_SAV1.ET1", "CGA_SAV1.CT1", "AMMO.DAT", "M.NDX", "D.NDX",
        "TRAJCONV.EXE", "DOPEVIEW.EXE"]


def last_line(text):
    lines = [line for line in text.rstrip("\n").split("\n") if line.strip()]
    return lines[-1] if lines else ""


def main(doscmd, demo_data, installer, trajconv, dopeview):
    work = tempfile.mkdtemp(prefix="tirax-fresh-account-")
    saved = dict(os.environ)
    try:
        disk = os.path.join(work, "demo-disk")
        home = os.path.join(work, "home")
        os.makedirs(home)
        demo_prompt.make_disk(demo_data, installer, trajconv, dopeview, disk)
        # A new user's environment: no DOS_ settings at all, a HOME with nothing in it.
        for name in [n for n in os.environ if n.startswith("DOS_")]:
            del os.environ[name]
        os.environ["HOME"] = home
        tirax = os.path.join(home, "dos", "c", "TIRAX")
        with tmux_pane.Pane("fresh", cwd=disk) as pane:
            pane.run("clear; TERM=tmux-256color %s /K INSTALL; echo \"status=$?\"" %
                     tmux_pane.shell_quote([doscmd]))
            screen = demo_prompt.copy_with_default_answers(pane)
            assert "All Files Copied" in screen and "not ready" not in screen, screen
            pane.keys("Escape")
            pane.wait_for(lambda t: last_line(t) == "C:\\TIRAX>", "the prompt in C:\\TIRAX")
            assert sorted(os.listdir(tirax)) == sorted(NINE), os.listdir(tirax)

            pane.run("DIR /B")
            listing = pane.wait_for(lambda t: "DOPEVIEW.EXE\n" in t and
                                    last_line(t) == "C:\\TIRAX>", "DIR /B's listing")
            for name in NINE:
                assert "\n%s\n" % name in listing, "%s is not listed:\n%s" % (name, listing)

            # Esc drops what was typed (a "\" and a fresh line) and eats no key.
            pane.run("CLS")
            pane.wait_for(lambda t: t.strip() == "C:\\TIRAX>", "the cleared screen")
            pane.send_text("del *.*")
            pane.keys("Escape")
            pane.send_text("dir /b *.ndx")
            pane.keys("Enter")
            text = pane.wait_for(lambda t: "M.NDX" in t and last_line(t) == "C:\\TIRAX>",
                                 "the line typed after Esc")
            assert "C:\\TIRAX>del *.*\\\ndir /b *.ndx\n" in text, text
            assert "Are you sure" not in text, text
            # F3 brings the last line back whole.
            pane.keys("F3")
            pane.wait_for(lambda t: last_line(t) == "C:\\TIRAX>dir /b *.ndx", "F3's line")
            pane.keys("C-c")
            pane.wait_for(lambda t: last_line(t) == "C:\\TIRAX>", "the prompt after Ctrl-C")

            # DEL *.* asks; N keeps every file.
            pane.run("DEL *.*")
            pane.wait_for(lambda t: last_line(t) == "Are you sure (Y/N)?", "DEL's question")
            pane.keys("n")
            pane.wait_for(lambda t: last_line(t) == "C:\\TIRAX>", "the prompt after N")
            assert sorted(os.listdir(tirax)) == sorted(NINE), os.listdir(tirax)

            # COPY CON: typed lines up to Ctrl-Z make a file.
            pane.run("COPY CON NOTES.TXT")
            pane.run("zero at 100 m")
            pane.keys("C-z")
            pane.wait_for(lambda t: "1 file(s) copied" in t, "COPY CON's end")
            with open(os.path.join(tirax, "NOTES.TXT"), "rb") as f:
                assert f.read() == b"zero at 100 m\r\n"

            pane.run("EXIT")
            pane.wait_for(lambda t: "status=" in t, "the shell after EXIT")
            assert "status=0" in pane.text(), pane.text()
        with open(os.path.join(tirax, "AMMO.DAT"), "rb") as got, \
                open(os.path.join(disk, "AMMO.DAT"), "rb") as want:
            assert got.read() == want.read(), "AMMO.DAT was not copied whole"
    finally:
        os.environ.clear()
        os.environ.update(saved)
        shutil.rmtree(work, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    main(*[os.path.abspath(a) for a in sys.argv[1:]])
