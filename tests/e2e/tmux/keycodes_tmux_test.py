#!/usr/bin/env python3
"""The terminal path end to end, with keycodes in a real tmux pane.

    keycodes_tmux_test.py keys PATH          keys sent with send-keys arrive as DOS codes; after
                                             Esc twice the shell answers and the screen stays
    keycodes_tmux_test.py signals PATH       SIGTERM, SIGINT, SIGHUP and a crash give the terminal
                                             back as it was
    keycodes_tmux_test.py small PATH         a terminal of 80 x 24 gets a message, and the program
                                             goes on once it has 25 rows; a resize redraws
    keycodes_tmux_test.py not-a-terminal PATH  without a terminal: one line naming the two ways to
                                             run, and exit status 2
"""

import os
import re
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_pane import Pane  # noqa: E402

# send-keys name, the codes keycodes shows for it.
KEYS = [
    ("Enter", "13"), ("Up", "0 72"), ("Down", "0 80"), ("Left", "0 75"), ("Right", "0 77"),
    ("PageUp", "0 73"), ("PageDown", "0 81"), ("Home", "0 71"), ("End", "0 79"), ("IC", "0 82"),
    ("DC", "0 83"), ("F4", "0 62"), ("F8", "0 66"), ("BSpace", "8"), ("Tab", "9"), ("a", "97"),
    ("Z", "90"), ("Escape", "27"), ("q", "113"), ("C-c", "3"),
]
TITLE = "keycodes: the DOS codes of each key you press"


def log_codes(text):
    """The codes on keycodes' log lines (its left half, from row 3)."""
    codes = []
    for line in text.split("\n")[2:]:
        m = re.match(r"^\s*(\d+)(?:\s+(\d+))?\s\s", line[:40] + "  ")
        if m:
            codes.append(m.group(1) + (" " + m.group(2) if m.group(2) else ""))
    return codes


def check(condition, message, pane_text=""):
    if not condition:
        raise AssertionError(message + ("\nthe pane shows:\n" + pane_text if pane_text else ""))


def test_keys(binary):
    for term in ("tmux-256color", "screen"):
        with Pane("keys-%s" % term) as pane:
            pane.run("TERM=%s %s; echo ended-with-$?" % (term, binary))
            pane.wait_for(lambda t: TITLE in t, "keycodes' screen")
            # Ready for keys once it has put the terminal's keypad into application mode.
            pane.wait_for(lambda t: pane.flags()["keypad"], "the keypad in application mode")
            pane.keys(*[name for name, _ in KEYS])
            want = [codes for _, codes in KEYS]
            text = pane.wait_for(lambda t: len(log_codes(t)) >= len(want), "all the keys")
            check(log_codes(text) == want, "TERM=%s: codes %s, wanted %s" %
                  (term, log_codes(text), want), text)
            pane.keys("Escape", "Escape")
            pane.wait_for(lambda t: "ended-with-0" in t, "the end of keycodes", history=60)
            pane.run("echo the-shell-answers-$((6*7))")
            text = pane.wait_for(lambda t: "the-shell-answers-42" in t.split("echo")[-1],
                                 "the shell's answer", history=60)
            # The last screen stays: title and log above the prompt, in the terminal's history.
            check(TITLE in text and "Ended." in text, "the last screen is gone", text)
            check(text.index("Ended.") < text.index("ended-with-0"),
                  "the prompt is not below the last screen", text)
            flags = pane.flags()
            check(not flags["alternate"] and flags["cursor_shown"] and not flags["keypad"],
                  "TERM=%s: terminal not restored: %s" % (term, flags), text)
            print("keys: TERM=%s: %d keys arrived as DOS codes; the shell answers after the end"
                  % (term, len(KEYS)))


def child_of(pid):
    with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
        children = [int(p) for p in f.read().split()]
    return children[0] if children else None


def test_signals(binary):
    cases = [("SIGTERM", signal.SIGTERM), ("SIGINT", signal.SIGINT), ("SIGHUP", signal.SIGHUP),
             ("SIGSEGV", signal.SIGSEGV)]
    for name, sig in cases:
        with Pane("signal-%s" % name) as pane:
            pane.run("ulimit -c 0; trap : INT; s=$(stty -g); %s; echo ended-with-$?; "
                     "if [ \"$(stty -g)\" = \"$s\" ]; then echo modes-restored; "
                     "else echo modes-differ; fi" % binary)
            pane.wait_for(lambda t: TITLE in t, "keycodes' screen")
            pane.wait_for(lambda t: pane.flags()["alternate"], "keycodes taking the whole screen")
            # (Ctrl-C is a key for keycodes, so SIGINT comes from outside as well.)
            pid = child_of(pane.flags()["pane_pid"])
            check(pid is not None, "keycodes is not running")
            os.kill(pid, sig)
            status = 128 + int(sig)
            # Whole lines, as the command line itself holds these words too.
            text = pane.wait_for(lambda t: re.search(r"^modes-(restored|differ)$", t, re.M),
                                 "the shell after %s" % name)
            check(re.search(r"^ended-with-%d$" % status, text, re.M),
                  "%s: not ended by the signal" % name, text)
            check(re.search(r"^modes-restored$", text, re.M),
                  "%s: terminal modes not restored" % name, text)
            flags = pane.flags()
            check(not flags["alternate"] and flags["cursor_shown"] and not flags["keypad"],
                  "%s: terminal not restored: %s" % (name, flags), text)
            print("signals: %s: terminal restored, exit status %d" % (name, status))


def test_small(binary):
    """80 x 24: a clear message; once the pane has 25 rows the program shows its screen and goes
    on; a resize while it runs draws the screen again."""
    with Pane("small", height=24) as pane:
        pane.run("%s; echo ended-with-$?" % binary)
        text = pane.wait_for(lambda t: "80 columns and 25 rows" in t, "the message")
        check("80 columns and 24 rows" in text.replace("this one has ", ""),
              "the message does not say what the terminal has", text)
        pane.keys("x")  # not for the program: its screen cannot be seen
        time.sleep(1.0)  # the program must have read it before the pane grows, also on a busy machine
        pane._tmux("resize-window", "-t", "main", "-x", "80", "-y", "25")
        text = pane.wait_for(lambda t: TITLE in t, "keycodes' screen after the resize")
        check("80 columns" not in text, "the message stayed", text)
        pane.keys("b")
        text = pane.wait_for(lambda t: log_codes(t), "the key after the resize")
        check(log_codes(text) == ["98"], "keys %s, wanted only b" % log_codes(text), text)
        pane._tmux("resize-window", "-t", "main", "-x", "100", "-y", "30")
        pane.keys("c")
        text = pane.wait_for(lambda t: len(log_codes(t)) == 2, "the key after growing")
        check(TITLE in text, "the screen is not drawn in the larger terminal", text)
        pane.keys("Escape", "Escape")
        pane.wait_for(lambda t: "ended-with-0" in t, "the end", history=60)
        print("small: message at 80 x 24, the program went on at 80 x 25 and after growing")


def test_not_a_terminal(binary):
    env = dict(os.environ)
    env.pop("DOS_KEYS", None)
    r = subprocess.run([binary], stdin=subprocess.DEVNULL, capture_output=True, text=True,
                       env=env, timeout=30)
    lines = r.stderr.strip().split("\n")
    check(r.returncode == 2, "exit status %d, wanted 2" % r.returncode)
    check(len(lines) == 1 and "terminal" in lines[0] and "DOS_KEYS" in lines[0],
          "the message does not name both ways to run: %r" % r.stderr)
    check(r.stdout == "", "wrote to standard output: %r" % r.stdout)
    print("not-a-terminal: %s" % lines[0])


if __name__ == "__main__":
    tests = {"keys": test_keys, "signals": test_signals, "small": test_small,
             "not-a-terminal": test_not_a_terminal}
    tests[sys.argv[1]](os.path.abspath(sys.argv[2]))
