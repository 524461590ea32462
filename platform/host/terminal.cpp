#include "platform/host/terminal.h"

#define NCURSES_WIDECHAR 1
#include <langinfo.h>
#include <ncursesw/curses.h>
#include <signal.h>

#include <clocale>
#include <cwchar>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

#include "platform/bios/cp437.h"
#include "platform/host/host_main.h"
#include "platform/host/terminal_glyphs.h"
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

// A capability with one number.
std::string Parameterised(const std::string& capability, int n) {
  return capability.empty() ? std::string() : WithoutPadding(tiparm(capability.c_str(), n));
}

// A move of n steps: the one-step move repeated or the counted move, whichever is shorter; empty
// when the terminal has neither.
std::string Steps(const std::string& one, const std::string& counted, int n) {
  std::string best = Parameterised(counted, n);
  if (!one.empty() && (best.empty() || one.size() * static_cast<size_t>(n) < best.size())) {
    best.clear();
    for (int k = 0; k < n; ++k) best += one;
  }
  return best;
}

// The terminal's line-drawing characters, in the order of LineGlyph; nullptr for kNone.
const cchar_t* FallbackLine(uint8_t code) {
  const cchar_t* const lines[] = {
      nullptr,
      WACS_VLINE,
      WACS_HLINE,
      WACS_RTEE,
      WACS_LTEE,
      WACS_BTEE,
      WACS_TTEE,
      WACS_PLUS,
      WACS_URCORNER,
      WACS_LRCORNER,
      WACS_ULCORNER,
      WACS_LLCORNER,
      WACS_CKBOARD,
      WACS_BLOCK,
      WACS_DIAMOND,
      WACS_BULLET,
      WACS_UARROW,
      WACS_DARROW,
      WACS_RARROW,
      WACS_LARROW,
      WACS_DEGREE,
      WACS_PLMINUS,
      WACS_GEQUAL,
      WACS_LEQUAL,
      WACS_PI,
      WACS_STERLING,
  };
  static_assert(std::size(lines) == static_cast<size_t>(LineGlyph::kSterling) + 1);
  return lines[static_cast<int>(LineGlyphOf(code))];
}

}  // namespace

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
  ReadStrings();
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

void TerminalBackend::ReadStrings() {
  Strings& s = strings_;
  for (auto [field, name] : {std::pair{&s.cup, "cup"}, {&s.home, "home"}, {&s.cr, "cr"},
                             {&s.hpa, "hpa"}, {&s.vpa, "vpa"}, {&s.cuf, "cuf"}, {&s.cuf1, "cuf1"},
                             {&s.cub, "cub"}, {&s.cub1, "cub1"}, {&s.cuu, "cuu"},
                             {&s.cuu1, "cuu1"}, {&s.cud, "cud"}, {&s.cud1, "cud1"},
                             {&s.ech, "ech"}, {&s.op, "op"}, {&s.setaf, "setaf"},
                             {&s.setab, "setab"}, {&s.civis, "civis"}, {&s.cnorm, "cnorm"}})
    *field = Capability(name);
  // Erasing takes the background colour only where the terminal erases so.
  s.erases = !s.ech.empty() && tigetflag("bce") > 0;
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
  if (drawnAttr_ < 0) return AttributeSequence(attr);
  const CellLook was = LookOfAttribute(static_cast<uint8_t>(drawnAttr_), depth_, pairsExplicit_);
  if (was.bold != look.bold || was.blink != look.blink || was.reverse != look.reverse ||
      was.underline != look.underline)
    return AttributeSequence(attr);
  if (was.pair == look.pair) return {};
  if (look.pair == 0 && !strings_.op.empty()) return strings_.op;
  if (look.pair == 0 || strings_.setaf.empty() || strings_.setab.empty())
    return AttributeSequence(attr);
  short fg = 0, bg = 0, wasFg = -1, wasBg = -1;
  pair_content(look.pair, &fg, &bg);
  // The terminal's default colours (pair 0) are not known as numbers: both are set.
  if (was.pair != 0) pair_content(was.pair, &wasFg, &wasBg);
  return JoinRenditions(fg != wasFg ? Parameterised(strings_.setaf, fg) : "",
                        bg != wasBg ? Parameterised(strings_.setab, bg) : "");
}

void TerminalBackend::Emit(const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), out_);
  std::fflush(out_);
}

std::vector<TerminalBackend::RowMove> TerminalBackend::RowMoves(int row) const {
  if (row == drawnRow_) return {{"", true}};
  std::vector<RowMove> moves;
  const std::string step = row > drawnRow_
                               ? Steps(strings_.cud1, strings_.cud, row - drawnRow_)
                               : Steps(strings_.cuu1, strings_.cuu, drawnRow_ - row);
  // A line feed may reach the terminal as a carriage return as well (the driver's ONLCR).
  if (!step.empty()) moves.push_back({step, step.find('\n') == std::string::npos});
  if (!strings_.vpa.empty()) moves.push_back({Parameterised(strings_.vpa, row), true});
  return moves;
}

std::vector<std::string> TerminalBackend::ColumnMoves(int col, int from) const {
  std::vector<std::string> moves;
  auto add = [&moves](std::string move) {
    if (!move.empty()) moves.push_back(std::move(move));
  };
  if (col == from) moves.emplace_back();
  if (col == 0) add(strings_.cr);
  if (!strings_.hpa.empty()) add(Parameterised(strings_.hpa, col));
  if (from >= 0 && col > from) add(Steps(strings_.cuf1, strings_.cuf, col - from));
  if (from >= 0 && col < from) add(Steps(strings_.cub1, strings_.cub, from - col));
  if (from < 0 && col > 0 && !strings_.cr.empty())
    add(strings_.cr + Steps(strings_.cuf1, strings_.cuf, col));
  return moves;
}

std::string TerminalBackend::CursorMove(int row, int col) const {
  std::string best = WithoutPadding(tiparm(strings_.cup.c_str(), row, col));
  auto consider = [&best](const std::string& move) {
    if (move.size() < best.size()) best = move;
  };
  if (row == 0 && col == 0 && !strings_.home.empty()) consider(strings_.home);
  if (drawnRow_ < 0 || drawnCol_ < 0) return best;
  for (const RowMove& vertical : RowMoves(row))
    for (const std::string& across : ColumnMoves(col, vertical.keepsColumn ? drawnCol_ : -1))
      consider(vertical.move + across);
  return best;
}

void TerminalBackend::MoveTo(std::string& out, int row, int col) {
  if (row == drawnRow_ && col == drawnCol_) return;
  out += CursorMove(row, col);
  drawnRow_ = row;
  drawnCol_ = col;
}

bool TerminalBackend::Changed(const uint8_t* memory, int i) const {
  return redrawAll_ || memory[i] != shown_[i] || memory[i + 1] != shown_[i + 1];
}

bool TerminalBackend::Pending(const uint8_t* memory, int i) const {
  return Changed(memory, i) && !drawnNow_[static_cast<size_t>(i / 2)];
}

int TerminalBackend::ErasableRun(const uint8_t* memory, int i) const {
  const uint8_t attr = memory[i + 1];
  const CellLook look = LookOfAttribute(attr, depth_, pairsExplicit_);
  // Erased cells would not take reverse or underline.
  if (!strings_.erases || look.reverse || look.underline) return 0;
  const int end = i - i / 2 % kColumns * 2 + 2 * kColumns;  // the row's end
  int run = 0;
  for (int at = i; at < end && Pending(memory, at) && memory[at + 1] == attr; at += 2, ++run) {
    if (memory[at] != ' ' && memory[at] != 0 && !look.hideGlyph) break;
  }
  return run;
}

void TerminalBackend::Record(int i, uint8_t ch, uint8_t attr) {
  shown_[i] = ch;
  shown_[i + 1] = attr;
  // ncurses' own pictures of the screen follow: after a stop it repaints the whole screen from
  // the one it meant to show (newscr), and curscr keeps its next update from sending the cell.
  DrawCell(newscr, i / 2 / kColumns, i / 2 % kColumns, ch, attr);
  DrawCell(curscr, i / 2 / kColumns, i / 2 % kColumns, ch, attr);
}

void TerminalBackend::WriteGlyph(std::string& out, int row, int col, uint8_t ch, uint8_t attr) {
  const bool hide = LookOfAttribute(attr, depth_, pairsExplicit_).hideGlyph;
  const char32_t glyph = hide || ch == 0 ? U' ' : Cp437Glyph(ch);
  AppendUtf8(out, glyph);
  // After the last column, or a glyph the terminal may draw wider, the cursor is not known.
  const bool known = wcwidth(static_cast<wchar_t>(glyph)) == 1 && col + 1 < COLS;
  drawnRow_ = known ? row : -1;
  drawnCol_ = known ? col + 1 : -1;
}

int TerminalBackend::DrawFrom(std::string& out, const uint8_t* memory, int i) {
  const int row = i / 2 / kColumns, col = i / 2 % kColumns;
  const uint8_t attr = memory[i + 1];
  const int run = ErasableRun(memory, i);
  MoveTo(out, row, col);
  if (attr != drawnAttr_) {
    out += RenditionFor(attr);
    drawnAttr_ = attr;
  }
  // A run of blanks is erased rather than written where that is shorter.
  const std::string erase = run >= 4 ? Parameterised(strings_.ech, run) : "";
  if (!erase.empty() && static_cast<int>(erase.size()) < run) {
    out += erase;  // the cursor stays where it is
    for (int k = 0; k < run; ++k) drawnNow_.set(static_cast<size_t>(i / 2 + k));
    return run;
  }
  WriteGlyph(out, row, col, memory[i], attr);
  drawnNow_.set(static_cast<size_t>(i / 2));
  return 1;
}

void TerminalBackend::DrawPass(std::string& out, const uint8_t* memory, int onlyAttr) {
  for (int i = 0; i < Video::kBytes; i += 2) {
    if (Pending(memory, i) && (onlyAttr < 0 || memory[i + 1] == onlyAttr))
      i += 2 * (DrawFrom(out, memory, i) - 1);
  }
}

bool TerminalBackend::CursorMoves(bool hidden) const {
  return !hidden || strings_.civis.empty();
}

std::string TerminalBackend::Drawing(const uint8_t* memory, bool penFirst, int cursorRow,
                                     int cursorCol, bool cursorHidden) {
  drawnNow_.reset();
  std::string out;
  if (penFirst) DrawPass(out, memory, drawnAttr_);
  DrawPass(out, memory, -1);
  if (CursorMoves(cursorHidden)) MoveTo(out, cursorRow, cursorCol);
  return out;
}

void TerminalBackend::PlaceCursor(std::string& out, int row, int col, bool hidden) {
  const int show = hidden ? 0 : 1;
  if (show != cursorShown_) {
    out += show ? strings_.cnorm : strings_.civis;
    cursorShown_ = show;
  }
  if (CursorMoves(hidden)) MoveTo(out, row, col);
  cursorRow_ = row;
  cursorCol_ = col;
  cursorHidden_ = hidden;
}

void TerminalBackend::DrawChanges(const uint8_t* memory, int cursorRow, int cursorCol,
                                  bool cursorHidden) {
  if (redrawAll_) {
    // ncurses clears the screen (it was told to) and leaves the rendition as the default.
    wnoutrefresh(stdscr);
    doupdate();
    drawnAttr_ = drawnRow_ = drawnCol_ = -1;
  }
  if (restore::TakeContinued()) drawnAttr_ = drawnRow_ = drawnCol_ = -1;
  // The cells in screen order, or those in the colours the terminal has first (a light bar moved
  // down has the new bar's colours left from the last update): whichever is shorter.
  const Pen start = CurrentPen();
  std::string out = Drawing(memory, false, cursorRow, cursorCol, cursorHidden);
  Pen end = CurrentPen();
  if (start.attr >= 0) {
    SetPen(start);
    std::string penFirst = Drawing(memory, true, cursorRow, cursorCol, cursorHidden);
    if (penFirst.size() < out.size()) {
      out = std::move(penFirst);
      end = CurrentPen();
    }
  }
  SetPen(end);
  for (int i = 0; i < Video::kBytes; i += 2) {
    if (Changed(memory, i)) Record(i, memory[i], memory[i + 1]);
  }
  redrawAll_ = false;
  PlaceCursor(out, cursorRow, cursorCol, cursorHidden);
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

// Whether a cell shows nothing in this terminal: a blank glyph on the terminal's own background,
// neither reversed nor underlined.
bool TerminalBackend::LooksEmpty(uint8_t ch, uint8_t attr) const {
  const CellLook look = LookOfAttribute(attr, depth_, pairsExplicit_);
  const bool blank = ch == ' ' || ch == 0 || ch == 0xFF || look.hideGlyph;
  return blank && !look.reverse && !look.underline &&
         (depth_ == ColourDepth::kNone || (attr & 0x70) == 0);
}

// The rows the last screen is written with: down to its last row that shows something or the
// cursor's row, whichever is lower. As on DOS the next prompt then comes below what the program
// left, and on a terminal of 25 rows the blank rows under it do not push its top out of sight.
int TerminalBackend::RowsToWrite(const Video& video) const {
  for (int r = kRows - 1; r > video.CursorRow(); --r)
    for (int c = 0; c < kColumns; ++c)
      if (!LooksEmpty(video.CharAt(r, c), video.AttrAt(r, c))) return r + 1;
  return video.CursorRow() + 1;
}

void TerminalBackend::WriteScreenAsText(const Video& video) {
  std::string out;
  // Without a separate screen for full-screen programs the last screen is still up; draw it once
  // more from the top so that the prompt comes right below it.
  if (Capability("rmcup").empty()) out += Capability("clear");
  std::string sequences[256];
  const int rows = RowsToWrite(video);
  for (int r = 0; r < rows; ++r) {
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
