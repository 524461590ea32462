// The command interpreter at its prompt: one session over the drives and an environment of its
// own, in which each typed line runs as a command line and the settings it makes stay.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos/dosfs.h"
#include "platform/dos/environment.h"
#include "platform/dos/exec.h"
#include "platform/shell/interpreter.h"

namespace platform::shell {

// The prompt a PROMPT text gives: $P the current drive and directory, $G >, $L <, $B |, $Q =,
// $N the drive letter, $V the DOS version, $T the time (14:30:05.12), $D the date
// (Mon 12-21-2026), $E the escape character (for ANSI colours), $H takes back the character
// before it, $_ a line break, $$ a dollar sign; an unknown $x gives nothing. An empty text is
// $P$G. now: the time $T and $D show; null: the host's local time.
std::string ExpandPrompt(std::string_view text, const DosFs& dos, const DateTime* now = nullptr);

// The host setting a DOS program writes its current drive and directory to when it ends, so that
// the prompt that started it can stay where the program left off, as DOS does.
inline constexpr const char* kDirectoryFileSetting = "DOS_DIRECTORY_FILE";

class PromptSession {
 public:
  // env is the session's own: SET, PATH and PROMPT change it and every program started from the
  // prompt gets it, the drives the session has mapped included.
  PromptSession(DosFs& dos, Environment& env, Backend* backend, Sink out, Sink err);
  ~PromptSession();
  PromptSession(const PromptSession&) = delete;
  PromptSession& operator=(const PromptSession&) = delete;

  std::string PromptText() const;
  // Runs one line typed at the prompt; false once EXIT has asked to leave.
  bool RunLine(std::string_view line);

  Sink clearScreen;
  std::function<int()> readKey;
  std::function<bool()> interrupted;  // Ctrl-C since the line was typed or it was last asked

 private:
  void TakeOverDirectory();

  DosFs& dos_;
  Environment& env_;
  ExecContext context_;
  Sink out_, err_;
  std::string directoryFile_;
  bool leave_ = false;
  int errorLevel_ = 0;  // the last program's exit status
  bool childInterrupted_ = false;  // a program of this line was ended by Ctrl-C
};

}  // namespace platform::shell
