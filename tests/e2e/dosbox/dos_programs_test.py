#!/usr/bin/env python3
"""DOS programs typed at the prompt go to the emulator: the demo's TIRAX.EXE at C:\\TIRAX> with
its output redirected to a file, a tiny .COM whose exit code arrives as ERRORLEVEL, and the prompt
back where it was with the same files. Without an emulator or a display the message says what is
missing and the line fails.

usage: dos_programs_test.py DOSCMD DEMO_DATA run      (skipped, status 77, without dosbox)
       dos_programs_test.py DOSCMD DEMO_DATA messages
"""

import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
STAND_IN_TEXT = b"TIRAX demo stand-in"


def make_drive(work, demo_data):
    """C: with TIRAX.EXE from the demo data and EXIT37.COM (mov ax,4C25h / int 21h) in C:\\TIRAX."""
    demo = os.path.join(work, "demo")
    subprocess.run([demo_data, demo], check=True, stdout=subprocess.DEVNULL)
    tirax = os.path.join(work, "c", "TIRAX")
    os.makedirs(tirax)
    shutil.copy(os.path.join(demo, "TIRAX.EXE"), tirax)
    with open(os.path.join(tirax, "EXIT37.COM"), "wb") as f:
        f.write(bytes([0xB8, 0x25, 0x4C, 0xCD, 0x21]))
    return tirax


def base_env(work):
    home = os.path.join(work, "home")
    os.makedirs(home, exist_ok=True)
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("DOS_") and k not in ("DISPLAY", "WAYLAND_DISPLAY",
                                                       "SDL_VIDEODRIVER", "SDL_AUDIODRIVER")}
    env.update(HOME=home, DOS_DRIVE_C=os.path.join(work, "c"))
    return env


def prompt(doscmd, cwd, env, lines, timeout=120):
    run = subprocess.run([doscmd], cwd=cwd, env=env, input="\r\n".join(lines) + "\r\n",
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout,
                         encoding="utf-8", errors="replace")
    return run.returncode, run.stdout


def test_run(doscmd, demo_data):
    if shutil.which("dosbox") is None:
        print("SKIPPED: dosbox is not installed (apt-get install dosbox)")
        return SKIP
    failures = []
    with tempfile.TemporaryDirectory() as work:
        tirax = make_drive(work, demo_data)
        before = sorted(os.listdir(tirax))
        env = base_env(work)
        tmp = os.path.join(work, "tmp")
        os.makedirs(tmp)
        env.update(SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", TMPDIR=tmp)
        status, out = prompt(doscmd, tirax, env, [
            "TIRAX > OUT.TXT",
            "EXIT37",
            "IF ERRORLEVEL 37 ECHO level is 37 or more",
            "IF ERRORLEVEL 38 ECHO level is 38 or more",
            "CD",
            "EXIT"])
        with open(os.path.join(tirax, "OUT.TXT"), "rb") as f:
            written = f.read()
        if STAND_IN_TEXT not in written:
            failures.append("TIRAX > OUT.TXT wrote %r" % written)
        said = out.replace("\r", "").split("\n")
        if "level is 37 or more" not in said or "level is 38 or more" in said:
            failures.append("EXIT37's exit code did not arrive as ERRORLEVEL 37")
        # The prompt after each program is where it was, and CD says so.
        for line in ("C:\\TIRAX>EXIT37", "C:\\TIRAX>IF ERRORLEVEL 37", "C:\\TIRAX>CD"):
            if line not in out:
                failures.append("no prompt line %r" % line)
        if "C:\\TIRAX" not in said:
            failures.append("CD does not say C:\\TIRAX")
        after = sorted(os.listdir(tirax))
        if after != sorted(before + ["OUT.TXT"]):
            failures.append("files before %s, after %s" % (before, after))
        if status != 0:
            failures.append("EXIT: status %d" % status)
        if os.listdir(tmp):
            failures.append("the emulator's run left %s in TMPDIR" % os.listdir(tmp))
        if failures:
            print(out)
    if failures:
        print("\n".join("FAIL: " + f for f in failures))
        return 1
    print("the stand-in ran in dosbox, its output reached the file, ERRORLEVEL came back")
    return 0


def test_messages(doscmd, demo_data):
    failures = []
    with tempfile.TemporaryDirectory() as work:
        tirax = make_drive(work, demo_data)
        fake_bin = os.path.join(work, "bin")
        os.makedirs(fake_bin)
        fake = os.path.join(fake_bin, "dosbox")
        marker = os.path.join(work, "started")
        with open(fake, "w") as f:
            f.write("#!/bin/sh\ntouch '%s'\n" % marker)
        os.chmod(fake, 0o755)
        cases = [
            ("no dosbox", {"PATH": "/nonexistent"},
             "TIRAX.EXE is a DOS program: install dosbox to run it"),
            ("no display", {"PATH": fake_bin + ":/usr/bin:/bin"},
             "TIRAX.EXE is a DOS program: running it in dosbox needs a graphical display"),
            ("x11 driver but no display", {"PATH": fake_bin, "SDL_VIDEODRIVER": "x11"},
             "needs a graphical display"),
            ("turned off", {"PATH": fake_bin, "DISPLAY": ":0", "DOS_EMULATOR": "off"},
             "TIRAX.EXE is a DOS program; it cannot run here"),
        ]
        for what, extra, message in cases:
            env = base_env(work)
            env.update(extra)
            run = subprocess.run([doscmd, "/C", "TIRAX"], cwd=tirax, env=env,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60,
                                 encoding="utf-8", errors="replace")
            if message not in run.stdout:
                failures.append("%s: said %r" % (what, run.stdout))
            if run.returncode == 0:
                failures.append("%s: exit status 0" % what)
            if os.path.exists(marker):
                failures.append("%s: the emulator was started" % what)
        # A data file is no program, whatever its name looks like to the emulator.
        env = base_env(work)
        env.update(PATH=fake_bin, DISPLAY=":0")
        with open(os.path.join(tirax, "NOTES.EXE"), "w") as f:
            f.write("plain text")
        run = subprocess.run([doscmd, "/C", "NOTES"], cwd=tirax, env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, timeout=60, encoding="utf-8",
                             errors="replace")
        if "Bad command or file name" not in run.stdout or os.path.exists(marker):
            failures.append("NOTES.EXE (text): said %r" % run.stdout)
    if failures:
        print("\n".join("FAIL: " + f for f in failures))
        return 1
    print("the messages say what is missing, and nothing is started")
    return 0


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in ("run", "messages"):
        print(__doc__)
        return 2
    doscmd, demo_data = sys.argv[1], sys.argv[2]
    return (test_run if sys.argv[3] == "run" else test_messages)(doscmd, demo_data)


if __name__ == "__main__":
    sys.exit(main())
