// The interpreter's built-in commands: one table of name, handler and help line, and the handlers,
// grouped by subject (files, directories, copying, the rest).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell/interpreter.h"

namespace platform::shell {

// What a command is given: the text after its word as it stands, and that text split into words
// and switches.
struct CommandArgs {
  std::string_view rest;
  std::vector<std::string> words;
  std::vector<std::string> switches;
};

// 0 when the command did its work, 1 when it failed (its message said why).
using CommandHandler = int (*)(Interpreter& shell, const CommandArgs& args);

struct Command {
  std::string_view name;
  std::string_view alias;  // another name for it ("ERASE" for DEL), or empty
  CommandHandler run;
  std::string_view help;  // one line saying what it does
  // The switches it takes, blank-separated, each as typed after the "/" ("P", "-Y"); one ending
  // in ":" takes a value after it ("A:"), which may also follow with no colon.
  std::string_view switches = {};
  // It reads its rest itself: text where a "/" is no switch (ECHO /X shows /X), or switches of
  // its own with its own message (DIR's /A:HS, FIND's). No switch is refused for it here.
  bool ownSwitches = false;
};

// Whether every switch is one the command takes; else false with the first other in *bad.
bool KnownSwitches(const Command& command, const std::vector<std::string>& switches,
                   std::string* bad);

// What a command says of a file it could not open for reading: "File not found - NAME", "Path
// not found - NAME", or for a name that is no file it can read (a directory, a FIFO, a file
// without permission) "Access denied - NAME".
std::string CannotOpen(int code, std::string_view name);

// Every built-in command, in alphabetical order.
std::span<const Command> Commands();
// The command the upper-case word names, or null.
const Command* FindCommand(std::string_view word);

// commands.cpp
int Echo(Interpreter& shell, const CommandArgs& args);
int Rem(Interpreter& shell, const CommandArgs& args);
// file_commands.cpp
int Type(Interpreter& shell, const CommandArgs& args);
int Del(Interpreter& shell, const CommandArgs& args);
int Ren(Interpreter& shell, const CommandArgs& args);
// directory_commands.cpp
int Md(Interpreter& shell, const CommandArgs& args);
int Rd(Interpreter& shell, const CommandArgs& args);
int Cd(Interpreter& shell, const CommandArgs& args);
int Dir(Interpreter& shell, const CommandArgs& args);
// The two lines DIR and VOL head their output with: the drive's label, its serial number.
std::string VolumeLine(DosFs& dos, char letter);
std::string SerialLine(DosFs& dos, char letter);
// copy.cpp
int Copy(Interpreter& shell, const CommandArgs& args);
// filters.cpp
int Sort(Interpreter& shell, const CommandArgs& args);
int Find(Interpreter& shell, const CommandArgs& args);
int More(Interpreter& shell, const CommandArgs& args);
// session_commands.cpp
int Ver(Interpreter& shell, const CommandArgs& args);
int Vol(Interpreter& shell, const CommandArgs& args);
int Cls(Interpreter& shell, const CommandArgs& args);
int Set(Interpreter& shell, const CommandArgs& args);
int Path(Interpreter& shell, const CommandArgs& args);
int Prompt(Interpreter& shell, const CommandArgs& args);
int Pause(Interpreter& shell, const CommandArgs& args);
int If(Interpreter& shell, const CommandArgs& args);
int For(Interpreter& shell, const CommandArgs& args);
int Help(Interpreter& shell, const CommandArgs& args);
int Call(Interpreter& shell, const CommandArgs& args);
int Exit(Interpreter& shell, const CommandArgs& args);

}  // namespace platform::shell
