#include "platform/shell/prompt.h"

#include <unistd.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <fstream>
#include <sstream>

#include "platform/bios/clock.h"
#include "platform/bios/cp437.h"
#include "platform/shell/parsing.h"

namespace platform::shell {

namespace {

DateTime LocalNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  DateTime t = LocalDateTime(ts.tv_sec);
  t.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  return t;
}

}  // namespace

std::string ExpandPrompt(std::string_view text, const DosFs& dos, const DateTime* now) {
  if (text.empty()) text = "$P$G";
  std::optional<DateTime> clock;
  auto when = [&]() -> const DateTime& {
    if (!clock) clock = now ? *now : LocalNow();
    return *clock;
  };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '$' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = static_cast<char>(AsciiUpper(text.substr(++i, 1))[0]);
    switch (c) {
      case 'P':
        out += dos.CurrentPath();
        break;
      case 'G':
        out += '>';
        break;
      case 'L':
        out += '<';
        break;
      case 'B':
        out += '|';
        break;
      case 'Q':
        out += '=';
        break;
      case 'N':
        out += static_cast<char>('A' + dos.CurrentDrive() - 1);
        break;
      case 'V':
        out += "DOS Version " + std::to_string(dos.VersionMajor()) + "." +
               (dos.VersionMinor() < 10 ? "0" : "") + std::to_string(dos.VersionMinor());
        break;
      case 'T': {
        const DateTime& t = when();
        char time[16];
        std::snprintf(time, sizeof time, "%2d:%02d:%02d.%02d", t.hour % 24, t.minute % 60,
                      t.second % 60, t.hundredths % 100);
        out += time;
        break;
      }
      case 'D': {
        static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        const DateTime& t = when();
        char date[24];
        std::snprintf(date, sizeof date, "%s %02d-%02d-%04d", kDays[(t.weekday % 7 + 7) % 7],
                      t.month % 100, t.day % 100, t.year % 10000);
        out += date;
        break;
      }
      case 'E':
        out += '\x1b';
        break;
      case 'H':
        // What DOS's backspace leaves on the screen: the character before it gone. A line
        // break stays.
        if (!out.empty() && out.back() != '\n') out.pop_back();
        break;
      case '_':
        out += "\r\n";
        break;
      case '$':
        out += '$';
        break;
      default:
        break;
    }
  }
  return out;
}

PromptSession::PromptSession(DosFs& dos, Environment& env, Backend* backend, Sink out, Sink err)
    : session_(dos, env, backend, std::move(out), std::move(err)) {
  session_.interactive = true;
  // Programs started from here map the same drives, also those this session took from its
  // working directory, so that a path means the same to them. The default C: is left to them to
  // find, so that they make it on first use as well.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string drive = std::string("DOS_DRIVE_") + letter;
    if (dos.IsMapped(letter) && !dos.MadeOnFirstUse(letter) && !env.GetHost(drive))
      env.Set(drive, dos.HostRoot(letter));
    const std::string label = std::string("DOS_LABEL_") + letter;
    if (dos.IsMapped(letter) && !env.GetHost(label) && !dos.Label(letter).empty())
      env.Set(label, Cp437TextToUtf8(dos.Label(letter)));
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/doscmd-directory-XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd >= 0) {
    close(fd);
    directoryFile_ = pattern;
    env.Set(kDirectoryFileSetting, directoryFile_);
  }
}

PromptSession::~PromptSession() {
  if (!directoryFile_.empty()) unlink(directoryFile_.c_str());
}

bool PromptSession::RunLine(std::string_view line) {
  session_.ForgetInterrupt();
  status_ = session_.Run(line);
  TakeOverDirectory();
  return !session_.leave;
}

// A program that ran from the prompt has written where it ended; the prompt goes there.
void PromptSession::TakeOverDirectory() {
  if (directoryFile_.empty()) return;
  std::ifstream in(directoryFile_, std::ios::binary);
  std::string path;
  std::getline(in, path);
  in.close();
  if (path.size() < 3 || path[1] != ':') return;
  std::ofstream(directoryFile_, std::ios::binary | std::ios::trunc);
  const int drive = AsciiUpper(path.substr(0, 1))[0] - 'A' + 1;
  if (session_.dos.SelectDrive(drive) == kDosOk) session_.dos.ChangeDirectory(path);
}

}  // namespace platform::shell
