"""What the prompt's terminal tests share: the demo disk as the build's demo-disk target makes it,
and the installer's COPY with the default answers, from the opening screen to its closing one."""

import os
import shutil
import subprocess


def make_disk(demo_data, installer, trajconv, dopeview, disk):
    subprocess.run([demo_data, "--disk", disk], check=True, capture_output=True)
    for program, name in ((installer, "INSTALL.EXE"), (trajconv, "TRAJCONV.EXE"),
                          (dopeview, "DOPEVIEW.EXE")):
        shutil.copy(program, os.path.join(disk, name))


def copy_with_default_answers(pane):
    """Enter on the opening screen, COPY in the menu, the default destination; returns the screen
    that ends the copy."""
    pane.wait_for(lambda t: "to continue, [ESC] to quit" in t, "the opening screen")
    pane.keys("Enter")
    pane.wait_for(lambda t: "Options Menu" in t, "the options menu")
    pane.keys("Enter")
    pane.wait_for(lambda t: "for C:\\TIRAX" in t, "the destination prompt")
    pane.keys("Enter")
    return pane.wait_for(lambda t: "All Files Copied" in t or "not ready" in t,
                         "the end of the copy", timeout=20)
