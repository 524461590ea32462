"""Random batch files and command sequences from a seed, built only of what DOSBox does as DOS
does (DEPARTURES names what is left out, and why).

Names: files always carry an extension and directories never do, so no DEL or COPY reaches a
directory by accident; COPY never names one file as both source and target.
"""

import random

# Where DOSBox departs from DOS 6.22; none of these is generated. Each has a table test of its own
# against DOS's behaviour instead.
DEPARTURES = {
    "for": "DOSBox's shell has no FOR",
    "wildcard-ren": "DOSBox's REN takes no wildcards",
    "pattern-onto-one-file": "DOSBox copies a pattern onto one file in turn instead of joining",
    "copy-onto-itself": "DOSBox empties a file copied onto itself",
    "type-error-redirected": "DOSBox writes TYPE's error into the redirection",
    "blank-before-redirection": "DOSBox drops the blanks before a redirection",
    "if-exist-directory": "DOSBox's IF EXIST is true for a directory (and for DIR\\*.* when "
                          "DIR is empty)",
    "parameter-separators": "DOSBox splits parameters at blanks alone and groups quoted text",
    "ascii-copy": "DOSBox copies bytes as they are: no ASCII mode for /A or a join",
    "join-with-blanks": "DOSBox takes no blanks around a join's +",
    "ctrl-z-in-batch": "DOSBox reads a batch file past a Ctrl-Z",
    "goto-label-comma": "DOSBox's GOTO takes its label up to a blank only (GOTO TWO,X)",
    "dir-order-and-form": "DOSBox's DIR lists in the host's order, knows no /O, /L or /A-, "
                          "and /S /B gives bare names (a listing is compared as a set of lines)",
    "echo-state-stop": "DOSBox ends \"ECHO is on\" with a full stop (taken off before comparing)",
    "errorlevel-over-255": "DOSBox takes IF ERRORLEVEL 256 as 0",
    "set-listing": "DOSBox's SET lists its own COMSPEC and PATH",
    "overwrite-question": "DOS asks before COPY replaces a file at the prompt; DOSBox never asks",
}

# Words for ECHO; IF and SET take only the first six: IF's parsing of "a=b" against DOS's
# separators is not what these cases test.
WORDS = ["alpha", "Beta", "x", "12", "dot.", "MiXeD", "a=b", "one,two", "semi;colon"]
PLAIN = WORDS[:6]
VARIABLES = ["V1", "V2", "V3"]
ROOT_FILES = ["A.TXT", "B.TXT", "C.DAT", "D.LOG"]
# Files in the root that nothing deletes, renames or replaces: what TYPE shows and joins take.
KEPT = ["K1.KEP", "K2.KEP", "K3.KEP"]
DIRS = ["SUB", "NEW", "X1"]
OUTPUTS = ["O1.TXT", "O2.TXT", "O3.OUT"]
LISTINGS = ["L1.LST", "L2.LST"]  # DIR /B output: compared as sets of lines
LEVELS = [0, 1, 2, 3, 5, 255]


def lines_text(rng, count):
    return b"".join(("%s %d\r\n" % (rng.choice(WORDS), rng.randrange(1000))).encode()
                    for _ in range(count))


class BatchWriter:
    def __init__(self, rng, batch=True, subs=()):
        self.rng = rng
        self.batch = batch  # % replacements, labels, GOTO and SHIFT are batch file things
        self.subs = list(subs)
        self.labels = []

    def word(self, words=WORDS, loose=True):
        """A word, in a batch file often a replaceable one; loose adds a % that opens nothing
        (dropped) and %NAME% with a blank in NAME."""
        r = self.rng
        if self.batch and r.random() < 0.3:
            choices = ["%1", "%2", "%0", "%" + r.choice(VARIABLES) + "%"]
            if loose:
                choices += ["50%", "[%" + r.choice(VARIABLES) + "]", "%V1 %"]
            return r.choice(choices)
        return r.choice(words)

    def text(self, words=WORDS, loose=True):
        return " ".join(self.word(words, loose) for _ in range(self.rng.randrange(1, 4)))

    def any_file(self):
        r = self.rng
        pick = r.random()
        if pick < 0.5:
            return r.choice(ROOT_FILES + OUTPUTS)
        if pick < 0.7:
            return r.choice(DIRS) + "\\" + r.choice(ROOT_FILES)
        if pick < 0.85:
            return "\\" + r.choice(ROOT_FILES + OUTPUTS)
        return "NONE.TXT"

    def redirect(self):
        return self.rng.choice([">", ">>", ">>"]) + self.rng.choice(OUTPUTS)

    def condition(self):
        r = self.rng
        neg = "NOT " if r.random() < 0.3 else ""
        kind = r.choice([0, 2, 3] if self.batch else [0, 2])
        if kind == 0:
            name = r.choice([self.any_file(), "*.TXT", "*.DAT", r.choice(DIRS) + "\\*.TXT"])
            return "IF %sEXIST %s" % (neg, name)
        if kind == 2:
            return 'IF %s"%s"=="%s"' % (neg, r.choice(PLAIN), r.choice(PLAIN))
        return 'IF %s"%s"=="%s"' % (neg, self.word(PLAIN, loose=False), r.choice(PLAIN))

    def simple(self, redirected=True):
        """One command that changes files, the environment or the exit status."""
        r = self.rng
        kind = r.choice([k for k in range(15) if redirected or k not in (0, 1, 2, 5, 12, 14)])
        if kind <= 2:
            return "ECHO %s%s" % (self.text(), self.redirect())
        if kind == 3:
            return "SET %s=%s" % (r.choice(VARIABLES), r.choice(["", self.text(PLAIN, loose=False)]))
        if kind == 4:
            return "EXITS%d" % r.choice(LEVELS)
        if kind == 5:
            return "TYPE \\%s%s" % (r.choice(KEPT), self.redirect())
        if kind == 6:
            return "COPY %s %s" % (r.choice(ROOT_FILES),
                                   r.choice(["Q.TXT", "R.DAT", r.choice(DIRS),
                                             r.choice(DIRS) + "\\Q.TXT"]))
        if kind == 7:
            parts = ["\\" + k for k in r.sample(KEPT, r.randrange(2, 4))]
            return "COPY /B %s %s" % ("+".join(parts), r.choice(["J.TXT", "SUB\\J.DAT"]))
        if kind == 8:
            return "REN %s %s" % (r.choice(ROOT_FILES + ["Q.TXT"]), r.choice(["Q.TXT", "S.DOC"]))
        if kind == 9:
            return "DEL %s" % r.choice(ROOT_FILES + ["*.DAT", "Q.TXT", "SUB\\*.TXT", "NONE.TXT"])
        if kind == 10:
            return "MD %s" % r.choice(DIRS + ["SUB\\DEEP"])
        if kind == 11:
            return "RD %s" % r.choice(DIRS + ["SUB\\DEEP"])
        if kind == 12:
            return "DIR /B %s>%s" % (r.choice(["", "*.TXT", "SUB", "NONE.*", ".TXT", "/AD"]),
                                     r.choice(LISTINGS))
        if kind == 13:
            return "CD %s" % r.choice(DIRS + ["..", "\\"])
        if not redirected:
            return "ECHO %s" % r.choice(["ON", "OFF"])
        # The echo state, into a file.
        return "ECHO%s" % self.redirect()

    def errorlevel_test(self):
        r = self.rng
        neg = "NOT " if r.random() < 0.3 else ""
        return "IF %sERRORLEVEL %d %s" % (neg, r.choice(LEVELS), self.simple())

    def lines(self):
        r = self.rng
        pick = r.random()
        if pick < 0.2:
            return ["%s %s" % (self.condition(), self.simple())]
        if pick < 0.26:
            return ["EXITS%d" % r.choice(LEVELS), self.errorlevel_test()]
        if pick < 0.3:
            return [self.errorlevel_test()]
        if pick < 0.32:
            return ["@ECHO %s > NUL" % r.choice(["ON", "OFF"])]
        if self.batch and pick < 0.36:
            return ["SHIFT"]
        if self.batch and self.subs and pick < 0.44:
            return ["CALL %s %s" % (r.choice(self.subs), self.text(PLAIN, loose=False))]
        if self.batch and self.subs and pick < 0.46:
            # Another batch file without CALL takes over: nothing after this line runs.
            return ["%s %s" % (r.choice(self.subs), self.text(PLAIN, loose=False))]
        return [self.simple()]

    def body(self, count):
        """count groups of lines (a group is one line, or a program and the IF ERRORLEVEL after
        it, which nothing comes between), with forward GOTOs and their labels among them."""
        groups = []
        for _ in range(count):
            if self.batch and self.rng.random() < 0.1:
                label = "L%d" % (len(self.labels) + 1)
                self.labels.append(label)
                groups.append(("GOTO", label))
            groups.append(self.lines())
        text = []
        pending = []
        for group in groups:
            if isinstance(group, tuple):
                pending.append(group[1])
                # GOTO takes the first word after it.
                text.append("GOTO " + group[1] + self.rng.choice(["", "", " now"]))
                continue
            text += group
            if pending and self.rng.random() < 0.5:
                text.append(":" + pending.pop(0))
        text += [":" + label for label in pending]
        return text


def start_files(rng):
    files = {name: lines_text(rng, rng.randrange(0, 4)) for name in ROOT_FILES + KEPT}
    dirs = []
    for d in DIRS[:rng.randrange(1, 3)]:
        dirs.append(d)
        if rng.random() < 0.5:
            files[d + "/" + rng.choice(ROOT_FILES)] = lines_text(rng, 1)
    return files, dirs


def batch_case(rng):
    files, dirs = start_files(rng)
    subs = ["SUB%d.BAT" % k for k in range(rng.randrange(0, 3))]
    for name in subs:
        files[name] = bat(["@ECHO OFF"] + BatchWriter(rng).body(rng.randrange(2, 6)))
    head = ["@ECHO OFF"] if rng.random() < 0.8 else []
    main = BatchWriter(rng, subs=subs).body(rng.randrange(6, 18))
    files["RUN.BAT"] = bat(head + main)
    args = " ".join(rng.choice(PLAIN) for _ in range(rng.randrange(0, 4)))
    return {"files": files, "dirs": dirs, "run": ("RUN " + args).strip()}


def sequence_case(rng):
    files, dirs = start_files(rng)
    return {"files": files, "dirs": dirs,
            # COPY typed at the prompt asks before it replaces a file, as DOS 6.2 does and DOSBox
            # does not: COPYCMD=/Y answers for it.
            "lines": ["@ECHO OFF", "SET COPYCMD=/Y"] +
                     BatchWriter(rng, batch=False).body(rng.randrange(4, 14))}


def bat(lines):
    return ("\r\n".join(lines) + "\r\n").encode("cp437")


def cases(seed, count):
    rng = random.Random(seed)
    return [batch_case(rng) if k % 3 else sequence_case(rng) for k in range(count)]
