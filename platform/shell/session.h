// One run of the command interpreter: the state every line it takes shares, whichever way the line
// arrives (typed at the prompt, COMMAND /C, doscmd's command line, a batch file, the installer's
// SHELL and RUN). The DOS environment SET changes, the last program's exit status, ECHO, the batch
// files running and whether the user has asked to end them, and how keys are read and the screen
// cleared.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/dosfs.h"
#include "platform/dos/environment.h"
#include "platform/dos/exec.h"

namespace platform::shell {

using Sink = std::function<void(std::string_view)>;

struct BatchFile;

// Key codes the interpreter's questions and COPY CON take besides plain characters.
inline constexpr int kKeyEnd = -1;      // no more input
inline constexpr int kKeyCtrlC = 3;     // Ctrl-C (also when it came as the interrupt)
inline constexpr int kKeyCtrlZ = 26;    // Ctrl-Z: the end of a file typed at the keyboard
inline constexpr int kKeyF6 = 0x140;    // F6, which types Ctrl-Z

class Session {
  // Declared first, so that env can refer to it.
  std::optional<Environment> ownEnvironment_;

 public:
  // env is the session's DOS environment (and the host variables its programs get): SET, PATH
  // and PROMPT change it. out takes output, err the interpreter's messages.
  Session(DosFs& dos, Environment& env, Backend* backend, Sink out, Sink err);
  // A session of its own over a copy of the context's environment, as COMMAND.COM started as a
  // program is: what it sets ends with it.
  explicit Session(const ExecContext& context);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs one command line: its redirections, then the command or the program it names. 0, or 1
  // when the command failed (a program's own exit status when one ran). The status is the
  // session's ERRORLEVEL when a program ran.
  int Run(std::string_view line);
  // Runs a program as the interpreter starts it: COMMAND.COM is an interpreter of its own (a new
  // session over a copy of the environment, "/C line" its line), a batch file without "#!" runs
  // in this session, anything else is a host program. stdoutPath as StartHostProgram takes it.
  // stdinPath (may be null or empty): a host file a host program reads as its standard input.
  int Start(std::string_view program, std::string_view tail, int* exitCode,
            const std::string* stdoutPath = nullptr, const std::string* stdinPath = nullptr);

  // The prompt's text from PROMPT.
  std::string PromptText() const;
  // Ctrl-C pressed (at the keyboard, or ending a program this session started) since last asked.
  bool Interrupted();
  // Asks a question and waits for one of the answers (upper-case letters; a lower-case key counts
  // as its capital), which is shown with a line end. kKeyEnd at the end of input, kKeyCtrlC when
  // Ctrl-C was pressed; neither is an answer.
  int Ask(std::string_view question, std::string_view answers);
  // The next key, or kKeyEnd; a key that cannot be read (no keyboard) is kKeyEnd.
  int ReadKey();
  // Ctrl-C was pressed where a key was read: the batch file running asks whether to end.
  void NoteInterrupt() { childInterrupted_ = true; }
  // Forgets a Ctrl-C noted for a line that has ended.
  void ForgetInterrupt() { childInterrupted_ = false; }

  // What one program run needs of the session, for the platform's program start.
  ExecContext Context(Sink output);

  DosFs& dos;
  Environment& env;
  Backend* backend = nullptr;
  Sink out, err;
  std::function<int()> readKey;           // unset: no key can be read
  std::function<int()> readAnswer;        // a question's answer; unset: readKey
  std::function<void()> clearScreen;      // unset: CLS does nothing
  std::function<bool()> interrupted;      // Ctrl-C at the keyboard since last asked
  // Told of each failure a command reports (ExecContext::failed); unset: only the message tells.
  std::function<void(int dosError, std::string_view name)> failed;
  bool interactive = false;               // lines come from a user: COPY asks before replacing
  bool leave = false;                     // EXIT has asked to leave
  int errorLevel = 0;                     // the last program's exit status
  bool echo = true;                       // ECHO ON: batch lines are shown before they run
  bool terminating = false;               // the user has answered Y to end the batch job
  int batchDepth = 0;
  int batchesStarted = 0;                 // batch files this session has started, all told
  BatchFile* batch = nullptr;             // the batch file whose line runs now, if any

 private:
  bool childInterrupted_ = false;
};

}  // namespace platform::shell
