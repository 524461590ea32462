#!/usr/bin/env python3
"""Every SVG tirax-screens writes is well-formed XML, whatever the title (the --title given, or the
dump's file name) or the screens hold: control characters, C1 controls, bytes that are not UTF-8,
the noncharacters U+FFFE and U+FFFF and XML's own specials. Each image is parsed with Python's XML
parser, and so is every image kept under docs/screens.

usage: svg_xml_test.py TIRAX_SCREENS TESTDATA_DIR DOCS_SCREENS_DIR"""
import glob
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

TITLES = [
    b"plain",
    b"bell\x07, escape\x1b]0;owned\x07 and NUL-free controls \x01\x08\x0b\x0c\x1f\x7f",
    b"C1 \xc2\x85 \xc2\x9b2J, a lone \x9b and \xff\xfe, cut short \xc3",
    b"noncharacters \xef\xbf\xbe \xef\xbf\xbf",
    b"specials & < > \" ' ]]> &amp;",
    b"tab\tnewline\ncarriage return\r",
]


def evil_dump(dump: bytes) -> bytes:
    """The dump with control characters and bytes that are not UTF-8 in its first text line, the
    line still 80 characters long as the dump reader counts them."""
    lines = dump.split(b"\n")
    bad = b"\x01\x1b[2J\x7f\xc2\x9b\xff<&>\x07"
    text = lines[1].decode("utf-8")
    lines[1] = bad + text[len(bad) - 1:].encode("utf-8")  # \xc2\x9b is one character
    return b"\n".join(lines)


def parse_all(paths, what):
    failures = []
    for path in paths:
        try:
            ElementTree.parse(path)
        except ElementTree.ParseError as e:
            failures.append(f"{what}: {os.path.basename(path)}: {e}")
    return failures


def main():
    screens, testdata, docs = sys.argv[1:4]
    dump = open(os.path.join(testdata, "frame-dump.txt"), "rb").read()
    failures, drawn = [], 0
    with tempfile.TemporaryDirectory() as work:
        work = work.encode()
        for n, (title, contents) in enumerate(
                [(t, dump) for t in TITLES] + [(TITLES[1], evil_dump(dump)), (None, dump)]):
            # With no --title the dump's name is the title: one named with controls too.
            name = b"dump-\x1b[2J-\xff.txt" if title is None else b"dump.txt"
            path = os.path.join(work, name)
            open(path, "wb").write(contents)
            out = os.path.join(work, b"out%d" % n)
            args = [screens.encode()] + ([b"--title", title] if title is not None else [])
            run = subprocess.run(args + [path, out], capture_output=True)
            if run.returncode != 0:
                failures.append(f"case {n}: tirax-screens ended {run.returncode}: {run.stderr!r}")
                continue
            images = sorted(glob.glob(os.path.join(out, b"*.svg")))
            drawn += len(images)
            failures += parse_all(images, f"case {n}")
    failures += parse_all(sorted(glob.glob(os.path.join(docs, "*.svg"))), "docs/screens")
    for f in failures:
        print(f)
    if drawn == 0:
        print("no image was drawn")
        return 1
    print(f"{drawn} images drawn and parsed, {len(failures)} not well-formed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
