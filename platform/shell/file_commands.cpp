// TYPE, DEL and REN.
#include "platform/shell/commands.h"
#include "platform/shell/parsing.h"

namespace platform::shell {

int Type(Interpreter& shell, const CommandArgs& args) {
  const auto& words = args.words;
  if (words.empty()) {
    shell.Complain("Required parameter missing");
    return 1;
  }
  DosFs& dos = shell.dos;
  int h;
  if (int e = dos.Open(words[0], DosAccess::kRead, &h)) {
    shell.Complain(CannotOpen(e, words[0]));
    return 1;
  }
  char buf[4096];
  size_t n;
  // A text file ends at its first Ctrl-Z.
  while (dos.Read(h, buf, sizeof buf, &n) == kDosOk && n > 0) {
    const std::string_view chunk(buf, n);
    const size_t eof = chunk.find('\x1a');
    shell.out(chunk.substr(0, eof));
    if (eof != std::string_view::npos) break;
  }
  dos.Close(h);
  return 0;
}

int Del(Interpreter& shell, const CommandArgs& args) {
  const auto& words = args.words;
  if (words.empty()) {
    shell.Complain("Required parameter missing");
    return 1;
  }
  std::string dir;
  std::vector<std::string> names;
  if (!shell.Expand(words[0], &dir, &names)) {
    shell.Complain("File not found");
    return 1;
  }
  int result = 0;
  for (const std::string& n : names) {
    int e = shell.dos.Delete(JoinPath(dir, n));
    if (e == kDosFileNotFound || e == kDosPathNotFound) {
      shell.Complain("File not found");
      result = 1;
    } else if (e) {
      shell.Complain("Access denied");
      result = 1;
    }
  }
  return result;
}

int Ren(Interpreter& shell, const CommandArgs& args) {
  const auto& words = args.words;
  if (words.size() < 2) {
    shell.Complain("Required parameter missing");
    return 1;
  }
  std::string_view targetDir, targetName;
  SplitDosPath(words[1], &targetDir, &targetName);
  if (!targetDir.empty()) {
    shell.Complain("Invalid parameter");
    return 1;
  }
  std::string dir;
  std::vector<std::string> names;
  if (!shell.Expand(words[0], &dir, &names)) {
    shell.Complain("Duplicate file name or file not found");
    return 1;
  }
  int result = 0;
  for (const std::string& n : names) {
    std::string to = ApplyPattern(n, Upper(targetName));
    if (shell.dos.Rename(JoinPath(dir, n), JoinPath(dir, to)) != kDosOk) {
      shell.Complain("Duplicate file name or file not found");
      result = 1;
    }
  }
  return result;
}

}  // namespace platform::shell
