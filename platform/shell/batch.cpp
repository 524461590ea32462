// Batch files run by the interpreter: each line shown after the prompt before it runs (unless
// ECHO is OFF or the line starts with @), replaceable parameters, labels and GOTO, IF, FOR, CALL
// and SHIFT.
#include "platform/shell/batch.h"

#include "platform/dos/read_handle.h"
#include "platform/shell/interpreter.h"
#include "platform/shell/parsing.h"
#include "platform/shell/prompt.h"

namespace platform::shell {
namespace {

constexpr int kMaxBatchDepth = 16;

// IF EXIST: a file matches, or a device name stands in a directory that exists (NUL is in every
// one, so DIR\NUL is DOS's test for a directory).
bool Exists(DosFs& dos, const std::string& name) {
  DosDirEntry entry;
  if (dos.FindFirst(name, 0, &entry) == kDosOk) return true;
  std::string_view dir, last;
  SplitDosPath(name, &dir, &last);
  if (last.empty() || HasWildcards(last) || !DeviceFromName(last)) return false;
  if (dir.empty() || dir == "\\" || (dir.size() == 2 && dir[1] == ':')) return true;
  std::string d(dir);
  if (d.size() > 1 && d.back() == '\\' && d[d.size() - 2] != ':') d.pop_back();
  uint8_t attributes = 0;
  return dos.GetAttributes(d, &attributes) == kDosOk && (attributes & kAttrDirectory);
}

// Makes the files a line's ">" and ">>" name, as the redirection would before the command runs:
// ">" empties its file, ">>" makes a missing one.
void MakeRedirectionTargets(DosFs& dos, std::string_view line) {
  std::string rest(line), target;
  bool append = false;
  while (TakeRedirection(&rest, &target, &append)) {
    if (target.empty() || DeviceFromName(target.substr(target.find_last_of("\\:") + 1))) continue;
    // Nothing is written through these handles: their closes have nothing to lose.
    int h = -1;
    if (append && dos.Open(target, DosAccess::kWrite, &h) == kDosOk) {
      static_cast<void>(dos.Close(h));
      continue;
    }
    if (append) {
      ReadHandle there(dos);
      if (there.Open(target) != kDosFileNotFound) continue;  // there, if not for writing
    }
    if (dos.Create(target, &h) == kDosOk) static_cast<void>(dos.Close(h));
  }
}

// Ctrl-C at the prompt asks, as DOS asks, whether to end the batch job; only Y or N answers
// (no key left to read counts as Y). True when it is to end.
bool EndOnInterrupt(Session& session) {
  if (session.terminating) return true;
  if (!session.Interrupted()) return false;
  const int key = session.Ask("\r\nTerminate batch job (Y/N)? ", "YN");
  session.terminating = key != 'N';
  return session.terminating;
}

// A line as ECHO ON shows it: a blank line, the prompt, the line.
void Show(Session& session, std::string_view line) {
  if (!session.echo) return;
  session.out("\r\n" + session.PromptText() + std::string(line) + "\r\n");
}

std::string Argument(const BatchFile& b, size_t k) {
  return b.shift + k < b.args.size() ? b.args[b.shift + k] : std::string();
}

// %0 to %9 replaced by the batch file and its arguments (empty past the last), %NAME% by the
// environment variable (empty when unset; blanks in NAME count), %% by %; a % that opens nothing
// is dropped, as DOS drops it.
std::string ExpandLine(const Session& session, const BatchFile& b, const std::string& line) {
  std::string expanded;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '%') {
      expanded += line[i];
    } else if (i + 1 == line.size()) {
      // a % at the end opens nothing
    } else if (line[i + 1] >= '0' && line[i + 1] <= '9') {
      expanded += Argument(b, static_cast<size_t>(line[++i] - '0'));
    } else if (line[i + 1] == '%') {
      expanded += '%';
      ++i;
    } else if (size_t end = line.find('%', i + 1); end != std::string::npos) {
      expanded += session.env.Get(AsciiUpper(line.substr(i + 1, end - i - 1))).value_or("");
      i = end;
    }
  }
  return expanded;
}

// Where GOTO goes: the line after the label (labels compare in upper case, on their first eight
// characters, as DOS compares them). GOTO takes the first word after it: "GOTO END NOW" and
// "GOTO END,X" go to END.
bool FindLabel(const BatchFile& b, std::string_view label, size_t* line) {
  label = Trim(label);
  label = label.substr(0, label.find_first_of(" \t,;="));
  const std::string wanted = AsciiUpper(label).substr(0, 8);
  for (size_t k = 0; k < b.lines.size(); ++k) {
    std::string_view l = Trim(b.lines[k]);
    if (l.empty() || l[0] != ':') continue;
    std::string_view name = Trim(l.substr(1));
    name = name.substr(0, name.find_first_of(" \t"));
    if (AsciiUpper(name).substr(0, 8) == wanted) {
      *line = k + 1;
      return true;
    }
  }
  return false;
}

void RunBatchLine(Session& session, BatchFile& b, std::string_view line);

// GOTO: the next line is the one after the label; a missing label ends the file.
void Goto(Session& session, BatchFile& b, std::string_view rest) {
  std::string_view label = Trim(rest);
  if (!label.empty() && label[0] == ':') label = label.substr(1);
  size_t target = 0;
  if (!FindLabel(b, label, &target)) {
    session.err("Label not found\r\n");
    b.stop = true;
    return;
  }
  b.next = target;
  b.jumped = true;
}

void RunIf(Session& session, BatchFile& b, std::string_view cmd, std::string_view rest) {
  // The line's redirections are made before the condition is looked at, as DOS makes them: a
  // false IF still leaves its ">" file, empty.
  MakeRedirectionTargets(session.dos, cmd);
  std::string command;
  bool ok = true;
  if (EvaluateIf(session.dos, session.errorLevel, rest, &command, &ok)) {
    RunBatchLine(session, b, command);
  } else if (!ok) {
    session.err("Syntax error\r\n");
  }
}

void RunFor(Session& session, BatchFile& b, std::string_view rest) {
  std::vector<std::string> commands;
  bool nested = false;
  if (!ExpandFor(session.dos, rest, &commands, &nested)) {
    session.err(nested ? "FOR cannot be nested\r\n" : "Syntax error\r\n");
    return;
  }
  // Each round's command is shown as it runs, after the FOR line itself; a GOTO leaves the loop.
  b.jumped = false;
  for (const std::string& c : commands) {
    if (EndOnInterrupt(session)) {
      b.stop = true;
      return;
    }
    const std::string_view shown = Trim(c);
    if (!shown.empty() && shown[0] != '@') Show(session, shown);
    RunBatchLine(session, b, c);
    if (b.stop || b.jumped) return;
  }
}

// CALL: the other batch file runs and this one goes on after it. Without CALL another batch
// file takes over for good: this one ends when it does.
void RunCommand(Session& session, BatchFile& b, const std::string& word, std::string_view cmd,
                std::string_view rest) {
  const int started = session.batchesStarted;
  session.Run(word == "CALL" ? Trim(rest) : cmd);
  if (word != "CALL" && session.batchesStarted != started) b.stop = true;
}

// One line of the file (or the command of an IF or FOR on it), already shown or not to be.
void RunBatchLine(Session& session, BatchFile& b, std::string_view line) {
  std::string_view cmd = Trim(line);
  if (!cmd.empty() && cmd[0] == '@') cmd = Trim(cmd.substr(1));
  if (cmd.empty() || cmd[0] == ':') return;
  std::string word;
  std::string_view rest;
  SplitCommandWord(cmd, &word, &rest);
  if (word == "REM") return;
  if (word == "GOTO") {
    Goto(session, b, rest);
  } else if (word == "SHIFT") {
    if (b.shift < b.args.size()) ++b.shift;
  } else if (word == "IF") {
    RunIf(session, b, cmd, rest);
  } else if (word == "FOR") {
    RunFor(session, b, rest);
  } else {
    RunCommand(session, b, word, cmd, rest);
  }
}

// The file's lines, read through the DOS file layer as every file is; 0 or the DOS error.
int ReadLines(DosFs& dos, const std::string& dosPath, std::vector<std::string>* lines) {
  ReadHandle in(dos);
  if (int e = in.Open(dosPath)) return e;
  std::string text;
  char buffer[4096];
  size_t got = 0;
  int e = kDosOk;
  while ((e = dos.Read(in.get(), buffer, sizeof buffer, &got)) == kDosOk && got > 0)
    text.append(buffer, got);
  if (e != kDosOk) return e;
  // A Ctrl-Z ends the file, as editors and COPY CON leave one.
  if (const size_t eof = text.find('\x1a'); eof != std::string::npos) text.resize(eof);
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines->push_back(std::move(line));
    at = end + 1;
  }
  return kDosOk;
}

}  // namespace

bool EvaluateIf(DosFs& dos, int errorLevel, std::string_view rest, std::string* command,
                bool* wellFormed) {
  *wellFormed = true;
  std::string_view text = TrimLeft(rest);
  auto takeWord = [&text]() {
    text = TrimLeft(text);
    const size_t end = text.find_first_of(" \t");
    std::string word(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end);
    return word;
  };
  bool negate = false;
  std::string first = takeWord();
  if (AsciiUpper(first) == "NOT") {
    negate = true;
    first = takeWord();
  }
  bool holds;
  if (AsciiUpper(first) == "ERRORLEVEL") {
    const std::string number = takeWord();
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
      *wellFormed = false;
      return false;
    }
    holds = errorLevel >= std::stoi(number.substr(0, 4));
  } else if (AsciiUpper(first) == "EXIST") {
    const std::string name = takeWord();
    if (name.empty()) {
      *wellFormed = false;
      return false;
    }
    holds = Exists(dos, name);
  } else {
    // s1==s2: the two strings compare exactly; the == may stand inside the first word.
    std::string all = first + std::string(text);
    const size_t equals = all.find("==");
    if (equals == std::string::npos) {
      *wellFormed = false;
      return false;
    }
    const std::string left(Trim(all.substr(0, equals)));
    std::string_view after = TrimLeft(std::string_view(all).substr(equals + 2));
    const size_t end = after.find_first_of(" \t");
    const std::string right(after.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : after.substr(end);
    holds = left == right;
    *command = std::string(Trim(text));
    if (command->empty()) *wellFormed = false;
    return *wellFormed && holds != negate;
  }
  *command = std::string(Trim(text));
  if (command->empty()) *wellFormed = false;
  return *wellFormed && holds != negate;
}

bool ExpandFor(DosFs& dos, std::string_view rest, std::vector<std::string>* commands,
               bool* nested) {
  // FOR %V IN (set) DO command
  *nested = false;
  std::string_view text = Trim(rest);
  if (text.size() < 2 || text[0] != '%') return false;
  const std::string variable(text.substr(0, 2));
  text = TrimLeft(text.substr(2));
  if (AsciiUpper(text.substr(0, 2)) != "IN") return false;
  text = TrimLeft(text.substr(2));
  if (text.empty() || text[0] != '(') return false;
  const size_t close = text.find(')');
  if (close == std::string_view::npos) return false;
  const std::string_view set = text.substr(1, close - 1);
  text = TrimLeft(text.substr(close + 1));
  if (AsciiUpper(text.substr(0, 2)) != "DO") return false;
  const std::string command(Trim(text.substr(2)));
  if (command.empty()) return false;
  {
    std::string word;
    std::string_view after;
    SplitCommandWord(TrimLeft(std::string_view(command).substr(command[0] == '@')), &word, &after);
    if (word == "FOR") {
      *nested = true;
      return false;
    }
  }
  std::vector<std::string> items;
  std::vector<std::string> switches;
  for (const std::string& item : Words(set, &switches)) {
    if (!HasWildcards(item)) {
      items.push_back(item);
      continue;
    }
    std::string_view dir, name;
    SplitDosPath(item, &dir, &name);
    DosSearch search;
    DosDirEntry entry;
    for (int r = dos.FindFirst(item, 0, &search, &entry); r == kDosOk;
         r = dos.FindNext(&search, &entry))
      items.push_back(std::string(dir) + entry.name);
  }
  for (const std::string& item : items) {
    std::string c;
    for (size_t at = 0; at < command.size();) {
      if (command.compare(at, variable.size(), variable) == 0) {
        c += item;
        at += variable.size();
      } else {
        c += command[at++];
      }
    }
    commands->push_back(c);
  }
  return true;
}

std::vector<std::string> SplitBatchParameters(std::string_view tail) {
  std::vector<std::string> parameters;
  const auto separator = [](char c) {
    return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '=';
  };
  for (size_t i = 0; i < tail.size();) {
    while (i < tail.size() && separator(tail[i])) ++i;
    const size_t start = i;
    while (i < tail.size() && !separator(tail[i])) ++i;
    if (i > start) parameters.emplace_back(tail.substr(start, i - start));
  }
  return parameters;
}

int RunBatch(Session& session, const std::string& dosPath, std::string_view typed,
             std::string_view tail, int* exitCode) {
  // A batch file that starts itself would go on until the stack ran out.
  if (session.batchDepth >= kMaxBatchDepth) return kDosNotEnoughMemory;
  BatchFile b;
  if (int e = ReadLines(session.dos, dosPath, &b.lines)) return e;
  b.args = SplitBatchParameters(tail);
  b.args.insert(b.args.begin(), std::string(Trim(typed)));
  ++session.batchesStarted;
  struct Leave {
    Session& session;
    BatchFile* caller = session.batch;
    bool echo = session.echo;
    ~Leave() {
      session.batch = caller;
      session.echo = echo;  // the caller's echo state comes back
      if (--session.batchDepth == 0) session.terminating = false;  // the whole job has ended
    }
  } leave{session};
  ++session.batchDepth;
  session.batch = &b;
  // A GOTO that loops for ever is the batch file's own doing, as on DOS; Ctrl-C at the prompt
  // asks whether to end it.
  while (!b.stop && b.next < b.lines.size()) {
    if (EndOnInterrupt(session)) break;
    const std::string line = ExpandLine(session, b, b.lines[b.next++]);
    const std::string_view shown = Trim(line);
    if (!shown.empty() && shown[0] != '@' && shown[0] != ':') Show(session, shown);
    RunBatchLine(session, b, line);
  }
  if (exitCode) *exitCode = session.errorLevel;
  return kDosOk;
}

}  // namespace platform::shell
