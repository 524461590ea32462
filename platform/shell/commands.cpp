#include "platform/shell/commands.h"

#include <algorithm>
#include <array>

#include "platform/shell/parsing.h"

namespace platform::shell {
namespace {

constexpr std::array kCommands = {
    Command{"CD", "CHDIR", Cd, "Shows or changes the current directory."},
    Command{"CLS", "", Cls, "Clears the screen."},
    Command{"COPY", "", Copy,
            "Copies files, joins them into one (A+B), or sends them to a device."},
    Command{"DEL", "ERASE", Del, "Deletes files."},
    Command{"DIR", "", Dir, "Lists the files of a directory (/W: wide, /P: by pages, /B: names)."},
    Command{"ECHO", "", Echo, "Shows a line of text."},
    Command{"EXIT", "", Exit, "Leaves the prompt."},
    Command{"FIND", "", Find,
            "Shows the lines that hold a text: FIND \"text\" [files] (/V others, /C count, "
            "/N numbers, /I any case)."},
    Command{"FOR", "", For, "Runs a command for each of a set: FOR %V IN (A B *.TXT) DO ECHO %V."},
    Command{"HELP", "", Help, "Lists these commands."},
    Command{"IF", "", If, "Runs a command when EXIST file, ERRORLEVEL n or s1==s2 (NOT) holds."},
    Command{"MD", "MKDIR", Md, "Makes a directory."},
    Command{"MORE", "", More, "Shows its input a screenful at a time: DIR | MORE."},
    Command{"PATH", "", Path, "Shows or sets where programs are looked for (PATH ; clears it)."},
    Command{"PAUSE", "", Pause, "Waits for a key."},
    Command{"PROMPT", "", Prompt,
            "Sets the prompt: $P directory, $G >, $N drive, $T time, $D date, $E escape, $_ new line."},
    Command{"RD", "RMDIR", Rd, "Removes an empty directory."},
    Command{"REM", "", Rem, "A remark: does nothing."},
    Command{"REN", "RENAME", Ren, "Renames files."},
    Command{"SET", "", Set, "Shows, sets or removes environment variables (SET NAME=value)."},
    Command{"SORT", "", Sort, "Sorts the lines of its input (/R reverse, /+n from column n)."},
    Command{"TYPE", "", Type, "Shows the contents of a file."},
    Command{"VER", "", Ver, "Shows the DOS version."},
    Command{"VOL", "", Vol, "Shows a drive's volume label."},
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
