#include "platform/programs/doscmd/line_reader.h"

#include <histedit.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iostream>

namespace doscmd {
namespace {

volatile std::sig_atomic_t interrupted = 0;
std::string currentPrompt;

void OnInterrupt(int) {
  interrupted = 1;
}

const char* Prompt(EditLine*) {
  return currentPrompt.c_str();
}

}  // namespace

LineReader::LineReader() : terminal_(isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
  if (!terminal_) return;
  // Ctrl-C interrupts the read (no restart), so that the line is dropped and the prompt comes
  // back; programs started from the prompt get the signal as a fresh program has it.
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
  editor_ = el_init("doscmd", stdin, stdout, stderr);
  history_ = history_init();
  HistEvent event;
  history(history_, &event, H_SETSIZE, 500);
  history(history_, &event, H_SETUNIQUE, 1);
  el_set(editor_, EL_EDITOR, "emacs");
  el_set(editor_, EL_PROMPT, Prompt);
  el_set(editor_, EL_HIST, history, history_);
}

LineReader::~LineReader() {
  if (editor_) el_end(editor_);
  if (history_) history_end(history_);
}

std::optional<std::string> LineReader::ReadLine(const std::string& prompt) {
  if (!terminal_) {
    std::fputs(prompt.c_str(), stdout);
    std::string line;
    if (!std::getline(std::cin, line)) {
      std::fputs("\n", stdout);
      std::fflush(stdout);
      return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
    return line;
  }
  currentPrompt = prompt;
  for (;;) {
    interrupted = 0;
    int count = 0;
    const char* text = el_gets(editor_, &count);
    if (interrupted) {
      // The typed line is dropped; a fresh prompt on the next line.
      el_reset(editor_);
      std::fputs("^C\n", stdout);
      std::fflush(stdout);
      continue;
    }
    if (!text || count <= 0) {
      std::fputs("\n", stdout);
      return std::nullopt;
    }
    std::string line(text, static_cast<size_t>(count));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) {
      HistEvent event;
      history(history_, &event, H_ENTER, line.c_str());
    }
    return line;
  }
}

int LineReader::ReadKey() {
  std::fflush(stdout);
  if (!terminal_) {
    const int c = std::cin.get();
    return c == EOF ? -1 : c;
  }
  termios saved{}, raw{};
  tcgetattr(STDIN_FILENO, &saved);
  raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  unsigned char c = 0;
  const ssize_t got = read(STDIN_FILENO, &c, 1);
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return got == 1 ? c : -1;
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

}  // namespace doscmd
