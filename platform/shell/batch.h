// The conditions and loops of the batch language, shared by batch files and the prompt.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dosfs.h"
#include "platform/shell/session.h"

namespace platform::shell {

// A batch file running: its lines, its arguments (%0 is args[shift]) and the line it is on.
struct BatchFile {
  std::vector<std::string> lines;
  std::vector<std::string> args;
  size_t shift = 0;
  size_t next = 0;  // the line to run next
  bool stop = false;
  bool jumped = false;  // a GOTO has run since the FOR that started the line's rounds
};

// Runs the batch file at dosPath (read through the DOS file layer, up to a Ctrl-Z) with the command
// tail, line by line, in the session: what it sets stays there. %0 is the name as typed. 0 when
// it ran (ERRORLEVEL after it in *exitCode, may be null), else the DOS error of reading it.
int RunBatch(Session& session, const std::string& dosPath, std::string_view typed,
             std::string_view tail, int* exitCode);

// A batch file's parameters as DOS splits its command tail: at blanks, tabs, commas, semicolons
// and equals signs; quotes are ordinary characters.
std::vector<std::string> SplitBatchParameters(std::string_view tail);

// IF's rest: [NOT] ERRORLEVEL n command | [NOT] EXIST file command | [NOT] s1==s2 command.
// True when the condition holds, with the command in *command; *wellFormed false (and false
// returned) when the rest is not one of these forms. ERRORLEVEL n holds for an exit status of n
// or more.
bool EvaluateIf(DosFs& dos, int errorLevel, std::string_view rest, std::string* command,
                bool* wellFormed);

// FOR's rest: %V IN (set) DO command. The command once for each item of the set, the variable
// (in its own case: %A and %a differ) replaced by it; an item with wildcards stands for the files
// it matches. False when the rest is not of this form, with *nested set when the command is a
// FOR of its own.
bool ExpandFor(DosFs& dos, std::string_view rest, std::vector<std::string>* commands,
               bool* nested);

}  // namespace platform::shell
