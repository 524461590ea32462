// The command interpreter as doscmd runs it: one session over the drives, at its prompt or for
// the command line it was given, with the programs it starts handed the drives it mapped and
// followed to the drive and directory they end in.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos/dosfs.h"
#include "platform/dos/environment.h"
#include "platform/shell/session.h"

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
  // env is the session's: SET, PATH and PROMPT change its DOS environment, and every program
  // started from here gets it with the host variables, the drives this session mapped added.
  PromptSession(DosFs& dos, Environment& env, Backend* backend, Sink out, Sink err);
  ~PromptSession();
  PromptSession(const PromptSession&) = delete;
  PromptSession& operator=(const PromptSession&) = delete;

  std::string PromptText() const { return session_.PromptText(); }
  // Runs one line typed at the prompt (or given on the command line); false once EXIT has asked
  // to leave.
  bool RunLine(std::string_view line);
  // The exit status of the last line.
  int status() const { return status_; }

  Session& session() { return session_; }

 private:
  void TakeOverDirectory();

  Session session_;
  std::string directoryFile_;
  int status_ = 0;
};

}  // namespace platform::shell
