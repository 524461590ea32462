// TYPE, DEL and REN.
#include <algorithm>

#include "platform/dos/read_handle.h"
#include "platform/shell/commands.h"
#include "platform/shell/parsing.h"

namespace platform::shell {

int Type(Interpreter& shell, const CommandArgs& args) {
  const auto& words = args.words;
  if (shell.MissingWords(words)) return 1;
  DosFs& dos = shell.dos;
  ReadHandle in(dos);
  if (int e = in.Open(words[0])) {
    shell.Complain(CannotOpen(e, words[0]));
    return 1;
  }
  char buf[4096];
  size_t n;
  // A text file ends at its first Ctrl-Z.
  while (dos.Read(in.get(), buf, sizeof buf, &n) == kDosOk && n > 0) {
    if (shell.StopOnInterrupt()) return 1;
    const std::string_view chunk(buf, n);
    // Without a Ctrl-Z, eof is npos and substr(0, npos) gives the whole chunk. With "ab", Ctrl-Z,
    // "cd" in the buffer, eof is 2, so "ab" is printed and the loop ends.
    const size_t eof = chunk.find('\x1a');
    shell.out(chunk.substr(0, eof));
    if (eof != std::string_view::npos) break;
  }
  return 0;
}

namespace {

// Whether a name pattern matches every name ("*.*", "????????.???", "*.???"), as DOS asks
// before it deletes them all.
bool MatchesEveryName(std::string_view pattern) {
  const size_t dot = pattern.find('.');
  auto all = [](std::string_view part, size_t width) {
    if (part == "*") return true;
    if (part.size() != width) return false;
    return part.find_first_not_of('?') == std::string_view::npos;
  };
  return dot != std::string_view::npos && all(pattern.substr(0, dot), 8) &&
         all(pattern.substr(dot + 1), 3);
}

}  // namespace

int Del(Interpreter& shell, const CommandArgs& args) {
  const auto& words = args.words;
  if (shell.MissingWords(words)) return 1;
  const bool each = std::find(args.switches.begin(), args.switches.end(), "/P") != args.switches.end();
  std::string dir;
  std::vector<std::string> names;
  const std::string& word = words[0];
  std::string_view wordDir, wordName;
  SplitDosPath(word, &wordDir, &wordName);
  // A directory (".", "\", "SUB") stands for all its files, as "*.*" does.
  const bool everything =
      (!HasWildcards(word) && shell.IsDirectory(word)) || MatchesEveryName(AsciiUpper(wordName));
  // The names are all gathered before the first delete, so deleting cannot disturb the search. It
  // also comes before the question below, which is therefore not asked when nothing matches.
  if (!shell.Expand(word, &dir, &names)) {
    shell.Complain("File not found");
    return 1;
  }
  Session& session = shell.session;
  // With /P each file gets its own question in the loop, so the one for the whole directory is
  // left out.
  if (everything && !each) {
    // Only Y deletes them: N, Ctrl-C and the end of the input keep every one.
    if (session.Ask("All files in directory will be deleted!\r\nAre you sure (Y/N)?", "YN") != 'Y')
      return 0;
  }
  int result = 0;
  for (const std::string& n : names) {
    const std::string path = JoinPath(dir, n);
    if (each) {
      std::string full;
      // The full path is only for the question; when it cannot be had, the joined path in capitals
      // is shown instead.
      if (shell.dos.FullPath(path, &full) != kDosOk) full = AsciiUpper(path);
      const int answer = session.Ask(full + ",    Delete (Y/N)?", "YN");
      if (answer == kKeyCtrlC || answer == kKeyEnd) return result;  // none after it either
      if (answer != 'Y') continue;
    }
    // A failed delete sets result to 1 but does not end the loop, so the names after it are still
    // tried.
    int e = shell.dos.Delete(path);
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
  if (shell.MissingWords(words, 2)) return 1;
  std::string_view targetDir, targetName;
  SplitDosPath(words[1], &targetDir, &targetName);
  // The new name may not carry a directory, because each file stays in the one it was found in:
  // dir is joined to both names below.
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
    // The target is worked out anew for each file: with "*.BAK", "B.TXT" becomes "B.BAK". A rename
    // that fails is reported and the rest go on.
    std::string to = ApplyPattern(n, AsciiUpper(targetName));
    if (shell.dos.Rename(JoinPath(dir, n), JoinPath(dir, to)) != kDosOk) {
      shell.Complain("Duplicate file name or file not found");
      result = 1;
    }
  }
  return result;
}

}  // namespace platform::shell
