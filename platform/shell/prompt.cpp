#include "platform/shell/prompt.h"

#include <unistd.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>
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

// The clock read once, at the first code that shows it, or the time given.
class PromptClock {
 public:
  explicit PromptClock(const DateTime* now) : now_(now) {}
  const DateTime& Now() {
    if (!read_) clock_ = now_ ? *now_ : LocalNow();
    read_ = true;
    return clock_;
  }

 private:
  const DateTime* now_;
  DateTime clock_{};
  bool read_ = false;
};

// $T: the time, to the hundredth.
std::string TimeText(const DateTime& t) {
  char time[16];
  std::snprintf(time, sizeof time, "%2d:%02d:%02d.%02d", t.hour % 24, t.minute % 60,
                t.second % 60, t.hundredths % 100);
  return time;
}

// $D: the day of the week and the date.
std::string DateText(const DateTime& t) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  char date[24];
  std::snprintf(date, sizeof date, "%s %02d-%02d-%04d", kDays[(t.weekday % 7 + 7) % 7],
                t.month % 100, t.day % 100, t.year % 10000);
  return date;
}

// What a code other than $H stands for (nothing for a code that is none).
std::string CodeText(char code, const DosFs& dos, PromptClock& clock) {
  switch (code) {
    case 'P':
      return dos.CurrentPath();
    case 'G':
      return ">";
    case 'L':
      return "<";
    case 'B':
      return "|";
    case 'Q':
      return "=";
    case 'N':
      return std::string(1, static_cast<char>('A' + dos.CurrentDrive() - 1));
    case 'V':
      return "DOS Version " + std::to_string(dos.VersionMajor()) + "." +
             (dos.VersionMinor() < 10 ? "0" : "") + std::to_string(dos.VersionMinor());
    case 'T':
      return TimeText(clock.Now());
    case 'D':
      return DateText(clock.Now());
    case 'E':
      return "\x1b";
    case '_':
      return "\r\n";
    case '$':
      return "$";
    default:
      return "";
  }
}

}  // namespace

std::string ExpandPrompt(std::string_view text, const DosFs& dos, const DateTime* now) {
  if (text.empty()) text = "$P$G";
  PromptClock clock(now);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '$' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = static_cast<char>(AsciiUpper(text.substr(++i, 1))[0]);
    if (c != 'H') {
      out += CodeText(c, dos, clock);
    } else if (!out.empty() && out.back() != '\n') {
      // What DOS's backspace leaves on the screen: the character before it gone. A line break
      // stays.
      out.pop_back();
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
  // A directory that is gone by now leaves the prompt where it was on that drive.
  if (session_.dos.SelectDrive(drive) == kDosOk)
    static_cast<void>(session_.dos.ChangeDirectory(path));
}

}  // namespace platform::shell
