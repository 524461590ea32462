#include "platform/shell/commands.h"

#include <algorithm>
#include <array>

#include "platform/shell/parsing.h"

namespace platform::shell {
namespace {

constexpr std::array kCommands = {
    Command{"CD", "CHDIR", Cd, "Shows or changes the current directory."},
    Command{"COPY", "", Copy, "Copies files, joins them into one, or sends them to a device."},
    Command{"DEL", "ERASE", Del, "Deletes files."},
    Command{"DIR", "", Dir, "Lists the files of a directory (/B: names alone)."},
    Command{"ECHO", "", Echo, "Shows a line of text."},
    Command{"MD", "MKDIR", Md, "Makes a directory."},
    Command{"RD", "RMDIR", Rd, "Removes an empty directory."},
    Command{"REM", "", Rem, "A remark: does nothing."},
    Command{"REN", "RENAME", Ren, "Renames files."},
    Command{"TYPE", "", Type, "Shows the contents of a file."},
};

}  // namespace

std::span<const Command> Commands() {
  return kCommands;
}

const Command* FindCommand(std::string_view word) {
  auto found = std::find_if(kCommands.begin(), kCommands.end(), [word](const Command& c) {
    return c.name == word || (!c.alias.empty() && c.alias == word);
  });
  return found == kCommands.end() ? nullptr : &*found;
}

int Echo(Interpreter& shell, const CommandArgs& args) {
  const std::string_view rest = args.rest;
  if (rest.empty()) {
    shell.Say("ECHO is on");
    return 0;
  }
  // ECHO ON and ECHO OFF only switch echoing, which one command line does not show.
  std::string word = Upper(Trim(rest));
  if ((rest[0] == ' ' || rest[0] == '\t') && (word == "ON" || word == "OFF")) return 0;
  shell.Say(rest.substr(1));  // the delimiter after ECHO ("ECHO." gives an empty line) is dropped
  return 0;
}

int Rem(Interpreter&, const CommandArgs&) {
  return 0;
}

}  // namespace platform::shell
