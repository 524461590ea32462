#!/usr/bin/env python3
"""The layer check: reads the #include "..." lines of the project's sources, and the link graph
CMake made of the build, and fails when a folder includes or links one it may not use, so that
the layers stay layers in the code and in the build alike.

Each folder below may use the folders it names and, through them, what they may use. A file
that defines main() is a program and may use the host start-up (platform/host) as well. Test,
fuzzer and benchmark sources may include anything: they drive a layer from above. What a test
target links is checked against a table of its own (TEST_LAYERS).

  check_layers.py SOURCE_DIR [--cmake CMAKE]
                                           check the tree and, with --cmake, its link graph: CMake
                                           configures the tree into a scratch directory with a
                                           file API query, and the reply's code model is read
  check_layers.py --self-test              check that the check finds what it should
"""
import glob
import json
import os
import subprocess
import re
import sys
import tempfile

# (folder or file prefix, what it may use). Prefixes ending in "/" are folders; the longest match
# names a file's layer.
LAYERS = {
    # The platform, bottom up: the BIOS services with the backend interface they drive; DOS; the
    # machine that wires both to a backend; the command interpreter; the host backends and start-up;
    # the fake for tests; the platform's own small programs.
    "platform/bios/": ["platform/exit.h"],
    "platform/exit.h": [],
    "platform/dos/": ["platform/bios/"],
    "platform/machine.": ["platform/dos/"],
    "platform/journal/": ["platform/dos/"],
    "platform/shell/": ["platform/machine."],
    "platform/host/": ["platform/machine."],
    "platform/fake/": ["platform/host/", "platform/shell/"],
    "platform/programs/": ["platform/host/", "platform/shell/"],
    # The archive format: members, the LZW decoder and its buffers; pure code under everything
    # that reads or writes archives.
    "lzw/": [],
    # The installer: the script image and its opcodes, and the shipped script's image; the console
    # (screen, windows, menu, editor, viewer, error dialog); the file operations below the archive
    # extraction that uses them and the decoder; the engine on top.
    "install/script/": [],
    "install/shipped/": ["install/script/"],
    "install/console/": ["platform/machine."],
    "install/fileops/": ["install/console/", "platform/shell/"],
    "install/archive/": ["install/fileops/", "lzw/"],
    "install/engine/": ["install/archive/", "install/script/", "install/shipped/",
                        "platform/journal/"],
    # The utilities: their common screen and files, each program on it.
    "utilities/common/": ["platform/machine."],
    "utilities/trajconv/": ["utilities/common/"],
    "utilities/dopeview/": ["utilities/common/"],
    # The authors' tools and the demo data, over the host files they share.
    "tools/common/": [],
    "tools/lzw/": ["lzw/", "tools/common/"],
    "tools/scriptasm/": ["install/engine/", "tools/common/"],
    "tools/screens/": ["platform/host/", "tools/common/"],
    "demo/": ["utilities/trajconv/", "utilities/dopeview/", "tools/common/"],
}

PROGRAM_EXTRA = ["platform/host/"]

# What a unit test beside a folder's code may link besides what that folder may use: the folder
# itself, the test machine, and the fixtures named here that it borrows from above.
TEST_SUPPORT = ["platform/fake/"]
TEST_LAYERS = {
    # Archives to extract are made by the authors' encoder.
    "install/archive/": ["tools/lzw/", "install/shipped/"],
    # The error dialog is shown with the shipped script's message lines.
    "install/console/": ["install/shipped/"],
    # The file operations' fixture shows the error dialog with the shipped message lines.
    "install/fileops/": ["install/shipped/"],
    # The copy block's scripts copy archives the encoder makes.
    "install/engine/": ["tools/lzw/"],
    # The shipped source must assemble to the shipped image.
    "install/shipped/": ["tools/scriptasm/"],
}
# Build trees: tests, fuzzers and benchmarks there drive the whole program and link anything.
LIBRARY_TYPES = ("STATIC_LIBRARY", "SHARED_LIBRARY", "OBJECT_LIBRARY", "MODULE_LIBRARY",
                 "INTERFACE_LIBRARY")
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


def is_test_source(rel):
    return rel.startswith(TEST_DIRS) or bool(TEST_FILE.search(rel))


def read_codemodel(build_dir):
    """The build's targets from CMake's file API reply: {id: target object}, or None."""
    reply = os.path.join(build_dir, ".cmake", "api", "v1", "reply")
    indexes = sorted(glob.glob(os.path.join(reply, "index-*.json")))
    if not indexes:
        return None
    with open(indexes[-1]) as f:
        index = json.load(f)
    entry = None
    for response in index.get("reply", {}).values():
        if isinstance(response, dict) and response.get("kind") == "codemodel":
            entry = response
    if entry is None:
        return None
    with open(os.path.join(reply, entry["jsonFile"])) as f:
        codemodel = json.load(f)
    targets = {}
    for configuration in codemodel["configurations"]:
        for listed in configuration["targets"]:
            with open(os.path.join(reply, listed["jsonFile"])) as f:
                targets[listed["id"]] = json.load(f)
    return targets


def target_layer(target):
    """The layer a target's own sources sit in (its folder when all its sources are generated),
    whether it is a test, and the layers when its sources are spread over more than one."""
    sources = [s["path"] for s in target.get("sources", []) if not s.get("isGenerated")]
    test = any(is_test_source(s) for s in sources)
    layers = {layer_of(s) for s in sources if not is_test_source(s) or test}
    if not sources:
        layers = {layer_of(target["paths"]["source"] + "/")}
    return layers, test, sources


def link_faults(build_dir):
    """The links against the layers in the build's link graph, one line each."""
    targets = read_codemodel(build_dir)
    if targets is None:
        return ["%s: no code model in CMake's file API reply" % build_dir]
    faults = []
    for target in sorted(targets.values(), key=lambda t: t["name"]):
        if target["type"] == "UTILITY":
            continue
        layers, test, sources = target_layer(target)
        if test and any(s.startswith(TEST_DIRS) for s in sources):
            continue
        layers.discard(None)
        if len(layers) != 1:
            faults.append("target %s: its sources are in %s; a target is one folder's" %
                          (target["name"], ", ".join(sorted(layers)) or "no known folder"))
            continue
        layer = layers.pop()
        allowed = allowed_from(layer)
        if test:
            for extra in TEST_SUPPORT + TEST_LAYERS.get(layer, []):
                allowed |= allowed_from(extra)
        elif target["type"] == "EXECUTABLE":
            for extra in PROGRAM_EXTRA:
                allowed |= allowed_from(extra)
        for dependency in target.get("dependencies", []):
            used = targets.get(dependency["id"])
            if used is None or used["type"] not in LIBRARY_TYPES:
                continue
            used_layers, _, _ = target_layer(used)
            for used_layer in sorted(l for l in used_layers if l is not None):
                if used_layer not in allowed:
                    faults.append("target %s (%s%s) links %s (%s), but %s may not use %s" %
                                  (target["name"], layer, ", a test" if test else "",
                                   used["name"], used_layer, layer, used_layer))
    return faults


def configured_link_faults(cmake, source_dir):
    """Configures the tree into a scratch directory, as a build with its tests and benchmarks,
    and checks the link graph CMake made of it."""
    with tempfile.TemporaryDirectory() as build_dir:
        query = os.path.join(build_dir, ".cmake", "api", "v1", "query")
        os.makedirs(query)
        open(os.path.join(query, "codemodel-v2"), "w").close()
        run = subprocess.run([cmake, "-S", source_dir, "-B", build_dir, "-DBUILD_TESTING=ON",
                              "-DTIRAX_BENCH=ON", "-DTIRAX_MAN=OFF"],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if run.returncode != 0:
            return ["cmake could not configure the tree:\n" + run.stdout[-2000:]]
        return link_faults(build_dir)


def write_reply(build_dir, targets):
    """A file API reply as CMake writes it, for the self-test: targets are (name, type, sources,
    names of the targets it depends on)."""
    reply = os.path.join(build_dir, ".cmake", "api", "v1", "reply")
    os.makedirs(reply)
    listed = []
    for name, kind, sources, uses in targets:
        target_file = "target-%s.json" % name
        with open(os.path.join(reply, target_file), "w") as f:
            json.dump({"name": name, "id": name + "::@0", "type": kind,
                       "paths": {"source": os.path.dirname(sources[0]) if sources else "."},
                       "sources": [{"path": s} for s in sources],
                       "dependencies": [{"id": u + "::@0"} for u in uses]}, f)
        listed.append({"name": name, "id": name + "::@0", "jsonFile": target_file})
    with open(os.path.join(reply, "codemodel-v2-0.json"), "w") as f:
        json.dump({"configurations": [{"name": "", "targets": listed}]}, f)
    with open(os.path.join(reply, "index-0.json"), "w") as f:
        json.dump({"reply": {"codemodel-v2": {"kind": "codemodel",
                                              "jsonFile": "codemodel-v2-0.json"}}}, f)


def link_self_test():
    """The link check passes a graph that keeps the layers and finds an upward link, a test's
    link outside its table and a target spread over two folders."""
    good = [
        ("tirax_platform_bios", "STATIC_LIBRARY", ["platform/bios/video.cpp"], []),
        ("tirax_platform_dos", "STATIC_LIBRARY", ["platform/dos/files.cpp"],
         ["tirax_platform_bios"]),
        ("tirax_install_engine", "STATIC_LIBRARY", ["install/engine/interpreter.cpp"],
         ["tirax_platform_dos"]),
        ("tirax_lzw", "STATIC_LIBRARY", ["lzw/lzw_decoder.cpp"], []),
        ("tirax_install_archive", "STATIC_LIBRARY", ["install/archive/extract.cpp"], ["tirax_lzw"]),
        ("tirax_tools_lzw", "STATIC_LIBRARY", ["tools/lzw/lzw_encoder.cpp"], ["tirax_lzw"]),
        ("tirax_platform_fake", "STATIC_LIBRARY", ["platform/fake/fake_machine.cpp"],
         ["tirax_platform_dos"]),
        ("dos_test", "EXECUTABLE", ["platform/dos/dosfs_test.cpp"],
         ["tirax_platform_dos", "tirax_platform_fake"]),
        ("archive_test", "EXECUTABLE", ["install/archive/extract_test.cpp"],
         ["tirax_install_archive", "tirax_tools_lzw"]),
        ("e2e", "EXECUTABLE", ["tests/e2e/x_test.cpp"], ["tirax_install_engine"]),
    ]
    bad = good + [
        ("up", "STATIC_LIBRARY", ["platform/dos/drives.cpp"], ["tirax_install_engine"]),
        ("lzw_up", "STATIC_LIBRARY", ["lzw/archive_layout.cpp"], ["tirax_install_archive"]),
        ("tool_up", "EXECUTABLE", ["tools/lzw/lzwunpack.cpp"], ["tirax_install_archive"]),
        ("dos_test2", "EXECUTABLE", ["platform/dos/more_test.cpp"], ["tirax_tools_lzw"]),
        ("mixed", "STATIC_LIBRARY", ["platform/dos/a.cpp", "install/engine/b.cpp"], []),
    ]
    with tempfile.TemporaryDirectory() as root:
        write_reply(os.path.join(root, "good"), good)
        write_reply(os.path.join(root, "bad"), bad)
        if link_faults(os.path.join(root, "good")):
            print("self-test: a link graph without faults was found faulty:",
                  link_faults(os.path.join(root, "good")))
            return 1
        found = link_faults(os.path.join(root, "bad"))
        expected = ["target up ", "target lzw_up ", "target tool_up ", "target dos_test2 ",
                    "target mixed:"]
        missing = [e for e in expected if not any(f.startswith(e) for f in found)]
        if missing or len(found) != len(expected):
            print("self-test: expected link faults at", expected, "found", found)
            return 1
    print("self-test: the link check finds upward links, a test's links outside its table and "
          "targets spread over folders")
    return 0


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
        return self_test() or link_self_test()
    if len(argv) not in (2, 4) or (len(argv) == 4 and argv[2] != "--cmake"):
        print(__doc__)
        return 2
    faults = check(argv[1])
    for fault in faults:
        print(fault)
    if faults:
        print("%d include(s) against the layers" % len(faults))
    else:
        print("every include stays in its folder or points to one it may use")
    links = configured_link_faults(argv[3], argv[1]) if len(argv) == 4 else []
    for fault in links:
        print(fault)
    if len(argv) == 4 and links:
        print("%d link(s) against the layers" % len(links))
    elif len(argv) == 4:
        print("every target links only what its folder may use")
    return 1 if faults or links else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
