#include "platform/host/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/bios/cp437.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// A terminal of 80 x 25 that carries out what the backend sends an xterm: cursor moves, erases,
// colours and UTF-8 text, each cell a glyph and its ANSI colours (-1: the terminal's own). What
// it does not know is collected in unknown, so that a sequence it was never taught is seen.
class ScreenModel {
 public:
  struct Cell {
    char32_t glyph = U' ';
    int fg = -1, bg = -1;
  };
  static constexpr int kWidth = 80, kHeight = 25;

  void Feed(const std::string& bytes) {
    for (unsigned char c : bytes) Take(c);
  }
  const Cell& At(int row, int col) const { return cells_[row][col]; }
  int Row() const { return row_; }
  int Col() const { return col_; }
  std::set<std::string> unknown;

 private:
  void Take(unsigned char c) {
    if (!sequence_.empty()) return TakeInSequence(c);
    if (utf8Left_ > 0) {
      glyph_ = glyph_ << 6 | (c & 0x3F);
      if (--utf8Left_ == 0) Print(glyph_);
      return;
    }
    if (c == 0x1B)
      sequence_ = "\x1b";
    else if (c == '\r')
      Move(row_, 0);
    else if (c == '\n')
      Move(row_ + 1, col_);
    else if (c == '\b')
      Move(row_, col_ - 1);
    else if (c == 0x07)
      return;
    else if (c < 0x20)
      unknown.insert("control " + std::to_string(c));
    else if (c >= 0xF0)
      glyph_ = c & 0x07, utf8Left_ = 3;
    else if (c >= 0xE0)
      glyph_ = c & 0x0F, utf8Left_ = 2;
    else if (c >= 0xC0)
      glyph_ = c & 0x1F, utf8Left_ = 1;
    else
      Print(c);
  }

  void TakeInSequence(unsigned char c) {
    sequence_ += static_cast<char>(c);
    const std::string& s = sequence_;
    if (s.size() == 2 && (c == '=' || c == '>' || c == '7' || c == '8')) return sequence_.clear();
    if (s[1] == '(' || s[1] == ')') {  // a character set chosen: one more byte
      if (s.size() == 3) sequence_.clear();
      return;
    }
    if (s[1] == ']') {  // a title or the test's marks, up to BEL
      if (c == 0x07) sequence_.clear();
      return;
    }
    if (s[1] != '[') return unknown.insert(s), sequence_.clear();
    if (s.size() < 3 || c < 0x40 || c > 0x7E) return;
    Csi(s.substr(2, s.size() - 3), static_cast<char>(c));
    sequence_.clear();
  }

  void Csi(const std::string& params, char final) {
    if (!params.empty() && (params[0] == '?' || params[0] == '>')) return;  // modes
    std::vector<int> n;
    std::stringstream in(params);
    for (std::string piece; std::getline(in, piece, ';');)
      n.push_back(piece.empty() ? 0 : std::stoi(piece));
    auto arg = [&n](size_t k, int fallback) { return k < n.size() && n[k] > 0 ? n[k] : fallback; };
    switch (final) {
      case 'H':
        return Move(arg(0, 1) - 1, arg(1, 1) - 1);
      case 'G':
        return Move(row_, arg(0, 1) - 1);
      case 'd':
        return Move(arg(0, 1) - 1, col_);
      case 'A':
        return Move(row_ - arg(0, 1), col_);
      case 'B':
        return Move(row_ + arg(0, 1), col_);
      case 'C':
        return Move(row_, col_ + arg(0, 1));
      case 'D':
        return Move(row_, col_ - arg(0, 1));
      case 'X':
        return Erase(row_, col_, arg(0, 1));
      case 'K':
        return Erase(row_, col_, kWidth - col_);
      case 'J':
        for (int r = n.empty() || n[0] == 0 ? row_ : 0; r < kHeight; ++r)
          Erase(r, r == row_ && (n.empty() || n[0] == 0) ? col_ : 0, kWidth);
        return;
      case 'm':
        return Rendition(n);
      case 'r':
      case 't':
      case 'l':
      case 'h':
        return;
      default:
        unknown.insert("CSI " + params + final);
    }
  }

  void Rendition(std::vector<int> n) {
    if (n.empty()) n.push_back(0);
    for (size_t k = 0; k < n.size(); ++k) {
      const int p = n[k];
      if (p == 0)
        fg_ = bg_ = -1;
      else if (p >= 30 && p <= 37)
        fg_ = p - 30;
      else if (p >= 90 && p <= 97)
        fg_ = p - 90 + 8;
      else if (p >= 40 && p <= 47)
        bg_ = p - 40;
      else if (p >= 100 && p <= 107)
        bg_ = p - 100 + 8;
      else if (p == 39)
        fg_ = -1;
      else if (p == 49)
        bg_ = -1;
      else if ((p == 38 || p == 48) && k + 2 < n.size() && n[k + 1] == 5)
        (p == 38 ? fg_ : bg_) = n[k + 2], k += 2;
      else if (p != 1 && p != 5 && p != 22 && p != 25)
        unknown.insert("SGR " + std::to_string(p));
    }
  }

  void Move(int row, int col) {
    row_ = std::clamp(row, 0, kHeight - 1);
    col_ = std::clamp(col, 0, kWidth - 1);
    wrapPending_ = false;
  }
  void Erase(int row, int from, int count) {
    for (int c = from; c < std::min(kWidth, from + count); ++c) cells_[row][c] = {U' ', fg_, bg_};
  }
  void Print(char32_t glyph) {
    if (wrapPending_) Move(row_ + 1, 0);  // never asked for here: the cells would be off
    cells_[row_][col_] = {glyph, fg_, bg_};
    if (col_ + 1 < kWidth)
      ++col_;
    else
      wrapPending_ = true;
  }

  Cell cells_[kHeight][kWidth];
  int row_ = 0, col_ = 0, fg_ = -1, bg_ = -1;
  bool wrapPending_ = false;
  std::string sequence_;
  char32_t glyph_ = 0;
  int utf8Left_ = 0;
};

// The backend over a real pseudo-terminal; what it writes is collected by a thread.
class TerminalOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("LINES");
    unsetenv("COLUMNS");
    unsetenv("NO_COLOR");
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    SetSize(80, 25);
    reader_ = std::thread([this] {
      char buf[4096];
      while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) break;
        std::lock_guard lock(mutex_);
        output_.append(buf, static_cast<size_t>(n));
      }
    });
  }

  void TearDown() override {
    backend_.Close(nullptr);
    if (in_) std::fclose(in_);
    if (out_) std::fclose(out_);
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    close(master_);
  }

  void SetSize(int cols, int rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &ws);
  }

  bool Open(const char* type) {
    in_ = fdopen(dup(slave_), "r");
    out_ = fdopen(dup(slave_), "w");
    close(slave_);
    std::string error;
    bool ok = backend_.Open(&error, in_, out_, type);
    EXPECT_TRUE(ok) << error;
    return ok;
  }

  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Waits until the output holds text (the screen was drawn); generous, for busy machines.
  bool OutputHas(const std::string& text) {
    for (int i = 0; i < 500; ++i) {
      {
        std::lock_guard lock(mutex_);
        if (output_.find(text) != std::string::npos) return true;
      }
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  int master_ = -1, slave_ = -1;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string output_;
  TerminalBackend backend_;
  Video video_;
};

TEST_F(TerminalOnPty, KeysTheTerminalSendsArriveAsDosCodes) {
  ASSERT_TRUE(Open("xterm-256color"));
  struct Case {
    const char* capability;  // the terminal's own sequence for the key, or null for bytes
    const char* bytes;
    KeyEvent key;
  } cases[] = {
      {"kcuu1", nullptr, key::Extended(72)},  {"kcud1", nullptr, key::Extended(80)},
      {"kcub1", nullptr, key::Extended(75)},  {"kcuf1", nullptr, key::Extended(77)},
      {"kpp", nullptr, key::Extended(73)},    {"knp", nullptr, key::Extended(81)},
      {"khome", nullptr, key::Extended(71)},  {"kend", nullptr, key::Extended(79)},
      {"kich1", nullptr, key::Extended(82)},  {"kdch1", nullptr, key::Extended(83)},
      {"kf1", nullptr, key::Extended(59)},    {"kf4", nullptr, key::Extended(62)},
      {"kf8", nullptr, key::Extended(66)},    {"kf10", nullptr, key::Extended(68)},
      {nullptr, "\r", key::Char(13)},         {nullptr, "\x7f", key::Char(8)},
      {nullptr, "\t", key::Char(9)},          {nullptr, "Z", key::Char('Z')},
      {nullptr, "\xc3\xa9", key::Char(0x82)},
  };
  for (const auto& c : cases) {
    std::string bytes = c.bytes ? c.bytes : "";
    if (c.capability) {
      char* s = tigetstr(c.capability);
      ASSERT_TRUE(s != nullptr && s != reinterpret_cast<char*>(-1)) << c.capability;
      bytes = s;
    }
    Type(bytes);
    EXPECT_EQ(backend_.TakeKey(video_, 2000), c.key) << (c.capability ? c.capability : c.bytes);
  }
}

TEST_F(TerminalOnPty, EscAloneArrivesWithoutALongDelay) {
  ASSERT_TRUE(Open("xterm-256color"));
  Type("\x1b");
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(backend_.TakeKey(video_, 3000), key::Char(27));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 300ms);
}

TEST_F(TerminalOnPty, TimedWaitEndsWithoutAKeyAndKeysTypedInAPauseWait) {
  ASSERT_TRUE(Open("xterm-256color"));
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(backend_.TakeKey(video_, 150), std::nullopt);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
  EXPECT_EQ(backend_.TakeKey(video_, 0), std::nullopt);
  Type("q");
  backend_.Sleep(video_, 100);
  EXPECT_EQ(backend_.TakeKey(video_, 0), key::Char('q'));
}

TEST_F(TerminalOnPty, DrawsGlyphsAndColours) {
  ASSERT_TRUE(Open("xterm-256color"));
  EXPECT_EQ(backend_.Depth(), ColourDepth::kSixteen);
  EXPECT_EQ(backend_.NaturalVideoMode(), Video::kModeColour);
  video_.PutCell(0, 0, 0x01, 0x1E);  // a smiley, yellow on blue
  video_.PutCell(0, 1, 0xC9, 0x1E);
  backend_.Present(video_);
  EXPECT_TRUE(OutputHas("\u263A\u2554"));
  // Yellow (PC 14) is ANSI bright yellow, 11; blue (PC 1) is ANSI 4.
  EXPECT_TRUE(OutputHas("\x1b[93m") || OutputHas("\x1b[38;5;11m"));
  EXPECT_TRUE(OutputHas("\x1b[44m") || OutputHas("\x1b[48;5;4m"));
}

// The colours stay set between updates: a cell changed in the colours last drawn costs its
// moves and its character, no reset and no colours. They are set back to the terminal's own when
// the program suspends or stops, and a resumed program draws its whole screen again.
TEST_F(TerminalOnPty, TheRenditionStaysBetweenUpdatesAndIsResetOnTheWayOut) {
  ASSERT_TRUE(Open("xterm-256color"));
  const std::string sgr0 = "\x1b(B\x1b[m";
  auto since = [this](size_t from) {
    std::this_thread::sleep_for(100ms);
    std::lock_guard lock(mutex_);
    return output_.substr(std::min(from, output_.size()));
  };
  auto size = [this] {
    std::lock_guard lock(mutex_);
    return output_.size();
  };
  for (int c = 0; c < 10; ++c) video_.PutCell(5, c, 'a', 0x1E);
  backend_.Present(video_);
  ASSERT_TRUE(OutputHas("aaaaaaaaaa"));
  for (int c = 0; c < 10; ++c) video_.PutCell(6, c, 'a', 0x1E);  // drawn again after Resume
  video_.PutCell(5, 2, 'P', 0x1E);  // drawn in 0x1E after the screen's last cell in 0x07
  backend_.Present(video_);
  ASSERT_TRUE(OutputHas("P"));
  size_t mark = size();
  video_.PutCell(5, 3, 'Q', 0x1E);
  backend_.Present(video_);
  ASSERT_TRUE(OutputHas("Q"));
  std::string update = since(mark);
  EXPECT_EQ(update.find(sgr0), std::string::npos) << "no reset after an update";
  EXPECT_EQ(update.find("[93m"), std::string::npos) << "the colours are still set";
  EXPECT_LE(update.size(), 17u) << update;
  mark = size();
  video_.PutCell(5, 4, 'R', 0x07);  // other colours: set, still not reset after
  backend_.Present(video_);
  ASSERT_TRUE(OutputHas("R"));
  update = since(mark);
  EXPECT_EQ(update.find(sgr0), update.rfind(sgr0)) << "at most the one reset before the colours";
  EXPECT_NE(update.find('R'), std::string::npos);
  EXPECT_LT(update.rfind(sgr0) == std::string::npos ? 0 : update.rfind(sgr0), update.find('R'));

  mark = size();
  backend_.Suspend();
  EXPECT_NE(since(mark).find(sgr0), std::string::npos) << "the terminal's own colours for a child";
  mark = size();
  backend_.Resume();
  const std::string redrawn = since(mark);
  EXPECT_NE(redrawn.find("aaaaaaaaaa"), std::string::npos) << "the screen drawn again";
  mark = size();
  backend_.Close(nullptr);
  EXPECT_NE(since(mark).find(sgr0), std::string::npos) << "the terminal's own colours at the end";
}

// The last screen is written for the shell down to its last row that shows something or the
// cursor's row, whichever is lower: the blank rows under it would push its top rows out of a
// terminal of 25 rows once the next prompt comes.
TEST_F(TerminalOnPty, TheLastScreenIsWrittenDownToWhatItShowsOrTheCursor) {
  struct Case {
    const char* what;
    int lastTextRow, cursorRow;
    int blueRow;  // a row of blanks on blue (-1: none)
    int underlinedRow;  // a row of blanks in an underlined colour when monochrome (-1: none)
    bool mono;
    int rows;
  };
  const Case cases[] = {
      {"text above the cursor", 7, 7, -1, -1, false, 8},
      {"the cursor below the text", 2, 12, -1, -1, false, 13},
      {"text on the last row", 24, 0, -1, -1, false, 25},
      {"blanks on blue show", 3, 3, 20, -1, false, 21},
      {"blanks underlined in monochrome show", 3, 3, -1, 18, true, 19},
      {"blanks underlined in colour do not", 3, 3, -1, 18, false, 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Video video;
    for (int c = 0; c < 6; ++c) video.PutCell(0, c, "TOPROW"[c], 0x07);
    video.PutCell(k.lastTextRow, 10, 'x', 0x07);
    for (int c = 0; c < Video::kColumns; ++c) {
      if (k.blueRow >= 0) video.PutCell(k.blueRow, c, ' ', 0x17);
      if (k.underlinedRow >= 0) video.PutCell(k.underlinedRow, c, ' ', 0x02);
    }
    video.SetCursor(k.cursorRow, 0);
    if (k.mono)
      setenv("NO_COLOR", "1", 1);
    else
      unsetenv("NO_COLOR");
    std::FILE* in = fdopen(dup(slave_), "r");
    std::FILE* out = fdopen(dup(slave_), "w");
    TerminalBackend backend;
    std::string error;
    ASSERT_TRUE(backend.Open(&error, in, out, "xterm-256color")) << error;
    backend.Present(video);
    backend.Close(&video);
    std::fclose(in);
    std::fclose(out);
    ASSERT_TRUE(OutputHas("TOPROW"));
    std::this_thread::sleep_for(100ms);
    std::string written;
    {
      std::lock_guard lock(mutex_);
      written = output_.substr(output_.rfind("TOPROW"));
      output_.clear();
    }
    size_t lines = 0;
    for (size_t at = written.find("\r\n"); at != std::string::npos;
         at = written.find("\r\n", at + 2))
      ++lines;
    EXPECT_EQ(lines, static_cast<size_t>(k.rows));
  }
  unsetenv("NO_COLOR");
}

// Whatever changes, the terminal ends up showing the program's screen: every cell's glyph and
// colours, and the cursor, after updates of the kinds programs make (a light bar moved, a few
// cells, runs of blanks, text, the cursor alone, a whole new screen), read back by a model of the
// terminal from the bytes the backend sent.
TEST_F(TerminalOnPty, UpdatesLeaveTheTerminalShowingTheScreen) {
  ASSERT_TRUE(Open("xterm-256color"));
  std::mt19937 random(2126);
  auto any = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  auto anyByte = [&any] { return static_cast<uint8_t>(any(256)); };
  auto fill = [this](int row, int col, int length, auto&& glyphOf, uint8_t attr) {
    for (int c = col; c < std::min(Video::kColumns, col + length); ++c)
      video_.PutCell(row, c, glyphOf(c), attr);
  };
  ScreenModel terminal;
  size_t fed = 0;
  uint8_t plain = 0x1F, bar = 0x71;  // a menu's colours, kept for a few moves
  for (int round = 0; round < 120; ++round) {
    const int row = any(25), col = any(80), length = 1 + any(60);
    switch (round == 0 ? 5 : any(6)) {
      case 0: {  // a bar moved from one row to another, its text unchanged
        const int to = any(25);
        if (any(3) == 0) plain = anyByte(), bar = anyByte();
        fill(
            row, col, length / 2, [&](int c) { return video_.CharAt(row, c); }, plain);
        fill(
            to, col, length / 2, [&](int c) { return video_.CharAt(to, c); }, bar);
        break;
      }
      case 1:
        for (int k = 0; k < 1 + any(6); ++k) video_.PutCell(any(25), any(80), anyByte(), anyByte());
        break;
      case 2:  // blanks (space or code 0), as a cleared line or window leaves them
        fill(
            row, col, length, [&](int) { return static_cast<uint8_t>(any(2) ? ' ' : 0); },
            anyByte());
        break;
      case 3:
        fill(
            row, col, length, [&](int c) { return static_cast<uint8_t>('a' + c % 26); }, anyByte());
        break;
      case 4:
        video_.SetCursorShape(any(3) == 0 ? 0x20 : 6, 7);
        break;
      default:
        for (int r = 0; r < Video::kRows; ++r)
          fill(
              r, 0, 80, [&](int) { return anyByte(); }, anyByte());
    }
    if (any(2) == 0) video_.SetCursor(any(25), any(80));
    backend_.Present(video_);
    const std::string mark = "\x1b]mark " + std::to_string(round) + "\x07";
    ASSERT_EQ(write(fileno(out_), mark.data(), mark.size()), static_cast<ssize_t>(mark.size()));
    ASSERT_TRUE(OutputHas(mark)) << round;
    {
      std::lock_guard lock(mutex_);
      terminal.Feed(output_.substr(fed));
      fed = output_.size();
    }
    std::string differences;
    for (int r = 0; r < Video::kRows; ++r) {
      for (int c = 0; c < Video::kColumns; ++c) {
        const uint8_t ch = video_.CharAt(r, c), attr = video_.AttrAt(r, c);
        const char32_t glyph = ch == 0 ? U' ' : Cp437Glyph(ch);
        const int fg = PcToAnsiColour(attr & 15), bg = PcToAnsiColour(attr >> 4 & 7);
        const ScreenModel::Cell& seen = terminal.At(r, c);
        if (seen.glyph != glyph || seen.bg != bg || (glyph != U' ' && seen.fg != fg))
          differences += " (" + std::to_string(r) + "," + std::to_string(c) + ": U+" +
                         std::to_string(seen.glyph) + " " + std::to_string(seen.fg) + "/" +
                         std::to_string(seen.bg) + " for U+" + std::to_string(glyph) + " " +
                         std::to_string(fg) + "/" + std::to_string(bg) + ")";
      }
    }
    ASSERT_EQ(differences, "") << "after round " << round;
    if (!video_.CursorHidden()) {
      ASSERT_EQ(terminal.Row(), video_.CursorRow()) << round;
      ASSERT_EQ(terminal.Col(), video_.CursorCol()) << round;
    }
  }
  EXPECT_TRUE(terminal.unknown.empty()) << ::testing::PrintToString(terminal.unknown);
}

// A light bar moved down leaves the new bar's colours set; the next move draws the cells in those
// colours first, so that it sets colours once. A hidden cursor is not moved at all, and is where
// the program put it when it is shown again.
TEST_F(TerminalOnPty, ABarMoveSetsColoursOnceAndAHiddenCursorStaysPut) {
  ASSERT_TRUE(Open("xterm-256color"));
  auto drawn = [this](size_t* from) {
    const std::string mark = "\x1b]mark " + std::to_string(*from) + "\x07";
    EXPECT_EQ(write(fileno(out_), mark.data(), mark.size()), static_cast<ssize_t>(mark.size()));
    EXPECT_TRUE(OutputHas(mark));
    std::lock_guard lock(mutex_);
    std::string update = output_.substr(*from, output_.find(mark, *from) - *from);
    *from = output_.size();
    return update;
  };
  auto item = [this](int row, uint8_t attr) {
    const std::string text = "  Item " + std::to_string(row) + std::string(12, ' ');
    for (int c = 0; c < 20; ++c) video_.PutCell(row, 30 + c, static_cast<uint8_t>(text[c]), attr);
  };
  video_.SetCursorShape(0x20, 7);  // hidden, as menus have it
  for (int row = 5; row < 10; ++row) item(row, row == 5 ? 0x71 : 0x1F);
  size_t from = 0;
  backend_.Present(video_);
  drawn(&from);
  const std::regex colours("\x1b\\[[0-9;]*m");
  for (int row = 5; row < 9; ++row) {
    item(row, 0x1F);
    item(row + 1, 0x71);
    video_.SetCursor(row, 30);  // where the bar is: a hidden cursor costs nothing
    backend_.Present(video_);
    const std::string update = drawn(&from);
    const auto sets = std::distance(std::sregex_iterator(update.begin(), update.end(), colours),
                                    std::sregex_iterator());
    // The first move starts from the colours of the screen's last cell.
    EXPECT_EQ(sets, row == 5 ? 2 : 1) << "move to row " << row + 1 << ": " << update;
  }
  video_.SetCursor(20, 7);
  backend_.Present(video_);
  EXPECT_EQ(drawn(&from), "") << "the hidden cursor moved";
  video_.SetCursorShape(6, 7);
  backend_.Present(video_);
  drawn(&from);
  ScreenModel terminal;
  {
    std::lock_guard lock(mutex_);
    terminal.Feed(output_);
  }
  EXPECT_EQ(terminal.Row(), 20);
  EXPECT_EQ(terminal.Col(), 7);
  EXPECT_EQ(terminal.At(9, 32).glyph, U'I');
  EXPECT_EQ(terminal.At(9, 32).bg, PcToAnsiColour(7));
  EXPECT_TRUE(terminal.unknown.empty()) << ::testing::PrintToString(terminal.unknown);
}

TEST_F(TerminalOnPty, TerminalsWithoutColoursAndNoColourGiveMonochromeMode) {
  ASSERT_TRUE(Open("vt100"));
  EXPECT_EQ(backend_.Depth(), ColourDepth::kNone);
  EXPECT_EQ(backend_.NaturalVideoMode(), Video::kModeMono);
  backend_.Close(nullptr);
  std::fclose(in_);
  std::fclose(out_);
  slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
  setenv("NO_COLOR", "1", 1);
  ASSERT_TRUE(Open("xterm-256color"));
  EXPECT_EQ(backend_.NaturalVideoMode(), Video::kModeMono);
  unsetenv("NO_COLOR");
}

TEST_F(TerminalOnPty, TerminalsThatCannotShowAScreenAreRefused) {
  in_ = fdopen(dup(slave_), "r");
  out_ = fdopen(dup(slave_), "w");
  close(slave_);
  for (const char* type : {"dumb", "no-such-terminal"}) {
    std::string error;
    EXPECT_FALSE(backend_.Open(&error, in_, out_, type)) << type;
    EXPECT_NE(error.find(type), std::string::npos) << error;
  }
  std::string error;
  EXPECT_TRUE(backend_.Open(&error, in_, out_, "xterm-256color")) << "and a good one after them";
}

TEST_F(TerminalOnPty, SuspendGivesAChildProgramTheTerminalAsTheShellHadIt) {
  termios before{};
  ASSERT_EQ(tcgetattr(slave_, &before), 0);
  ASSERT_TRUE(Open("xterm-256color"));
  termios modes{};
  tcgetattr(fileno(in_), &modes);
  EXPECT_FALSE(modes.c_lflag & (ICANON | ECHO)) << "keys one at a time, not echoed";
  backend_.Suspend();
  tcgetattr(fileno(in_), &modes);
  EXPECT_EQ(modes.c_lflag & (ICANON | ECHO), before.c_lflag & (ICANON | ECHO));
  backend_.Resume();
  tcgetattr(fileno(in_), &modes);
  EXPECT_FALSE(modes.c_lflag & (ICANON | ECHO));
  Type("k");
  EXPECT_EQ(backend_.TakeKey(video_, 2000), key::Char('k'));
}

TEST_F(TerminalOnPty, BreakCheckOffMakesCtrlCAKey) {
  ASSERT_TRUE(Open("xterm-256color"));
  Type("\x03");
  EXPECT_EQ(backend_.TakeKey(video_, 200), std::nullopt) << "the break key is the terminal's";
  backend_.SetBreakCheck(false);
  Type("\x03");
  EXPECT_EQ(backend_.TakeKey(video_, 2000), key::Char(3));
  backend_.Suspend();  // a child program in between keeps it so
  backend_.Resume();
  Type("\x03");
  EXPECT_EQ(backend_.TakeKey(video_, 2000), key::Char(3));
}

TEST_F(TerminalOnPty, WithoutUtf8LinesComeFromTheTerminalsLineDrawingSet) {
  setenv("LC_ALL", "C", 1);
  ASSERT_TRUE(Open("xterm-256color"));
  video_.PutCell(0, 0, 0xC9, 0x07);  // a double corner, drawn as the terminal's corner
  video_.PutCell(0, 1, 'A', 0x07);
  // What the line-drawing set has not comes as ASCII, never as "?": the key hints' guillemets
  // and arrows.
  const uint8_t hints[] = {'x', 0xAF, 0xAE, 0x18, 0x19, 'y'};
  for (int i = 0; i < 6; ++i) video_.PutCell(2, i, hints[i], 0x07);
  backend_.Present(video_);
  EXPECT_TRUE(OutputHas("x><^vy"));
  // The line-drawing set is switched on, its upper-left corner "l" drawn, and switched off. (Wait
  // for the switch back: an "A" alone is also in the cursor-up sequence sent before the cells.)
  EXPECT_TRUE(OutputHas("l\x1b(B"));
  std::lock_guard lock(mutex_);
  size_t on = output_.find("\x1b(0"), off = output_.find("\x1b(B", on);
  ASSERT_NE(on, std::string::npos) << ::testing::PrintToString(output_);
  ASSERT_NE(off, std::string::npos);
  EXPECT_EQ(output_[off - 1], 'l') << ::testing::PrintToString(output_);
}

TEST_F(TerminalOnPty, TooSmallTerminalSaysSoAndTheProgramGoesOnWhenLargeEnough) {
  SetSize(80, 24);
  ASSERT_TRUE(Open("xterm-256color"));
  EXPECT_TRUE(backend_.TooSmall());
  const pthread_t waiting = pthread_self();
  std::thread grow([this, waiting] {
    // The program waits for a key once it has said the terminal is too small.
    OutputHas("80 columns and 25 rows");
    Type("x");  // dropped: the screen it would answer cannot be seen
    // Taken from the terminal before it grows.
    for (int i = 0, unread = 1; i < 500 && unread > 0; ++i) {
      if (ioctl(fileno(in_), FIONREAD, &unread) != 0) break;
      if (unread > 0) std::this_thread::sleep_for(10ms);
    }
    SetSize(100, 30);
    pthread_kill(waiting, SIGWINCH);  // as the terminal would tell the program
    std::this_thread::sleep_for(100ms);
    Type("y");
  });
  EXPECT_EQ(backend_.TakeKey(video_, -1), key::Char('y'));
  grow.join();
  EXPECT_FALSE(backend_.TooSmall());
  EXPECT_TRUE(OutputHas("80 columns and 25 rows"));
  EXPECT_TRUE(OutputHas("press Ctrl-C to leave")) << "the way out is named";
}

}  // namespace
}  // namespace platform
