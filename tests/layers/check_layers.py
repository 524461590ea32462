#!/usr/bin/env python3
"""The layer check: reads the #include "..." lines of the project's sources and fails when a folder
includes one it may not use, so that the layers stay layers.

Each folder below may use the folders it names and, through them, what they may use. A file
that defines main() is a program and may use the host start-up (platform/host) as well. Tests,
fuzzers, benchmarks and their fixtures may use anything: they drive a layer from above.

  check_layers.py SOURCE_DIR     check the tree
  check_layers.py --self-test    check that the check finds what it should
"""
import os
import re
import sys
import tempfile

# (folder or file prefix, what it may use). Prefixes ending in "/" are folders; the longest match
# names a file's layer.
LAYERS = {
    # The platform, bottom up: the BIOS services with the backend interface they drive; DOS; the
    # machine that wires both to a backend; the command interpreter; the host backends and start-up;
    # the fake for tests; the platform's own small programs.
    "platform/bios/": ["platform/backend.h", "platform/exit.h"],
    "platform/backend.h": ["platform/bios/"],
    "platform/exit.h": [],
    "platform/dos/": ["platform/bios/"],
    "platform/machine.": ["platform/dos/"],
    "platform/journal/": ["platform/dos/"],
    "platform/shell/": ["platform/machine."],
    "platform/host/": ["platform/machine."],
    "platform/fake/": ["platform/host/", "platform/shell/"],
    "platform/programs/": ["platform/host/", "platform/shell/"],
    # The installer: the script image and its opcodes, and the shipped script's image; the console
    # (screen, windows, menu, editor, viewer, error dialog); the file operations below the archive
    # extraction that uses them; the engine on top.
    "install/script/": [],
    "install/shipped/": ["install/script/"],
    "install/console/": ["platform/machine."],
    "install/fileops/": ["install/console/", "platform/shell/"],
    "install/archive/": ["install/fileops/"],
    "install/engine/": ["install/archive/", "install/script/", "install/shipped/",
                        "platform/journal/"],
    # The utilities: their common screen and files, each program on it.
    "utilities/common/": ["platform/machine."],
    "utilities/trajconv/": ["utilities/common/"],
    "utilities/dopeview/": ["utilities/common/"],
    # The authors' tools and the demo data, over the host files they share.
    "tools/common/": [],
    "tools/lzw/": ["install/archive/", "tools/common/"],
    "tools/scriptasm/": ["install/engine/", "tools/common/"],
    "tools/screens/": ["platform/host/", "tools/common/"],
    "demo/": ["utilities/trajconv/", "utilities/dopeview/", "tools/common/"],
}

PROGRAM_EXTRA = ["platform/host/"]
SOURCE = re.compile(r"\.(cpp|h)$")
TEST_FILE = re.compile(r"(_test|_fuzz|_fuzzer|_bench)\.cpp$|test_support|test_script")
TEST_DIRS = ("tests/", "bench/", "examples/")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
MAIN = re.compile(r"^\s*int\s+main\s*\(", re.M)


def layer_of(path):
    best = None
    for prefix in LAYERS:
        if path.startswith(prefix) and (best is None or len(prefix) > len(best)):
            best = prefix
    return best


def allowed_from(layer):
    seen, todo = {layer}, [layer]
    while todo:
        for used in LAYERS[todo.pop()]:
            if used not in seen:
                seen.add(used)
                todo.append(used)
    return seen


def sources(root):
    for dirpath, dirnames, filenames in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root)
        dirnames[:] = [d for d in dirnames if not d.startswith((".", "build"))]
        for name in filenames:
            rel = os.path.normpath(os.path.join(rel_dir, name)).replace(os.sep, "/")
            if SOURCE.search(rel):
                yield rel


def check(root):
    """The faults found, one line each."""
    faults = []
    for rel in sorted(sources(root)):
        if rel.startswith(TEST_DIRS) or TEST_FILE.search(rel):
            continue
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            text = f.read()
        layer = layer_of(rel)
        if layer is None:
            faults.append("%s: its folder is not in the layer table of %s; add it with what it "
                          "may use" % (rel, os.path.relpath(__file__, root)))
            continue
        allowed = allowed_from(layer)
        if MAIN.search(text):
            for extra in PROGRAM_EXTRA:
                allowed |= allowed_from(extra)
        for number, line in enumerate(text.splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = layer_of(m.group(1))
            if target is not None and target not in allowed:
                faults.append("%s:%d: includes %s, but %s may not use %s" %
                              (rel, number, m.group(1), layer, target))
    return faults


def self_test():
    """The check finds an upward include, a sibling's include and an unknown folder, and passes
    the same tree once they are gone."""
    with tempfile.TemporaryDirectory() as root:
        def write(rel, text):
            os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w") as f:
                f.write(text)
        write("platform/dos/files.cpp", '#include "platform/bios/video.h"\n')
        write("install/fileops/copy.cpp", '#include "install/console/screen.h"\n')
        write("install/engine/main.cpp", 'int main() {}\n#include "platform/host/host_main.h"\n')
        write("install/engine/engine_test.cpp", '#include "tools/scriptasm/scriptasm.h"\n')
        if check(root):
            print("self-test: a tree without faults was found faulty:", check(root))
            return 1
        write("platform/dos/drives.cpp", '#include "install/engine/interpreter.h"\n')
        write("utilities/trajconv/x.cpp", '#include "utilities/dopeview/y.h"\n')
        write("install/fileops/run.cpp", '#include "platform/host/host_main.h"\n')
        write("newfolder/z.cpp", "\n")
        found = check(root)
        expected = ["platform/dos/drives.cpp:1:", "utilities/trajconv/x.cpp:1:",
                    "install/fileops/run.cpp:1:", "newfolder/z.cpp:"]
        missing = [e for e in expected if not any(f.startswith(e) for f in found)]
        if missing or len(found) != len(expected):
            print("self-test: expected faults at", expected, "found", found)
            return 1
    print("self-test: the check finds upward and sideways includes and unknown folders")
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 2:
        print(__doc__)
        return 2
    faults = check(argv[1])
    for fault in faults:
        print(fault)
    if faults:
        print("%d include(s) against the layers" % len(faults))
        return 1
    print("every include stays in its folder or points to one it may use")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
