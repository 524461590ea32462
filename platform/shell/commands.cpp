/*
 * Holds the table of built-in commands, the lookups over it, and the handlers for ECHO and REM. A
 * typed word goes through FindCommand to a table entry, whose run pointer is the handler to call
 * with the shell and the split arguments. KnownSwitches checks typed switches against the list in
 * that same entry, and CannotOpen words the message for a file that would not open. The table is
 * constant and lives as long as the program, so the spans and pointers handed out stay valid.
 */
#include "platform/shell/commands.h"

#include <algorithm>
#include <array>

#include "platform/shell/parsing.h"

namespace platform::shell {
namespace {

// Entries are positional: name, alias, handler, help, switches, ownSwitches. An entry that sets
// the last flag must therefore spell out the switches string before it, even when empty.
constexpr std::array kCommands = {
    Command{"CALL", "", Call, "Runs a batch file (or any program) and comes back.", "", true},
    Command{"CD", "CHDIR", Cd, "Shows or changes the current directory."},
    Command{"CLS", "", Cls, "Clears the screen.", "", true},
    Command{"COPY", "", Copy,
            "Copies files, joins them into one (A+B), or sends them to a device (/Y: no "
            "question before replacing a file).",
            "A B V Y -Y"},
    Command{"DEL", "ERASE", Del, "Deletes files (/P: asks for each).", "P"},
    Command{"DIR", "", Dir, "Lists the files of a directory (/W: wide, /P: by pages, /B: names).",
            "", true},
    Command{"ECHO", "", Echo, "Shows a line of text.", "", true},
    Command{"EXIT", "", Exit, "Leaves the prompt.", "", true},
    Command{"FIND", "", Find,
            "Shows the lines that hold a text: FIND \"text\" [files] (/V others, /C count, "
            "/N numbers, /I any case).",
            "", true},  // its own switches, as the DOS program's, with its own message
    Command{"FOR", "", For, "Runs a command for each of a set: FOR %V IN (A B *.TXT) DO ECHO %V.",
            "", true},
    Command{"HELP", "", Help, "Lists these commands."},
    Command{"IF", "", If, "Runs a command when EXIST file, ERRORLEVEL n or s1==s2 (NOT) holds.",
            "", true},
    Command{"MD", "MKDIR", Md, "Makes a directory."},
    Command{"MORE", "", More, "Shows its input a screenful at a time: DIR | MORE.", "", true},
    Command{"PATH", "", Path, "Shows or sets where programs are looked for (PATH ; clears it).",
            "", true},
    Command{"PAUSE", "", Pause, "Waits for a key.", "", true},
    Command{"PROMPT", "", Prompt,
            "Sets the prompt: $P directory, $G >, $N drive, $T time, $D date, $E escape, $_ new line.",
            "", true},
    Command{"RD", "RMDIR", Rd, "Removes an empty directory."},
    Command{"REM", "", Rem, "A remark: does nothing.", "", true},
    Command{"REN", "RENAME", Ren, "Renames files."},
    Command{"SET", "", Set, "Shows, sets or removes environment variables (SET NAME=value).", "",
            true},
    Command{"SORT", "", Sort, "Sorts the lines of its input (/R reverse, /+n from column n).",
            "", true},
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
    // The match is exact, so a lower-case word finds nothing. Without the test for an empty alias,
    // an empty word would match CALL, the first entry that has none.
    return c.name == word || (!c.alias.empty() && c.alias == word);
  });
  return found == kCommands.end() ? nullptr : &*found;
}

std::string CannotOpen(int code, std::string_view name) {
  // Any code other than these two reads as a missing file.
  const char* what = code == kDosPathNotFound   ? "Path not found - "
                     : code == kDosAccessDenied ? "Access denied - "
                                                : "File not found - ";
  return what + AsciiUpper(name);
}

// Only the switches list is consulted, not ownSwitches: with an empty list the first typed switch
// is refused, so a caller has to look at that flag itself.
bool KnownSwitches(const Command& command, const std::vector<std::string>& switches,
                   std::string* bad) {
  for (const std::string& typed : switches) {
    // An empty string would make substr throw, so each switch must still carry its slash.
    const std::string_view name = std::string_view(typed).substr(1);  // after the "/"
    bool known = false;
    std::string_view list = command.switches;
    while (!list.empty() && !known) {
      // The last entry has no blank after it; find then gives npos, which min cuts to the list's
      // length, and the list becomes empty.
      const size_t end = std::min(list.find(' '), list.size());
      const std::string_view takes = list.substr(0, end);
      list = end < list.size() ? list.substr(end + 1) : std::string_view();
      if (takes.ends_with(':')) {
        // For "A:" one character is compared, so A, A:HS and AHS all pass.
        known = name.substr(0, takes.size() - 1) == takes.substr(0, takes.size() - 1);
      } else {
        known = name == takes;
      }
    }
    if (!known) {
      *bad = typed;
      return false;
    }
  }
  return true;
}

int Echo(Interpreter& shell, const CommandArgs& args) {
  const std::string_view rest = args.rest;
  const std::string word = AsciiUpper(Trim(rest));
  if (word.empty() && (rest.empty() || rest[0] == ' ' || rest[0] == '\t')) {
    shell.Say(shell.session.echo ? "ECHO is on" : "ECHO is off");
    return 0;
  }
  // ECHO ON and ECHO OFF switch echoing: a batch file's lines, and the prompt itself.
  if ((rest[0] == ' ' || rest[0] == '\t') && (word == "ON" || word == "OFF")) {
    shell.session.echo = word == "ON";
    return 0;
  }
  // An empty rest has returned above, so there is a character to drop. Only that one goes: two
  // blanks before a text leave one.
  shell.Say(rest.substr(1));  // the delimiter after ECHO ("ECHO." gives an empty line) is dropped
  return 0;
}

int Rem(Interpreter&, const CommandArgs&) {
  return 0;
}

}  // namespace platform::shell
