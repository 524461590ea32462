#include "platform/host/terminal.h"

#define NCURSES_WIDECHAR 1
#include <langinfo.h>
#include <ncursesw/curses.h>
#include <signal.h>

#include <clocale>
#include <cwchar>
#include <cstdlib>
#include <cstring>

#include "platform/bios/cp437.h"
#include "platform/host/host_main.h"
#include "platform/host/terminal_restore.h"

namespace platform {
namespace {

namespace restore = terminal_restore;

constexpr int kRows = Video::kRows;
constexpr int kColumns = Video::kColumns;
// Esc alone must arrive at once; the rest of an escape sequence follows within microseconds.
constexpr int kEscDelayMs = 25;
// A loop of polls closer together than kSpinGap is a program waiting in a loop.
constexpr auto kSpinGap = std::chrono::milliseconds(2);
constexpr int kSpinPolls = 10;
constexpr int kSpinWaitMs = 20;

// Terminfo strings may ask for delays ("$<2>") that only ncurses' own output routines carry out;
// written by us they must not reach the terminal as text. Emulators need no delays.
std::string WithoutPadding(const char* s) {
  std::string out;
  for (const char* p = s; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

// A terminfo string capability, or empty.
std::string Capability(const char* name) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return WithoutPadding(s);
}

void BuildRestoreSequence() {
  std::string s = Capability("sgr0") + Capability("cnorm") + Capability("rmkx");
  std::string rmcup = Capability("rmcup");
  if (!rmcup.empty()) {
    s += rmcup;
  } else {
    std::string cup = Capability("cup");
    if (!cup.empty()) s += WithoutPadding(tiparm(cup.c_str(), LINES > 0 ? LINES - 1 : 0, 0));
    s += "\r\n";
  }
  restore::SetSequence(s);
}

// Line drawing for terminals without UTF-8: the nearest character the terminal's own line-drawing
// set has (single lines only: few terminals have double ones there), or an ASCII stand-in.
const cchar_t* FallbackLine(uint8_t code) {
  switch (code) {
    case 0xB3:
      return WACS_VLINE;
    case 0xBA:
      return WACS_VLINE;
    case 0xC4:
      return WACS_HLINE;
    case 0xCD:
      return WACS_HLINE;
    case 0xB4:
    case 0xB5:
    case 0xB6:
      return WACS_RTEE;
    case 0xB9:
      return WACS_RTEE;
    case 0xC3:
    case 0xC6:
    case 0xC7:
      return WACS_LTEE;
    case 0xCC:
      return WACS_LTEE;
    case 0xC1:
    case 0xCF:
    case 0xD0:
      return WACS_BTEE;
    case 0xCA:
      return WACS_BTEE;
    case 0xC2:
    case 0xD1:
    case 0xD2:
      return WACS_TTEE;
    case 0xCB:
      return WACS_TTEE;
    case 0xC5:
    case 0xD7:
    case 0xD8:
      return WACS_PLUS;
    case 0xCE:
      return WACS_PLUS;
    case 0xBF:
    case 0xB7:
    case 0xB8:
      return WACS_URCORNER;
    case 0xBB:
      return WACS_URCORNER;
    case 0xD9:
    case 0xBD:
    case 0xBE:
      return WACS_LRCORNER;
    case 0xBC:
      return WACS_LRCORNER;
    case 0xDA:
    case 0xD5:
    case 0xD6:
      return WACS_ULCORNER;
    case 0xC9:
      return WACS_ULCORNER;
    case 0xC0:
    case 0xD3:
    case 0xD4:
      return WACS_LLCORNER;
    case 0xC8:
      return WACS_LLCORNER;
    case 0xB0:
    case 0xB1:
    case 0xB2:
      return WACS_CKBOARD;
    case 0xDB:
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF:
      return WACS_BLOCK;
    case 0x04:
      return WACS_DIAMOND;
    case 0x07:
    case 0xF9:
    case 0xFA:
    case 0xFE:
      return WACS_BULLET;
    case 0x18:
    case 0x1E:
      return WACS_UARROW;
    case 0x19:
    case 0x1F:
      return WACS_DARROW;
    case 0x1A:
    case 0x10:
      return WACS_RARROW;
    case 0x1B:
    case 0x11:
      return WACS_LARROW;
    case 0xF8:
      return WACS_DEGREE;
    case 0xF1:
      return WACS_PLMINUS;
    case 0xF2:
      return WACS_GEQUAL;
    case 0xF3:
      return WACS_LEQUAL;
    case 0xE3:
      return WACS_PI;
    case 0x9C:
      return WACS_STERLING;
    default:
      return nullptr;
  }
}

// The same for text written after the terminal is given back, where only ASCII is safe, and for
// what the line-drawing set has not: the guillemets and arrows of the programs' key hints.
char AsciiStandIn(uint8_t code) {
  if (code >= 0x20 && code < 0x7F) return static_cast<char>(code);
  if (code == 0 || code == 0xFF) return ' ';
  switch (code) {
    case 0xAE:  // «
    case 0x11:  // ◄
    case 0x1B:  // ←
      return '<';
    case 0xAF:  // »
    case 0x10:  // ►
    case 0x1A:  // →
      return '>';
    case 0x18:  // ↑
    case 0x1E:  // ▲
      return '^';
    case 0x19:  // ↓
    case 0x1F:  // ▼
      return 'v';
    case 0xF9:  // ∙
    case 0xFA:  // ·
      return '.';
    default:
      break;
  }
  if (code == 0xB3 || code == 0xBA) return '|';
  if (code == 0xC4 || code == 0xCD) return '-';
  if (code >= 0xB4 && code <= 0xDA) return '+';
  if (code >= 0xB0 && code <= 0xDF) return '#';
  return '?';
}

}  // namespace

std::optional<KeyEvent> DosKeyFromCurses(bool isFunctionKey, uint32_t code) {
  if (!isFunctionKey) {
    switch (code) {
      case '\r':
        return key::Char(key::kEnter);
      case 127:
        return key::Char(key::kBackspace);  // what most terminals send for Backspace
      case 0:
        return key::Extended(3);  // Ctrl-@, as the PC keyboard gives it
      default:
        break;
    }
    if (code < 0x80) return key::Char(static_cast<uint8_t>(code));
    std::string utf8;
    AppendUtf8(utf8, static_cast<char32_t>(code));
    std::string cp = Utf8ToCp437(utf8);
    if (cp.size() != 1 || cp[0] == '?') return std::nullopt;
    return key::Char(static_cast<uint8_t>(cp[0]));
  }
  const int k = static_cast<int>(code);
  if (k >= KEY_F(1) && k <= KEY_F(10)) return key::Extended(key::kF1 + (k - KEY_F(1)));
  if (k == KEY_F(11)) return key::Extended(133);
  if (k == KEY_F(12)) return key::Extended(134);
  // Terminals of the xterm family send Shift-F1..F10 as F13..F22 and Ctrl-F1..F10 as F25..F34.
  if (k >= KEY_F(13) && k <= KEY_F(22)) return key::Extended(84 + (k - KEY_F(13)));
  if (k >= KEY_F(25) && k <= KEY_F(34)) return key::Extended(94 + (k - KEY_F(25)));
  switch (k) {
    case KEY_UP:
      return key::Extended(key::kUp);
    case KEY_DOWN:
      return key::Extended(key::kDown);
    case KEY_LEFT:
      return key::Extended(key::kLeft);
    case KEY_RIGHT:
      return key::Extended(key::kRight);
    case KEY_HOME:
    case KEY_A1:
    case KEY_FIND:
      return key::Extended(key::kHome);
    case KEY_END:
    case KEY_C1:
    case KEY_SELECT:
      return key::Extended(key::kEnd);
    case KEY_PPAGE:
    case KEY_A3:
      return key::Extended(key::kPgUp);
    case KEY_NPAGE:
    case KEY_C3:
      return key::Extended(key::kPgDn);
    case KEY_IC:
      return key::Extended(key::kIns);
    case KEY_DC:
      return key::Extended(key::kDel);
    case KEY_B2:
      return key::Extended(76);
    case KEY_BTAB:
      return key::Extended(15);
    case KEY_BACKSPACE:
      return key::Char(key::kBackspace);
    case KEY_ENTER:
      return key::Char(key::kEnter);
    default:
      return std::nullopt;
  }
}

CellLook LookOfAttribute(uint8_t attr, ColourDepth depth, bool pairsExplicit) {
  const int fg = attr & 15;
  const int bg = (attr >> 4) & 7;
  CellLook look;
  look.blink = (attr & 0x80) != 0;
  if (depth == ColourDepth::kNone) {
    look.reverse = bg != 0;
    look.bold = (fg & 8) != 0;
    // Blue is underlined as the monochrome adapter shows 01h; so is any other colour, so that
    // text in a highlight colour (a key to press) stands out from grey text of the same
    // brightness.
    const int hue = fg & 7;
    look.underline = hue != 0 && hue != 7 && !(look.reverse && hue == 1);
    look.hideGlyph = fg == bg;
    return look;
  }
  int combination;
  if (depth == ColourDepth::kSixteen) {
    combination = fg * 8 + bg;
  } else {
    combination = (fg & 7) * 8 + bg;
    look.bold = (fg & 8) != 0;
  }
  constexpr int kLightGreyOnBlack = 7 * 8 + 0;
  if (pairsExplicit)
    look.pair = static_cast<short>(combination + 1);
  else if (combination == kLightGreyOnBlack)
    look.pair = 0;
  else if (combination == 0)
    look.pair = kLightGreyOnBlack;
  else
    look.pair = static_cast<short>(combination);
  return look;
}

TerminalBackend::~TerminalBackend() {
  Close(nullptr);
}

bool TerminalBackend::Open(std::string* error, std::FILE* in, std::FILE* out,
                           const char* termType) {
  if (screen_ || restore::Active()) {
    if (error) *error = "the terminal is already in use";
    return false;
  }
  std::setlocale(LC_ALL, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  // Before ncurses starts, so that it leaves these signals to us (it still takes SIGWINCH and
  // SIGTSTP, which it handles well).
  restore::Take(fileno(in), fileno(out));
  const char* type = termType ? termType : std::getenv("TERM");
  screen_ = newterm(type, out, in);
  if (!screen_) {
    restore::Release();
    if (error)
      *error =
          std::string("cannot use the terminal type ") + (type && *type ? type : "(TERM unset)");
    return false;
  }
  set_term(screen_);
  if (Capability("cup").empty()) {
    // A terminal that cannot place its cursor cannot show a screen.
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    restore::RestoreModes();
    restore::Release();
    if (error) *error = std::string("the terminal type ") + type + " cannot place the cursor";
    return false;
  }
  out_ = out;
  BuildRestoreSequence();
  // Writing the last cell of a terminal that wraps at once would scroll it; ncurses knows how to
  // avoid that, so such terminals (and those without UTF-8) are left to it.
  ownDrawing_ = utf8_ && (tigetflag("xenl") > 0 || tigetflag("am") <= 0);
  drawnAttr_ = drawnRow_ = drawnCol_ = -1;
  restore::SetActive(true);
  set_escdelay(kEscDelayMs);
  breakCheck_ = true;
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  typeahead(-1);  // a screen update always runs to its end, also with keys waiting
  const char* noColour = std::getenv("NO_COLOR");
  SetUpColours(noColour != nullptr && *noColour != '\0');
  redrawAll_ = true;
  cursorShown_ = -1;
  pending_.clear();
  CheckSize();
  return true;
}

void TerminalBackend::SetUpColours(bool noColour) {
  depth_ = ColourDepth::kNone;
  if (noColour || !has_colors() || start_color() == ERR) return;
  const bool sixteen = COLORS >= 16 && COLOR_PAIRS >= 128;
  if (!sixteen && (COLORS < 8 || COLOR_PAIRS < 64)) return;
  depth_ = sixteen ? ColourDepth::kSixteen : ColourDepth::kEight;
  const int foregrounds = sixteen ? 16 : 8;
  pairsExplicit_ = COLOR_PAIRS > foregrounds * 8;
  for (int fg = 0; fg < foregrounds; ++fg) {
    for (int bg = 0; bg < 8; ++bg) {
      CellLook look = LookOfAttribute(static_cast<uint8_t>(bg << 4 | fg), depth_, pairsExplicit_);
      if (look.pair != 0) init_pair(look.pair, PcToAnsiColour(fg), PcToAnsiColour(bg));
    }
  }
}

void TerminalBackend::DrawCell(WINDOW* window, int row, int col, uint8_t ch, uint8_t attr) {
  const CellLook look = LookOfAttribute(attr, depth_, pairsExplicit_);
  attr_t a = A_NORMAL;
  if (look.bold) a |= A_BOLD;
  if (look.blink) a |= A_BLINK;
  if (look.reverse) a |= A_REVERSE;
  if (look.underline) a |= A_UNDERLINE;
  cchar_t cell;
  wchar_t text[2] = {L' ', 0};
  const cchar_t* line = nullptr;
  if (!look.hideGlyph && ch != 0) {
    if (utf8_)
      text[0] = static_cast<wchar_t>(Cp437Glyph(ch));
    else if (ch >= 0x20 && ch < 0x7F)
      text[0] = ch;
    else if ((line = FallbackLine(ch)) == nullptr)
      text[0] = static_cast<wchar_t>(AsciiStandIn(ch));
  }
  if (line) {
    attr_t lineAttr;
    short ignored;
    wchar_t lineText[CCHARW_MAX + 1];
    getcchar(line, lineText, &lineAttr, &ignored, nullptr);
    setcchar(&cell, lineText, lineAttr | a, look.pair, nullptr);
  } else {
    setcchar(&cell, text, a, look.pair, nullptr);
  }
  // Writes the cell without moving on, so that the bottom-right cell never scrolls.
  mvwadd_wchnstr(window, row, col, &cell, 1);
}

void TerminalBackend::ShowTooSmall() {
  werase(stdscr);
  char size[96];
  std::snprintf(size, sizeof size, "this one has %d columns and %d rows.", COLS, LINES);
  const char* text[] = {"This program needs a terminal of at least 80 columns and 25 rows;", size,
                        "Make the terminal larger to go on, or press Ctrl-C to leave."};
  int row = 0;
  for (const char* line : text) {
    // Wraps at the terminal's width, so that all of it can be read in a narrow terminal.
    for (size_t at = 0, n = std::strlen(line); at < n && row<LINES; at += COLS> 0 ? COLS : n)
      mvwaddnstr(stdscr, row++, 0, line + at, COLS);
  }
  curs_set(0);
  cursorShown_ = 0;
  wnoutrefresh(stdscr);
  doupdate();
}

void TerminalBackend::CheckSize() {
  tooSmall_ = LINES < kRows || COLS < kColumns;
  werase(stdscr);
  clearok(curscr, TRUE);
  redrawAll_ = true;
  BuildRestoreSequence();
}

std::string TerminalBackend::RenditionFor(uint8_t attr) const {
  const CellLook look = LookOfAttribute(attr, depth_, pairsExplicit_);
  if (drawnAttr_ >= 0) {
    const CellLook was = LookOfAttribute(static_cast<uint8_t>(drawnAttr_), depth_, pairsExplicit_);
    if (was.bold == look.bold && was.blink == look.blink && was.reverse == look.reverse &&
        was.underline == look.underline) {
      if (was.pair == look.pair) return {};
      if (look.pair == 0) {
        const std::string op = Capability("op");
        if (!op.empty()) return op;
      } else {
        short fg = 0, bg = 0;
        pair_content(look.pair, &fg, &bg);
        const std::string setaf = Capability("setaf"), setab = Capability("setab");
        if (!setaf.empty() && !setab.empty())
          return WithoutPadding(tiparm(setaf.c_str(), fg)) +
                 WithoutPadding(tiparm(setab.c_str(), bg));
      }
    }
  }
  return AttributeSequence(attr);
}

void TerminalBackend::Emit(const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), out_);
  std::fflush(out_);
}

void TerminalBackend::DrawChanges(const uint8_t* memory, int cursorRow, int cursorCol,
                                  bool cursorHidden) {
  if (redrawAll_) {
    // ncurses clears the screen (it was told to) and leaves the rendition as the default.
    wnoutrefresh(stdscr);
    doupdate();
    drawnAttr_ = drawnRow_ = drawnCol_ = -1;
  }
  if (restore::TakeContinued()) {
    drawnAttr_ = drawnRow_ = drawnCol_ = -1;
  }
  const std::string cup = Capability("cup"), home = Capability("home"), cuf = Capability("cuf"),
                    hpa = Capability("hpa"), ech = Capability("ech");
  // Erasing takes the background colour only where the terminal erases so.
  const bool erases = !ech.empty() && tigetflag("bce") > 0;
  std::string out;
  // The cursor to (row, col) by the shortest of the moves the terminal has.
  auto moveTo = [&](int row, int col) {
    if (row == drawnRow_ && col == drawnCol_) return;
    std::string best = WithoutPadding(tiparm(cup.c_str(), row, col));
    auto consider = [&best](std::string move) {
      if (!move.empty() && move.size() < best.size()) best = std::move(move);
    };
    if (row == 0 && col == 0) consider(home);
    if (row == drawnRow_ && drawnCol_ >= 0) {
      if (col > drawnCol_ && !cuf.empty()) consider(WithoutPadding(tiparm(cuf.c_str(), col - drawnCol_)));
      if (!hpa.empty()) consider(WithoutPadding(tiparm(hpa.c_str(), col)));
      if (col == 0) consider("\r");
    }
    out += best;
    drawnRow_ = row;
    drawnCol_ = col;
  };
  auto changed = [&](int i) {
    return redrawAll_ || memory[i] != shown_[i] || memory[i + 1] != shown_[i + 1];
  };
  for (int i = 0; i < Video::kBytes; i += 2) {
    if (!changed(i)) continue;
    const int row = i / 2 / kColumns, col = i / 2 % kColumns;
    const uint8_t ch = memory[i], attr = memory[i + 1];
    const CellLook look = LookOfAttribute(attr, depth_, pairsExplicit_);
    auto blank = [&](int at) {
      return memory[at + 1] == attr && (memory[at] == ' ' || memory[at] == 0 || look.hideGlyph);
    };
    // A run of blank cells in one rendition is erased rather than written, where erasing shows
    // the same (no reverse or underline, which erased cells would not take).
    int run = 0;
    if (erases && !look.reverse && !look.underline)
      while (col + run < kColumns && changed(i + 2 * run) && blank(i + 2 * run)) ++run;
    moveTo(row, col);
    if (attr != drawnAttr_) {
      out += RenditionFor(attr);
      drawnAttr_ = attr;
    }
    const std::string erase = run >= 4 ? WithoutPadding(tiparm(ech.c_str(), run)) : "";
    if (!erase.empty() && static_cast<int>(erase.size()) < run) {
      out += erase;  // the cursor stays where it is
      for (int k = 0; k < run; ++k) {
        shown_[i + 2 * k] = memory[i + 2 * k];
        shown_[i + 2 * k + 1] = attr;
        DrawCell(curscr, row, col + k, memory[i + 2 * k], attr);
      }
      i += 2 * (run - 1);
      continue;
    }
    const bool hide = look.hideGlyph;
    const char32_t glyph = hide || ch == 0 ? U' ' : Cp437Glyph(ch);
    AppendUtf8(out, glyph);
    // After the last column, or a glyph the terminal may draw wider, the cursor is not known.
    const bool known = wcwidth(static_cast<wchar_t>(glyph)) == 1 && col + 1 < COLS;
    drawnRow_ = known ? row : -1;
    drawnCol_ = known ? col + 1 : -1;
    shown_[i] = ch;
    shown_[i + 1] = attr;
    // ncurses' own picture of the screen follows, for when it repaints it (after a stop).
    DrawCell(curscr, row, col, ch, attr);
  }
  redrawAll_ = false;
  const int show = cursorHidden ? 0 : 1;
  if (show != cursorShown_) {
    out += Capability(show ? "cnorm" : "civis");
    cursorShown_ = show;
  }
  moveTo(cursorRow, cursorCol);
  cursorRow_ = cursorRow;
  cursorCol_ = cursorCol;
  cursorHidden_ = cursorHidden;
  if (!out.empty()) Emit(out);
}

void TerminalBackend::Present(const Video& video) {
  if (!screen_) return;
  if (tooSmall_) {
    ShowTooSmall();
    return;
  }
  if (ownDrawing_) {
    DrawChanges(video.Memory().data(), video.CursorRow(), video.CursorCol(),
                video.CursorHidden());
    return;
  }
  const auto& memory = video.Memory();
  bool changed = redrawAll_;
  for (int i = 0; i < Video::kBytes; i += 2) {
    if (!redrawAll_ && memory[i] == shown_[i] && memory[i + 1] == shown_[i + 1]) continue;
    DrawCell(stdscr, i / 2 / kColumns, i / 2 % kColumns, memory[i], memory[i + 1]);
    shown_[i] = memory[i];
    shown_[i + 1] = memory[i + 1];
    changed = true;
  }
  redrawAll_ = false;
  const int show = video.CursorHidden() ? 0 : 1;
  if (show != cursorShown_) {
    curs_set(show);
    cursorShown_ = show;
  }
  if (!changed && getcury(stdscr) == video.CursorRow() && getcurx(stdscr) == video.CursorCol())
    return;  // what the terminal shows is current: programs that poll call this very often
  wmove(stdscr, video.CursorRow(), video.CursorCol());
  wnoutrefresh(stdscr);
  doupdate();
}

bool TerminalBackend::ReadInput(const Video* video, int waitMs) {
  wtimeout(stdscr, waitMs);
  wint_t code = 0;
  const int result = wget_wch(stdscr, &code);
  if (result == ERR) return false;
  if (result == KEY_CODE_YES && code == KEY_RESIZE) {
    CheckSize();
    if (video) Present(*video);
    return true;
  }
  if (tooSmall_) {
    // The screen cannot be seen, so neither can what a key would answer; only Ctrl-C counts, as
    // the way out the message names, also where the program takes it as a key.
    if (!breakCheck_ && result != KEY_CODE_YES && code == 3) raise(SIGINT);
    return true;
  }
  if (auto k = DosKeyFromCurses(result == KEY_CODE_YES, static_cast<uint32_t>(code)))
    pending_.push_back(*k);
  return true;
}

void TerminalBackend::WaitUntilLargeEnough(const Video& video) {
  while (screen_ && tooSmall_) {
    ShowTooSmall();
    ReadInput(&video, -1);
  }
  pending_.clear();
}

int TerminalBackend::PollWait() {
  if (Clock::now() - lastEmptyPoll_ < kSpinGap)
    ++idleStreak_;
  else
    idleStreak_ = 0;
  return idleStreak_ >= kSpinPolls ? kSpinWaitMs : 0;
}

std::optional<KeyEvent> TerminalBackend::TakeKey(const Video& video, int timeoutMs) {
  if (!screen_) return std::nullopt;
  auto takePending = [&]() -> std::optional<KeyEvent> {
    if (pending_.empty()) return std::nullopt;
    KeyEvent k = pending_.front();
    pending_.pop_front();
    idleStreak_ = 0;
    return k;
  };
  if (tooSmall_) WaitUntilLargeEnough(video);
  Present(video);
  if (auto k = takePending()) return k;
  if (timeoutMs == 0) {
    ReadInput(&video, PollWait());
    if (auto k = takePending()) return k;
    lastEmptyPoll_ = Clock::now();
    return std::nullopt;
  }
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int wait = -1;
    if (timeoutMs > 0) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      wait = static_cast<int>(left);
    }
    ReadInput(&video, wait);
    if (tooSmall_) {
      // The wait starts over once the screen can be seen again.
      WaitUntilLargeEnough(video);
      Present(video);
      deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    }
    if (auto k = takePending()) return k;
  }
}

void TerminalBackend::Sleep(const Video& video, int ms) {
  if (!screen_) return;
  if (tooSmall_) WaitUntilLargeEnough(video);
  Present(video);
  // Keys typed meanwhile are kept for later; a resize is drawn at once.
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    ReadInput(&video, static_cast<int>(left));
  }
}

int64_t TerminalBackend::MonotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
      .count();
}

DateTime TerminalBackend::Now() {
  return HostNow();
}

void TerminalBackend::Tone(int hz) {
  // The terminal has only its bell: it rings when a tone starts.
  if (screen_ && hz > 0 && toneHz_ == 0) beep();
  toneHz_ = hz;
}

void TerminalBackend::SetBreakCheck(bool on) {
  breakCheck_ = on;
  if (!screen_) return;
  // raw also gives Ctrl-Z, Ctrl-\ and Ctrl-S to the program as keys, as the PC keyboard does.
  if (on)
    cbreak();
  else
    raw();
}

// Before ncurses writes again (at its end or a suspension): the rendition back to the default,
// and ncurses told that it does not know where the cursor is, so that it moves it absolutely.
void TerminalBackend::HandBackToCurses() {
  if (!ownDrawing_) return;
  Emit(Capability("sgr0"));
  drawnAttr_ = drawnRow_ = drawnCol_ = -1;
  mvcur(-1, -1, LINES - 1, 0);
}

void TerminalBackend::Suspend() {
  if (!screen_) return;
  HandBackToCurses();
  endwin();
  std::fflush(out_);
  restore::SetActive(false);
  restore::SetChildHasTerminal(true);
}

void TerminalBackend::Resume() {
  if (!screen_) return;
  restore::SetChildHasTerminal(false);
  restore::SetActive(true);
  // The child program drew over everything: draw it all again.
  clearok(curscr, TRUE);
  cursorShown_ = -1;
  if (ownDrawing_ && !tooSmall_) {
    redrawAll_ = true;
    uint8_t cells[Video::kBytes];
    std::memcpy(cells, shown_, sizeof cells);
    DrawChanges(cells, cursorRow_, cursorCol_, cursorHidden_);
    return;
  }
  wrefresh(stdscr);
}

std::string TerminalBackend::AttributeSequence(uint8_t attr) const {
  const CellLook look = LookOfAttribute(attr, depth_, pairsExplicit_);
  std::string s = Capability("sgr0");
  if (look.bold) s += Capability("bold");
  if (look.blink) s += Capability("blink");
  if (look.reverse) s += Capability("rev");
  if (look.underline) s += Capability("smul");
  if (depth_ != ColourDepth::kNone && look.pair != 0) {
    short fg = 0, bg = 0;
    pair_content(look.pair, &fg, &bg);
    std::string setaf = Capability("setaf"), setab = Capability("setab");
    if (!setaf.empty()) s += WithoutPadding(tiparm(setaf.c_str(), fg));
    if (!setab.empty()) s += WithoutPadding(tiparm(setab.c_str(), bg));
  }
  return s;
}

void TerminalBackend::WriteScreenAsText(const Video& video) {
  std::string out;
  // Without a separate screen for full-screen programs the last screen is still up; draw it once
  // more from the top so that the prompt comes right below it.
  if (Capability("rmcup").empty()) out += Capability("clear");
  std::string sequences[256];
  for (int r = 0; r < kRows; ++r) {
    int current = -1;
    for (int c = 0; c < kColumns; ++c) {
      const uint8_t ch = video.CharAt(r, c), attr = video.AttrAt(r, c);
      if (attr != current) {
        if (sequences[attr].empty()) sequences[attr] = AttributeSequence(attr);
        out += sequences[attr];
        current = attr;
      }
      const bool hide = LookOfAttribute(attr, depth_, pairsExplicit_).hideGlyph;
      if (hide)
        out += ' ';
      else if (utf8_)
        AppendUtf8(out, Cp437Glyph(ch));
      else
        out += AsciiStandIn(ch);
    }
    out += Capability("sgr0");
    out += "\r\n";
  }
  std::fwrite(out.data(), 1, out.size(), out_);
}

void TerminalBackend::Close(const Video* lastScreen) {
  if (!screen_) return;
  if (lastScreen && !tooSmall_) Present(*lastScreen);
  HandBackToCurses();
  endwin();
  if (lastScreen && !tooSmall_) WriteScreenAsText(*lastScreen);
  std::fflush(out_);
  restore::SetActive(false);
  restore::RestoreModes();
  delscreen(screen_);
  screen_ = nullptr;
  restore::Release();
}

}  // namespace platform
