#include "platform/programs/doscmd/line_reader.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "platform/bios/cp437.h"

namespace platform::doscmd {
namespace {

constexpr size_t kHistory = 500;
// How long the rest of a key's sequence may take after its Esc: a terminal sends it at once, a
// user does not type that fast.
constexpr int kSequenceMs = 40;

volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int) {
  interrupted = 1;
}

void Write(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// The terminal taking keys one at a time, unechoed, Ctrl-C and Ctrl-Z among them (not as
// signals), while the object lives; then the modes it had when doscmd started, whatever a
// program run in between left behind (as a shell puts them back after a job).
class RawKeys {
 public:
  explicit RawKeys(const termios* sane) : sane_(sane) {
    if (!sane_) return;
    termios raw = *sane_;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  ~RawKeys() {
    if (sane_) tcsetattr(STDIN_FILENO, TCSANOW, sane_);
  }
  RawKeys(const RawKeys&) = delete;
  RawKeys& operator=(const RawKeys&) = delete;

 private:
  const termios* sane_;
};

// The last line of a prompt, which the editor redraws.
std::string LastLine(const std::string& prompt) {
  const size_t cut = prompt.find_last_of('\n');
  return cut == std::string::npos ? prompt : prompt.substr(cut + 1);
}

}  // namespace

LineReader::LineReader()
    : terminal_(isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)),
      decoder_([this](bool wait) { return Byte(wait); }) {
  if (!terminal_) return;
  if (tcgetattr(STDIN_FILENO, &sane_) == 0) haveSane_ = true;
  // Ctrl-C while a command runs is noted, so that a batch file asks whether to end; programs
  // started from the prompt get the signal as a fresh program has it.
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
}

// One byte from standard input, read alone so that a program started later finds the rest.
int LineReader::Byte(bool wait) {
  for (;;) {
    if (wait && terminal_) {
      pollfd p{STDIN_FILENO, POLLIN, 0};
      const int ready = poll(&p, 1, kSequenceMs);
      if (ready == 0) return -1;
      if (ready < 0 && errno == EINTR) continue;
    }
    unsigned char c = 0;
    const ssize_t got = read(STDIN_FILENO, &c, 1);
    if (got == 1) return c;
    if (got < 0 && errno == EINTR) continue;
    return -1;
  }
}

namespace {

// The editor fed keys, with the keys taken one at a time, until the line is entered, dropped or
// ended. Standard input that is no terminal is not drawn as it is edited: what is shown is the
// line as the user would have seen it, a dropped part ended by "\".
LineEditor::Outcome EditLine(LineEditor& editor, KeyDecoder& decoder, bool terminal,
                             const termios* sane) {
  const RawKeys raw(sane);
  LineEditor::Outcome outcome = LineEditor::Outcome::kEditing;
  while (outcome == LineEditor::Outcome::kEditing) {
    const Key key = decoder.Next();
    const std::string before = editor.Line();
    outcome = editor.Take(key);
    const std::string drawn = editor.TakeOutput();
    if (terminal)
      Write(drawn);
    else if (key.code == 27)
      Write(before + "\\\n");
  }
  return outcome;
}

// An entered line joins the history unless it is empty or the same as the last one.
void Remember(std::vector<std::string>& history, const std::string& line) {
  if (line.empty() || (!history.empty() && history.back() == line)) return;
  history.push_back(line);
  if (history.size() > kHistory) history.erase(history.begin());
}

}  // namespace

std::optional<std::string> LineReader::ReadLine(const std::string& prompt) {
  for (;;) {
    Write(prompt);
    LineEditor editor(LastLine(prompt), &history_);
    const LineEditor::Outcome outcome =
        EditLine(editor, decoder_, terminal_, haveSane_ ? &sane_ : nullptr);
    if (outcome == LineEditor::Outcome::kDropped) {
      if (!terminal_) Write("^C\n");
      continue;
    }
    if (outcome == LineEditor::Outcome::kEnded) {
      if (!terminal_) Write("\n");
      return std::nullopt;
    }
    std::string line = editor.Line();
    if (!terminal_) Write(line + "\n");
    Remember(history_, line);
    return line;
  }
}

int LineReader::ReadKey() {
  std::fflush(stdout);
  std::fflush(stderr);
  RawKeys raw(haveSane_ ? &sane_ : nullptr);
  const Key key = decoder_.Next();
  if (key.code == kNoKey) return -1;
  if (key.code >= kExtended || key.text.size() <= 1) return key.code;
  const std::string cp437 = platform::Utf8ToCp437(key.text);
  return cp437.empty() ? '?' : static_cast<unsigned char>(cp437[0]);
}

int LineReader::ReadAnswer() {
  const int key = ReadKey();
  if (terminal_ || key < 0 || key == '\n') return key;
  for (int rest = ReadKey(); rest >= 0 && rest != '\n'; rest = ReadKey()) {
  }
  return key;
}

bool LineReader::Interrupted() {
  const bool pressed = interrupted != 0;
  interrupted = 0;
  return pressed;
}

void LineReader::ClearScreen() {
  if (!terminal_) return;
  std::fputs("\x1b[H\x1b[2J", stdout);
  std::fflush(stdout);
}

}  // namespace platform::doscmd
