#!/usr/bin/env python3
"""The renderer's output in a real browser (headless Chromium): a known dump is drawn, the
browser's screenshot is read back pixel by pixel, and chosen cells must show their colours, the
double frame its two lines with the gap between, the cursor its underline; the page must step
to the screen its address names and caption each screen with the key that led to it.

usage: browser_test.py TIRAX_SCREENS TESTDATA_DIR
Exits 77 (skipped) when no chromium is installed."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

CELL_W, CELL_H = 10, 20
PALETTE = {0: (0, 0, 0), 1: (0, 0, 0xAA), 4: (0xAA, 0, 0), 2: (0, 0xAA, 0),
           10: (0x55, 0xFF, 0x55), 14: (0xFF, 0xFF, 0x55), 15: (0xFF, 0xFF, 0xFF),
           7: (0xAA, 0xAA, 0xAA)}


def read_png(path):
    """The pixels of an 8-bit RGB or RGBA PNG as rows of (r, g, b)."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat = 8, b""
    while pos < len(data):
        (n,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, "unexpected PNG form"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    step = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up = previous[i]
            corner = previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else
                                      corner)) & 255
        rows.append([tuple(line[x * step:x * step + 3]) for x in range(width)])
        previous = line
    return rows


def chromium():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


def browser_command(browser, profile):
    command = [browser, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update",
               "--disable-sync", "--user-data-dir=" + profile, "--hide-scrollbars",
               "--force-prefers-reduced-motion"]
    if os.geteuid() == 0:
        command.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
    return command


def screenshot(browser, work, url, size):
    out = os.path.join(work, "shot.png")
    if os.path.exists(out):
        os.remove(out)
    profile = tempfile.mkdtemp(dir=work)
    subprocess.run(browser_command(browser, profile) +
                   ["--window-size=%d,%d" % size, "--screenshot=" + out, url],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    return read_png(out)


def dump_dom(browser, work, url):
    profile = tempfile.mkdtemp(dir=work)
    result = subprocess.run(browser_command(browser, profile) + ["--dump-dom", url],
                            check=True, capture_output=True, text=True, timeout=120)
    return result.stdout


failures = []


def expect(condition, message):
    if not condition:
        failures.append(message)


def cell_pixel(image, column, row, dx, dy):
    """A pixel of the cell at (column, row), counted from 1, dx and dy inside it."""
    return image[(row - 1) * CELL_H + dy][(column - 1) * CELL_W + dx]


def close(pixel, colour):
    return all(abs(p - c) <= 8 for p, c in zip(pixel, PALETTE[colour]))


def main():
    renderer, testdata = sys.argv[1], sys.argv[2]
    browser = chromium()
    if not browser:
        print("no chromium: skipped")
        return 77
    work = tempfile.mkdtemp()
    try:
        out = os.path.join(work, "out")
        subprocess.run([renderer, "--keys", os.path.join(testdata, "frame-keys.txt"),
                        "--title", "frame", os.path.join(testdata, "frame-dump.txt"), out],
                       check=True, stdout=subprocess.DEVNULL)
        expect(sorted(os.listdir(out)) == ["index.html", "screen-001.svg", "screen-002.svg"],
               "files written: %s" % sorted(os.listdir(out)))

        image = screenshot(browser, work, "file://" + os.path.join(out, "screen-001.svg"),
                           (800, 500))
        # Cells' backgrounds: outside the frame, inside it, under the red text.
        for column, row, colour, what in [(1, 1, 0, "outside the frame"),
                                          (20, 7, 1, "inside the frame"),
                                          (15, 7, 4, "under the text")]:
            pixel = cell_pixel(image, column, row, 1, 1)
            expect(close(pixel, colour), "%s: %s, not colour %d" % (what, pixel, colour))
        # The full block fills its cell with its foreground.
        expect(close(cell_pixel(image, 4, 13, 5, 10), 10), "the full block is not light green")
        # The text is drawn in white: some pixel of the "A" cell is near white.
        ink = [p for line in range(2, 18) for p in
               [cell_pixel(image, 15, 7, dx, line) for dx in range(CELL_W)]]
        expect(any(close(p, 15) for p in ink), "no white ink in the cell of \"A\"")

        # The double frame in yellow: for each glyph, points that lie on its two strokes and
        # points that must stay blue (between the strokes, and outside a corner).
        c, m = CELL_W // 2, CELL_H // 2
        glyphs = [
            ("╔", 10, 5, [(c - 3, m + 6), (c + 3, m + 6), (c + 4, m - 3), (c + 4, m + 3)],
             [(c, m + 6), (1, 1), (c - 3, m - 6)]),
            ("═", 20, 5, [(c, m - 3), (c, m + 3)], [(c, m), (c, 2), (c, CELL_H - 3)]),
            ("╗", 30, 5, [(c - 3, m + 6), (c + 3, m + 6), (1, m - 3)], [(c, m + 6), (c + 4, m - 6)]),
            ("║", 10, 7, [(c - 3, m), (c + 3, m)], [(c, m), (0, m), (CELL_W - 1, m)]),
            ("╝", 30, 10, [(c - 3, m - 6), (c + 3, m - 6), (1, m + 3)], [(c, m - 6), (c + 4, m + 6)]),
        ]
        for glyph, column, row, ink_points, blank_points in glyphs:
            for dx, dy in ink_points:
                pixel = cell_pixel(image, column, row, dx, dy)
                expect(close(pixel, 14), "%s at %d,%d: (%d,%d) is %s, not yellow" %
                       (glyph, column, row, dx, dy, pixel))
            for dx, dy in blank_points:
                pixel = cell_pixel(image, column, row, dx, dy)
                expect(close(pixel, 1), "%s at %d,%d: (%d,%d) is %s, not blue" %
                       (glyph, column, row, dx, dy, pixel))
        # The cursor at column 20, row 8: an underline near the cell's foot, in the glyph colour.
        expect(close(cell_pixel(image, 20, 8, c, CELL_H - 3), 14), "no cursor underline")
        expect(close(cell_pixel(image, 20, 8, c, 4), 1), "the cursor fills more than its line")

        # The page: it opens the screen its address names, and captions each with its key.
        page = "file://" + os.path.join(out, "index.html")
        image = screenshot(browser, work, page + "#2", (800, 600))
        expect(close(cell_pixel(image, 1, 1, 1, 1), 2), "index.html#2 does not show screen 2")
        image = screenshot(browser, work, page, (800, 600))
        expect(close(cell_pixel(image, 10, 5, c - 3, m + 6), 14),
               "index.html does not show screen 1 first")
        dom = dump_dom(browser, work, page + "#2")
        expect("data-shown=\"2\"" in dom, "the page does not show screen 2 of its address")
        expect("Screen 2 of 2, after" in dom, "the page does not say which screen it shows")
        expect("after <kbd>&lt;Enter&gt;</kbd>" in dom, "the page does not name the key")
        expect("(the screen the program left)" in dom, "the last screen is not marked")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAIL: " + failure)
    if failures:
        return 1
    print("renderer in the browser: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
