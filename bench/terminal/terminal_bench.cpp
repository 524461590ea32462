// terminal_bench [--seconds N] [--term TYPE]
//
// Runs the terminal backend over a pseudo-terminal of 80 x 25 and measures:
//   - bytes sent for the first screen, for a one-cell change (after other changes, and again in
//     the colours last drawn), a cursor move, a menu move (a bar of
//     30 cells leaves one row for the next, as a light-bar menu's does; down with the cursor
//     shown, back up with it hidden) and a whole-screen change (each change averaged over a few
//     rounds), with the bytes of the last one-cell change and menu moves shown;
//   - CPU time of the waiting thread while a program waits N seconds (default 10) for a key: a
//     blocking read answered after N seconds, a timed wait of N seconds, and a program that polls
//     the keyboard in a loop for N seconds.
// Targets: a cell changed in the colours last drawn at most 17 bytes and the menu move at most
// 90 (what tmux sends for such changes; menu_bytes.py measures tmux's bytes for this bar),
// waiting under 1% of one core. The exit status is 1 when a target is missed.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <mutex>
#include <thread>

#include "platform/host/terminal.h"

namespace {

using namespace std::chrono_literals;
using platform::TerminalBackend;
using platform::Video;

std::atomic<long> gBytes{0};
std::atomic<bool> gStop{false};
std::mutex gSeenLock;
std::string gSeen;  // what reached the terminal since the last BytesOf began

void Drain(int master) {
  char buf[8192];
  while (!gStop) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    {
      std::lock_guard<std::mutex> hold(gSeenLock);
      gSeen.append(buf, static_cast<size_t>(n));
    }
    gBytes += n;
  }
}

// Bytes that reached the terminal from now until the output has been still for a while.
template <typename F>
long BytesOf(F&& action) {
  {
    std::lock_guard<std::mutex> hold(gSeenLock);
    gSeen.clear();
  }
  long before = gBytes;
  action();
  long last = -1;
  while (last != gBytes) {
    last = gBytes;
    std::this_thread::sleep_for(60ms);
  }
  return gBytes - before;
}

// The bytes as C escapes, for reading.
std::string Shown(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    char piece[8];
    if (c == 0x1B)
      out += "\\e";
    else if (c < 0x20 || c >= 0x7F)
      out += (std::snprintf(piece, sizeof piece, "\\x%02X", c), piece);
    else
      out += static_cast<char>(c);
  }
  return out;
}

std::string Seen() {
  std::lock_guard<std::mutex> hold(gSeenLock);
  return gSeen;
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Usage {
  double cpu, wall;
  double Percent() const { return 100.0 * cpu / wall; }
};

template <typename F>
Usage UsageOf(F&& action) {
  double c0 = ThreadCpuSeconds(), w0 = Now();
  action();
  return {ThreadCpuSeconds() - c0, Now() - w0};
}

void FillScreen(Video& video, int seed) {
  for (int r = 0; r < Video::kRows; ++r)
    for (int c = 0; c < Video::kColumns; ++c)
      video.PutCell(r, c, static_cast<uint8_t>(32 + (r * 7 + c + seed) % 224),
                    static_cast<uint8_t>(((r + seed) % 8) << 4 | ((c / 10 + seed) % 16)));
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 10;
  const char* type = "xterm-256color";
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--term") == 0) type = argv[i + 1];
  }
  setenv("LC_ALL", "C.UTF-8", 1);
  unsetenv("LINES");
  unsetenv("COLUMNS");
  unsetenv("NO_COLOR");
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::perror("terminal_bench: pseudo-terminal");
    return 2;
  }
  winsize ws{};
  ws.ws_col = 80;
  ws.ws_row = 25;
  ioctl(master, TIOCSWINSZ, &ws);
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  std::FILE* in = fdopen(dup(slave), "r");
  std::FILE* out = fdopen(dup(slave), "w");
  close(slave);
  std::thread drain(Drain, master);

  TerminalBackend backend;
  std::string error;
  if (!backend.Open(&error, in, out, type)) {
    std::fprintf(stderr, "terminal_bench: %s\n", error.c_str());
    return 2;
  }
  Video video;
  FillScreen(video, 0);
  long first = BytesOf([&] { backend.Present(video); });

  constexpr int kRounds = 8;
  long oneCell = 0, cursor = 0, whole = 0, menu = 0;
  std::string oneCellBytes, menuBytes;
  // The menu: a bar of 30 cells, black on grey, over the items of a blue box on rows 8 to 15.
  auto bar = [&](int row, uint8_t attr) {
    for (int c = 20; c < 50; ++c) video.PutCell(row, c, video.CharAt(row, c), attr);
  };
  for (int r = 8; r <= 8 + kRounds; ++r) {
    const std::string item = "  Menu item " + std::to_string(r - 7) + std::string(30, ' ');
    for (int c = 20; c < 50; ++c) video.PutCell(r, c, static_cast<uint8_t>(item[c - 20]), 0x1F);
  }
  bar(8, 0x71);
  BytesOf([&] { backend.Present(video); });  // the menu's first drawing is not a move
  // The bar moved by one row kRounds times, down from row 8 or back up; the bytes of the moves.
  auto menuMoves = [&](int step, std::string* last) {
    long bytes = 0;
    for (int i = 0, row = step > 0 ? 8 : 8 + kRounds; i < kRounds; ++i, row += step) {
      bytes += BytesOf([&] {
        bar(row, 0x1F);
        bar(row + step, 0x71);
        backend.Present(video);
      });
      *last = Seen();
    }
    return bytes;
  };
  menu = menuMoves(1, &menuBytes);
  // Menus hide the cursor, as the installer's does: a hidden cursor is not moved.
  std::string hiddenMenuBytes;
  video.SetCursorShape(0x20, 7);
  const long hiddenMenu = menuMoves(-1, &hiddenMenuBytes);
  video.SetCursorShape(6, 7);
  BytesOf([&] { backend.Present(video); });  // the cursor shown again is no cell's change
  for (int i = 0; i < kRounds; ++i) {
    oneCell += BytesOf([&] {
      video.PutCell(12, 40, static_cast<uint8_t>('A' + i), static_cast<uint8_t>(0x1E));
      backend.Present(video);
    });
    oneCellBytes = Seen();
    cursor += BytesOf([&] {
      video.SetCursor(5 + i, 10 + i);
      backend.Present(video);
    });
    whole += BytesOf([&] {
      FillScreen(video, i + 1);
      backend.Present(video);
    });
  }
  // One cell changing again and again in the colours last drawn (a counter, a typed line).
  long repeated = 0;
  std::string repeatedBytes;
  for (int i = 0; i < kRounds; ++i) {
    repeated += BytesOf([&] {
      video.PutCell(12, 40, static_cast<uint8_t>('a' + i), static_cast<uint8_t>(0x1E));
      backend.Present(video);
    });
    repeatedBytes = Seen();
  }
  // Presenting with nothing changed sends nothing.
  long unchanged = BytesOf([&] { backend.Present(video); });

  const int ms = seconds * 1000;
  std::thread typist;
  Usage blocking = UsageOf([&] {
    typist = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      if (write(master, "k", 1) != 1) std::perror("terminal_bench: key");
    });
    backend.TakeKey(video, -1);
  });
  typist.join();
  Usage timed = UsageOf([&] { backend.TakeKey(video, ms); });
  long polls = 0;
  Usage polling = UsageOf([&] {
    double end = Now() + seconds;
    while (Now() < end) {
      backend.TakeKey(video, 0);
      ++polls;
    }
  });
  backend.Close(nullptr);
  gStop = true;
  drain.join();

  std::printf("terminal: %s, 80 x 25\n", type);
  std::printf("bytes, first screen:         %ld\n", first);
  std::printf("bytes, one-cell change:      %.1f  (in colours other than the last drawn): %s\n",
              static_cast<double>(oneCell) / kRounds, Shown(oneCellBytes).c_str());
  std::printf("bytes, one cell again:        %.1f  (its colours as last drawn; target at most 17): "
              "%s\n",
              static_cast<double>(repeated) / kRounds, Shown(repeatedBytes).c_str());
  std::printf("bytes, menu move:            %.1f  (target at most 90): %s\n",
              static_cast<double>(menu) / kRounds, Shown(menuBytes).c_str());
  std::printf("bytes, menu move up, cursor hidden: %.1f  (target at most 90): %s\n",
              static_cast<double>(hiddenMenu) / kRounds, Shown(hiddenMenuBytes).c_str());
  std::printf("bytes, cursor move:          %.1f\n", static_cast<double>(cursor) / kRounds);
  std::printf("bytes, whole-screen change:  %.1f\n", static_cast<double>(whole) / kRounds);
  std::printf("bytes, nothing changed:      %ld\n", unchanged);
  std::printf("waiting %d s for a key (blocking read): %.4f s CPU = %.3f%% of a core\n", seconds,
              blocking.cpu, blocking.Percent());
  std::printf("waiting %d s for a key (timed wait):    %.4f s CPU = %.3f%% of a core\n", seconds,
              timed.cpu, timed.Percent());
  std::printf(
      "polling the keyboard %d s in a loop:     %.4f s CPU = %.3f%% of a core (%ld polls)\n",
      seconds, polling.cpu, polling.Percent(), polls);
  bool ok = repeated / static_cast<double>(kRounds) <= 17 &&
            menu / static_cast<double>(kRounds) <= 90 &&
            hiddenMenu / static_cast<double>(kRounds) <= 90 && blocking.Percent() < 1 &&
            timed.Percent() < 1 && polling.Percent() < 1;
  std::printf("%s\n", ok ? "targets met" : "TARGETS MISSED");
  return ok ? 0 : 1;
}
