#include "tools/screens/render.h"

#include <array>
#include <cstdio>

#include "platform/bios/cp437.h"

namespace screens {
namespace {

constexpr std::array<const char*, 16> kPalette = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};

// The arms of a line-drawing glyph from the cell's centre: 0 none, 1 single, 2 double.
struct Arms {
  int up, down, left, right;
};

// Code page 437's line-drawing glyphs B3h..DAh.
constexpr std::array<Arms, 0xDA - 0xB3 + 1> kLineGlyphs = {{
    {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 0}, {2, 2, 1, 0}, {0, 2, 1, 0},  // │ ┤ ╡ ╢ ╖
    {0, 1, 2, 0}, {2, 2, 2, 0}, {2, 2, 0, 0}, {0, 2, 2, 0}, {2, 0, 2, 0},  // ╕ ╣ ║ ╗ ╝
    {2, 0, 1, 0}, {1, 0, 2, 0}, {0, 1, 1, 0}, {1, 0, 0, 1}, {1, 0, 1, 1},  // ╜ ╛ ┐ └ ┴
    {0, 1, 1, 1}, {1, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {1, 1, 0, 2},  // ┬ ├ ─ ┼ ╞
    {2, 2, 0, 1}, {2, 0, 0, 2}, {0, 2, 0, 2}, {2, 0, 2, 2}, {0, 2, 2, 2},  // ╟ ╚ ╔ ╩ ╦
    {2, 2, 0, 2}, {0, 0, 2, 2}, {2, 2, 2, 2}, {1, 0, 2, 2}, {2, 0, 1, 1},  // ╠ ═ ╬ ╧ ╨
    {0, 1, 2, 2}, {0, 2, 1, 1}, {2, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 2},  // ╤ ╥ ╙ ╘ ╒
    {0, 2, 0, 1}, {2, 2, 1, 1}, {1, 1, 2, 2}, {1, 0, 1, 0}, {0, 1, 0, 1},  // ╓ ╫ ╪ ┘ ┌
}};

constexpr int kStroke = 2;  // width of a line
constexpr int kGap = 3;     // a double line's two strokes lie this far either side of the centre

std::string Num(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}

void Rect(std::string& out, double x, double y, double w, double h, const char* fill,
          const char* extra = "") {
  if (w <= 0 || h <= 0) return;
  out += "<rect x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" + Num(w) + "\" height=\"" +
         Num(h) + "\" fill=\"" + fill + "\"" + extra + "/>";
}

// Where a double arm's stroke on one side starts, measured from the centre towards the arm:
// it meets the perpendicular arm on its own side, or turns the corner into the other one.
double DoubleStart(int sameSide, int otherSide) {
  auto width = [](int arm) { return arm == 2 ? kGap : 0; };
  if (sameSide) return width(sameSide);
  if (otherSide) return -width(otherSide);
  return 0;
}

// A single arm starts at the centre when its opposite arm goes on through, else at the far side
// of a double perpendicular line (so a corner closes) or at the centre.
double SingleStart(int opposite, int perpendicularA, int perpendicularB) {
  if (opposite) return 0;
  const bool through = perpendicularA && perpendicularB;
  const bool doubled = perpendicularA == 2 || perpendicularB == 2;
  if (!doubled) return 0;
  return through ? kGap : -kGap;
}

// One arm of a line glyph from the cell's centre to its edge (dir -1 left or up, +1 right or
// down), worked out along the arm and across it, so one piece serves both directions.
void LineArm(std::string& out, double x0, double y0, const Arms& a, int kind, int dir,
             bool horizontal, const char* fill) {
  if (!kind) return;
  const double s = kStroke / 2.0;
  const double cx = x0 + kCellWidth / 2.0, cy = y0 + kCellHeight / 2.0;
  const double centreAlong = horizontal ? cx : cy, centreAcross = horizontal ? cy : cx;
  const double low = horizontal ? x0 : y0;
  const double high = horizontal ? x0 + kCellWidth : y0 + kCellHeight;
  const int opposite = horizontal ? (dir > 0 ? a.left : a.right) : (dir > 0 ? a.up : a.down);
  const int sideLow = horizontal ? a.up : a.left, sideHigh = horizontal ? a.down : a.right;
  auto span = [&](double across, double start) {
    const double from = centreAlong + dir * start;
    const double begin = dir > 0 ? from - s : low, end = dir > 0 ? high : from + s;
    if (horizontal)
      Rect(out, begin, across - s, end - begin, kStroke, fill);
    else
      Rect(out, across - s, begin, kStroke, end - begin, fill);
  };
  if (kind == 1) {
    span(centreAcross, SingleStart(opposite, sideLow, sideHigh));
  } else {
    span(centreAcross - kGap, DoubleStart(sideLow, sideHigh));
    span(centreAcross + kGap, DoubleStart(sideHigh, sideLow));
  }
}

void LineGlyph(std::string& out, double x0, double y0, const Arms& a, const char* fill) {
  LineArm(out, x0, y0, a, a.left, -1, true, fill);
  LineArm(out, x0, y0, a, a.right, 1, true, fill);
  LineArm(out, x0, y0, a, a.up, -1, false, fill);
  LineArm(out, x0, y0, a, a.down, 1, false, fill);
}

// The block and shade glyphs B0h..B2h and DBh..DFh; false for any other code.
bool BlockGlyph(std::string& out, double x, double y, uint8_t code, const char* fill) {
  const double w = kCellWidth, h = kCellHeight;
  switch (code) {
    case 0xB0:
      Rect(out, x, y, w, h, fill, " fill-opacity=\"0.25\"");
      return true;
    case 0xB1:
      Rect(out, x, y, w, h, fill, " fill-opacity=\"0.5\"");
      return true;
    case 0xB2:
      Rect(out, x, y, w, h, fill, " fill-opacity=\"0.75\"");
      return true;
    case 0xDB:
      Rect(out, x, y, w, h, fill);
      return true;
    case 0xDC:
      Rect(out, x, y + h / 2, w, h / 2, fill);
      return true;
    case 0xDD:
      Rect(out, x, y, w / 2, h, fill);
      return true;
    case 0xDE:
      Rect(out, x + w / 2, y, w / 2, h, fill);
      return true;
    case 0xDF:
      Rect(out, x, y, w, h / 2, fill);
      return true;
    default:
      return false;
  }
}

// Text in an element or attribute: XML's five specials as entities, and control characters and
// bytes that are not UTF-8 (a title from the command line, a file name) as \xHH, since XML can
// hold neither and a single one makes the whole image unreadable.
void AppendEscaped(std::string& out, std::string_view text) {
  for (char c : platform::EscapeControls(text)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}

std::string Escaped(std::string_view text) {
  std::string out;
  AppendEscaped(out, text);
  return out;
}

constexpr const char* kSvgStyle =
    "<style>text{font-family:'DejaVu Sans Mono','Liberation Mono',monospace;font-size:16px;"
    "white-space:pre}.blink{animation:blink 1.07s steps(1) infinite}"
    "@keyframes blink{50%{opacity:0}}"
    "@media (prefers-reduced-motion:reduce){.blink{animation:none}}</style>";

// Backgrounds: one rectangle for each run of cells of one colour in a row.
void Backgrounds(std::string& out, const Screen& screen) {
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns;) {
      const int colour = (screen.Attr(column, row) >> 4) & 7;
      int end = column + 1;
      while (end < kColumns && ((screen.Attr(end, row) >> 4) & 7) == colour) ++end;
      Rect(out, column * kCellWidth, row * kCellHeight, (end - column) * kCellWidth, kCellHeight,
           kPalette[colour]);
      column = end;
    }
  }
}

// One cell's glyph: a drawn shape for a line or block, text for the rest, nothing for a blank.
void CellGlyph(std::string& cells, const Screen& screen, int column, int row) {
  const uint8_t attr = screen.Attr(column, row), code = screen.Char(column, row);
  const char* fill = kPalette[attr & 15];
  const double x = column * kCellWidth, y = row * kCellHeight;
  if (code >= 0xB3 && code <= 0xDA) {
    LineGlyph(cells, x, y, kLineGlyphs[code - 0xB3], fill);
  } else if (BlockGlyph(cells, x, y, code, fill)) {
  } else if (code != 0x00 && code != 0x20 && code != 0xFF) {
    std::string glyph;
    platform::AppendUtf8(glyph, platform::Cp437Glyph(code));
    cells += "<text x=\"" + Num(x + kCellWidth / 2.0) + "\" y=\"" + Num(y + kCellHeight - 5) +
             "\" fill=\"" + fill + "\" text-anchor=\"middle\">" + Escaped(glyph) + "</text>";
  }
}

// The glyphs of the cells that blink, or of those that do not, in a group of their own.
void Glyphs(std::string& out, const Screen& screen, int blink) {
  std::string cells;
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column)
      if (((screen.Attr(column, row) >> 7) & 1) == blink) CellGlyph(cells, screen, column, row);
  if (cells.empty()) return;
  out += blink ? "<g class=\"blink\">" : "<g>";
  out += cells;
  out += "</g>";
}

// The SVG element without the XML declaration, for the page and the files alike.
std::string SvgElement(const Screen& screen, const std::string& title) {
  const int width = kColumns * kCellWidth, height = kRows * kCellHeight;
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(width) +
                    "\" height=\"" + Num(height) + "\" viewBox=\"0 0 " + Num(width) + " " +
                    Num(height) + "\" shape-rendering=\"crispEdges\">";
  out += "<title>" + Escaped(title) + "</title>";
  out += kSvgStyle;
  Backgrounds(out, screen);
  for (int blink = 0; blink < 2; ++blink) Glyphs(out, screen, blink);
  // The cursor: an underline in the colour of its cell's glyph, blinking as the hardware's did.
  if (screen.cursorVisible && screen.cursorColumn >= 1 && screen.cursorColumn <= kColumns &&
      screen.cursorRow >= 1 && screen.cursorRow <= kRows) {
    const int column = screen.cursorColumn - 1, row = screen.cursorRow - 1;
    Rect(out, column * kCellWidth, row * kCellHeight + kCellHeight - 4, kCellWidth, 2,
         kPalette[screen.Attr(column, row) & 15], " class=\"blink\" data-cursor=\"1\"");
  }
  out += "</svg>";
  return out;
}

}  // namespace

const char* PcColour(int colour) {
  return kPalette[static_cast<size_t>(colour & 15)];
}

std::string RenderSvg(const Screen& screen, const std::string& title) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + SvgElement(screen, title) + "\n";
}

std::string RenderHtml(const std::vector<Screen>& screens, const std::vector<std::string>& keys,
                       const std::string& title) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + Escaped(title) +
      "</title><style>"
      "body{margin:0;background:#202020;color:#ddd;font:15px sans-serif}"
      "figure{margin:0;display:none}figure.shown{display:block}figure svg{display:block}"
      "#bar,figcaption{padding:8px 10px;display:flex;gap:12px;align-items:center}"
      "kbd{background:#444;border-radius:3px;padding:1px 5px;font-family:monospace}"
      "</style></head><body>\n";
  for (size_t i = 0; i < screens.size(); ++i) {
    std::string caption;
    if (i == 0) {
      caption = "as the program started";
    } else if (i - 1 < keys.size()) {
      caption = "after <kbd>" + Escaped(keys[i - 1]) + "</kbd>";
    } else {
      caption = "after a key the script does not name";
    }
    if (i + 1 == screens.size()) caption += " (the screen the program left)";
    out += "<figure id=\"s" + std::to_string(i + 1) + "\">" +
           SvgElement(screens[i], title + ", screen " + std::to_string(i + 1)) +
           "<figcaption>Screen " + std::to_string(i + 1) + " of " + std::to_string(screens.size()) +
           ", " + caption + "</figcaption></figure>\n";
  }
  out +=
      "<div id=\"bar\"><button id=\"first\">first</button><button id=\"prev\">&#x25C0; "
      "previous</button><button id=\"next\">next &#x25B6;</button><button "
      "id=\"last\">last</button></div>"
      "<p style=\"padding:0 10px\">Left and Right arrows step, Home and End go to the ends.</p>\n"
      "<script>\n"
      "const figures = [...document.querySelectorAll('figure')];\n"
      "let current = 0;\n"
      "function show(i) {\n"
      "  current = Math.max(0, Math.min(figures.length - 1, i));\n"
      "  figures.forEach((f, k) => f.classList.toggle('shown', k === current));\n"

      "  document.body.dataset.shown = current + 1;\n"
      "  if (location.hash !== '#' + (current + 1)) history.replaceState(null, '', '#' + "
      "(current + 1));\n"
      "}\n"
      "document.getElementById('first').onclick = () => show(0);\n"
      "document.getElementById('prev').onclick = () => show(current - 1);\n"
      "document.getElementById('next').onclick = () => show(current + 1);\n"
      "document.getElementById('last').onclick = () => show(figures.length - 1);\n"
      "document.addEventListener('keydown', e => {\n"
      "  const to = {ArrowLeft: current - 1, ArrowRight: current + 1, Home: 0,\n"
      "              End: figures.length - 1}[e.key];\n"
      "  if (to !== undefined) { show(to); e.preventDefault(); }\n"
      "});\n"
      "show((parseInt(location.hash.slice(1), 10) || 1) - 1);\n"
      "</script></body></html>\n";
  return out;
}

}  // namespace screens
