"""Runs batch-file cases in DOSBox and in our interpreter (doscmd) and collects the files each
leaves on drive C:.

A case is a dict: "files" (name -> bytes, the drive's starting contents; a name may have
directories, "SUB/A.TXT"), "dirs" (empty directories to make), "run" (the command line that
starts it, e.g. "RUN.BAT a,b") and optionally "lines" (lines typed at the prompt in place of a
batch file: in DOSBox they stand in a batch file, with us they are typed at doscmd's prompt).

DOSBox starts once for many cases: each case's drive is a directory of its own, mounted as C:
for that case alone, so a case cannot see another's files. Drive D: holds the helper programs
(EXITS0.COM ... set the exit status), built for each side in its own form.
"""

import os
import shutil
import subprocess
import tempfile

# The variables a generated case may set; each is cleared between cases in the shared DOSBox
# session, which a fresh doscmd needs no help with.
VARIABLES = ["V1", "V2", "V3", "V4"]
# Exit statuses the helpers give: EXITSn.COM ends with status n.
ERROR_LEVELS = [0, 1, 2, 3, 5, 255]


def dos_exit_program(status):
    # mov ax,4C00h+status; int 21h
    return bytes([0xB8, status, 0x4C, 0xCD, 0x21])


def host_exit_program(status):
    return ("#!/bin/sh\nexit %d\n" % status).encode()


def write_tree(root, case):
    os.makedirs(root, exist_ok=True)
    for d in case.get("dirs", []):
        os.makedirs(os.path.join(root, *d.split("/")), exist_ok=True)
    for name, data in case.get("files", {}).items():
        path = os.path.join(root, *name.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def read_tree(root):
    """Every file and directory under root: {"A.TXT": bytes, "SUB/": None, ...}, names upper
    case (DOSBox and we both write DOS names, but a host file system keeps what it was given)."""
    tree = {}
    for dirpath, dirnames, filenames in os.walk(root):
        rel = os.path.relpath(dirpath, root)
        prefix = "" if rel == "." else rel.replace(os.sep, "/") + "/"
        for d in dirnames:
            tree[(prefix + d).upper() + "/"] = None
        for f in filenames:
            with open(os.path.join(dirpath, f), "rb") as fh:
                tree[(prefix + f).upper()] = fh.read()
    return tree


def dosbox_available():
    return shutil.which("dosbox") is not None


DOSBOX_CONF = """[sdl]
output=surface
[dosbox]
memsize=16
[cpu]
core=normal
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
disney=false
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
[dos]
ems=false
umb=false
keyboardlayout=none
[serial]
serial1=disabled
serial2=disabled
[autoexec]
mount e "{control}"
e:\\all.bat
"""


def run_dosbox(cases, work, timeout=300):
    """Runs every case in one DOSBox session; returns the tree each left, in order."""
    control = os.path.join(work, "control")
    tools = os.path.join(work, "dosbox-tools")
    os.makedirs(control)
    os.makedirs(tools)
    for status in ERROR_LEVELS:
        with open(os.path.join(tools, "EXITS%d.COM" % status), "wb") as f:
            f.write(dos_exit_program(status))
    lines = ["@echo off", 'z:\\mount d "%s"' % tools, "set PATH=Z:\\;D:\\"]
    roots = []
    for k, case in enumerate(cases):
        root = os.path.join(work, "dosbox-%04d" % k)
        write_tree(root, case)
        roots.append(root)
        # Every case starts as a fresh interpreter does: exit status 0, echo on, in C:\\.
        lines += ['z:\\mount c "%s"' % root, "d:\\exits0", "c:", "cd \\", "@echo on"]
        if "lines" in case:
            script = "C%04d.BAT" % k
            with open(os.path.join(control, script), "wb") as f:
                f.write(("\r\n".join(case["lines"]) + "\r\n").encode("cp437"))
            lines.append("call e:\\" + script)
        else:
            lines.append("call " + case["run"])
        lines += ["@echo off", "z:", "z:\\mount -u c"] + ["set %s=" % v for v in VARIABLES]
    lines.append("exit")
    with open(os.path.join(control, "ALL.BAT"), "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("cp437"))
    conf = os.path.join(work, "dosbox.conf")
    with open(conf, "w") as f:
        f.write(DOSBOX_CONF.format(control=control))
    home = os.path.join(work, "home")
    os.makedirs(home)
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=home)
    subprocess.run(["dosbox", "-conf", conf, "-exit"], env=env, cwd=work,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout,
                   check=False)
    return [read_tree(root) for root in roots]


def run_ours(cases, work, doscmd, timeout=30):
    """Runs every case in a doscmd of its own; returns the tree each left, in order."""
    tools = os.path.join(work, "our-tools")
    os.makedirs(tools)
    for status in ERROR_LEVELS:
        path = os.path.join(tools, "EXITS%d.COM" % status)
        with open(path, "wb") as f:
            f.write(host_exit_program(status))
        os.chmod(path, 0o755)
    trees = []
    for k, case in enumerate(cases):
        root = os.path.join(work, "ours-%04d" % k)
        write_tree(root, case)
        home = os.path.join(work, "ours-home-%04d" % k)
        os.makedirs(home)
        env = {k: v for k, v in os.environ.items() if not k.startswith("DOS_")}
        # Lines typed at our prompt stand in a batch file in DOSBox, where COPY does not ask
        # before it replaces a file: COPYCMD=/Y says the same to ours.
        env.update(HOME=home, DOS_DRIVE_C=root, DOS_DRIVE_D=tools, DOS_PATH="D:\\",
                   TERM="dumb", COPYCMD="/Y", DOS_ENV="COPYCMD")
        if "lines" in case:
            typed = ("\r\n".join(case["lines"] + ["EXIT"]) + "\r\n").encode("cp437")
            command = [doscmd]
        else:
            typed = b""
            command = [doscmd, "/C", case["run"]]
        subprocess.run(command, input=typed, env=env, cwd=root, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=timeout, check=False)
        trees.append(read_tree(root))
    return trees


def fresh_work():
    return tempfile.mkdtemp(prefix="tirax-dosbox-")
