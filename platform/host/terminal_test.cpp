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
#include <thread>

namespace platform {
namespace {

using namespace std::chrono_literals;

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
