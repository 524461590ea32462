// The commands of a session: VER, VOL, CLS, SET, PATH, PROMPT, PAUSE, IF, FOR, CALL, HELP and
// EXIT.
#include "platform/shell/batch.h"
#include "platform/shell/commands.h"
#include "platform/shell/parsing.h"

namespace platform::shell {

// Each handler here gets its words, switches and raw rest already split by
// Interpreter::RunCommand, which has also stripped redirections, and returns the command's result,
// with 1 after a complaint. Output goes through the shell, so it follows the line's redirection.
// What must outlast the line lives in shell.session: the environment, the interrupt and the leave
// flag. IF and FOR hand the lines they produce back to shell.Run, so handlers can be re-entered.
int Ver(Interpreter& shell, const CommandArgs&) {
  const int minor = shell.dos.VersionMinor();
  shell.out("\r\n");
  shell.Say("DOS Version " + std::to_string(shell.dos.VersionMajor()) + "." +
            (minor < 10 ? "0" : "") + std::to_string(minor));
  shell.out("\r\n");
  return 0;
}

int Vol(Interpreter& shell, const CommandArgs& args) {
  int drive = shell.dos.CurrentDrive();
  if (!args.words.empty()) {
    const std::string word = AsciiUpper(args.words[0]);
    if (word.size() != 2 || word[1] != ':' || word[0] < 'A' || word[0] > 'Z') {
      shell.Complain("Invalid drive specification");
      return 1;
    }
    // Drives count from 1 for A, so "C:" gives 3, and the letter below turns it back to C.
    drive = word[0] - 'A' + 1;
  }
  const char letter = static_cast<char>('A' + drive - 1);
  if (!shell.dos.IsMapped(letter)) {
    shell.Complain("Invalid drive specification");
    return 1;
  }
  shell.out("\r\n");
  shell.Say(VolumeLine(shell.dos, letter));
  shell.Say(SerialLine(shell.dos, letter));
  return 0;
}

int Cls(Interpreter& shell, const CommandArgs&) {
  if (shell.session.clearScreen) shell.session.clearScreen();
  return 0;
}

int Set(Interpreter& shell, const CommandArgs& args) {
  Environment& env = shell.session.env;
  const std::string_view rest = Trim(args.rest);
  if (rest.empty()) {
    for (const auto& [name, value] : env.DosVariables()) shell.Say(name + "=" + value);
    return 0;
  }
  const size_t equals = rest.find('=');
  // An "=" in first place would leave the name empty. Only the first one splits, so A=B=C sets A
  // to "B=C".
  if (equals == std::string_view::npos || equals == 0) {
    shell.Complain("Syntax error");
    return 1;
  }
  // The name is what stands before the "=", blanks and all: SET X = 1 sets "X " to " 1", as on
  // DOS.
  env.SetDos(AsciiUpper(rest.substr(0, equals)), rest.substr(equals + 1));
  return 0;
}

int Path(Interpreter& shell, const CommandArgs& args) {
  Environment& env = shell.session.env;
  std::string_view rest = Trim(args.rest);
  if (rest.empty()) {
    const std::optional<std::string> path = env.Get("PATH");
    shell.Say(path ? "PATH=" + *path : "No Path");
    return 0;
  }
  // Both PATH C:\BIN and PATH=C:\BIN are taken.
  if (rest[0] == '=') rest = Trim(rest.substr(1));
  // A lone ";" empties the path, since PATH without arguments only shows it.
  env.SetDos("PATH", rest == ";" ? std::string_view() : rest);
  return 0;
}

int Prompt(Interpreter& shell, const CommandArgs& args) {
  Environment& env = shell.session.env;
  // Only the left side is trimmed, so blanks typed at the end stay part of the prompt.
  std::string_view rest = TrimLeft(args.rest);
  if (!rest.empty() && rest[0] == '=') rest = rest.substr(1);
  env.SetDos("PROMPT", rest);
  return 0;
}

int Pause(Interpreter& shell, const CommandArgs&) {
  shell.out("Press any key to continue . . .");
  // Ctrl-C is only noted here; PAUSE still ends its line and returns 0.
  if (shell.session.ReadKey() == kKeyCtrlC) shell.session.NoteInterrupt();
  shell.out("\r\n");
  return 0;
}

int Help(Interpreter& shell, const CommandArgs&) {
  shell.Say("Commands of this interpreter (any other word runs the program it names):");
  shell.out("\r\n");
  for (const Command& c : Commands())
    shell.Say(Pad(std::string(c.name), 8, false) + std::string(c.help));
  shell.out("\r\n");
  shell.Say("Batch files also take labels and GOTO, IF, FOR, CALL, SHIFT, PAUSE and %0 to %9.");
  return 0;
}

int If(Interpreter& shell, const CommandArgs& args) {
  std::string command;
  bool wellFormed = true;
  if (EvaluateIf(shell.dos, shell.session.errorLevel, args.rest, &command, &wellFormed))
    return shell.Run(command);
  // EvaluateIf returns false both for an unmet condition and for a malformed line; only the latter
  // is an error.
  if (!wellFormed) {
    shell.Complain("Syntax error");
    return 1;
  }
  return 0;
}

int For(Interpreter& shell, const CommandArgs& args) {
  std::vector<std::string> commands;
  bool nested = false;
  if (!ExpandFor(shell.dos, args.rest, &commands, &nested)) {
    shell.Complain(nested ? "FOR cannot be nested" : "Syntax error");
    return 1;
  }
  int result = 0;
  // The last command's result stands for the whole loop, and an empty set gives 0.
  for (const std::string& c : commands) result = shell.Run(c);
  return result;
}

int Call(Interpreter& shell, const CommandArgs& args) {
  return shell.session.Run(Trim(args.rest));
}

int Exit(Interpreter& shell, const CommandArgs&) {
  // Only raises a flag; the current line still finishes normally.
  shell.session.leave = true;
  return 0;
}

}  // namespace platform::shell
