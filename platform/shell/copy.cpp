// COPY: files to a directory, to names a pattern gives, to a device, or joined into one file.
#include <cstring>

#include "platform/dos/read_handle.h"
#include "platform/dos/work_file.h"
#include "platform/shell/commands.h"
#include "platform/shell/parsing.h"

namespace platform::shell {
namespace {

// The first name a copy's work file is tried under, in the destination's directory.
constexpr std::string_view kShellWorkName = "COPY$$$$";

// What a COPY's target is; every source goes there the same way.
enum class CopyTarget {
  kDevice,     // PRN, NUL, ...: each source is sent to it as it comes
  kDirectory,  // each source keeps its name in that directory
  kPattern,    // each source takes the name the pattern's "?" and "*" give it
  kFile,       // one file: the first source is copied into it, the others joined after it
};

CopyTarget KindOf(Interpreter& shell, const std::string& target, std::string_view targetName) {
  if (!targetName.empty() && DeviceFromName(targetName).has_value()) return CopyTarget::kDevice;
  if (targetName.empty() || targetName == "." || targetName == ".." || shell.IsDirectory(target))
    return CopyTarget::kDirectory;
  if (HasWildcards(targetName)) return CopyTarget::kPattern;
  return CopyTarget::kFile;
}

// What DOS says when a write to an open destination fails.
std::string WriteFailure(DosFs& dos, int destination, int code, const std::string& destName) {
  if (dos.IsDevice(destination)) return "Write fault error writing device " + destName;
  if (code == kDosWriteProtected)
    return "Write protect error writing drive " + destName.substr(0, 1);
  return "Insufficient disk space";
}

constexpr char kCtrlZ = '\x1a';

// How a file of a COPY is treated: ASCII (/A) reads a source up to its first Ctrl-Z and ends a
// target with one; binary (/B) takes the bytes as they are. Unset: the default for the copy (a
// join is ASCII, a plain copy binary).
enum class CopyMode { kUnset, kAscii, kBinary };

// Copies an open source file (or device) to an open destination handle, up to the source's first
// Ctrl-Z when ascii; the destination takes the source's date and time when keepStamp. False after
// a failure it reported.
bool CopyInto(Interpreter& shell, const std::string& source, int in, int destination,
              const std::string& destName, bool ascii, bool keepStamp) {
  DosFs& dos = shell.dos;
  char buf[32768];
  size_t n, written;
  const bool fromDevice = dos.IsDevice(in);
  for (bool ended = false; !ended;) {
    if (const int r = dos.Read(in, buf, sizeof buf, &n); r != kDosOk) {
      shell.Fail(r, AsciiUpper(source), "Read fault error reading " + AsciiUpper(source));
      return false;
    }
    if (n == 0) break;
    // A file's read comes back short only at its end: no further read is needed to find it.
    ended = n < sizeof buf && !fromDevice;
    if (ascii) {
      if (const char* eof = static_cast<const char*>(std::memchr(buf, kCtrlZ, n))) {
        n = static_cast<size_t>(eof - buf);
        ended = true;
      }
    }
    if (n == 0) break;
    const int w = dos.Write(destination, buf, n, &written);
    if (w != kDosOk || written < n) {
      shell.Fail(w != kDosOk ? w : kDosDiskWrite, destName,
                 WriteFailure(dos, destination, w, destName));
      return false;
    }
  }
  if (keepStamp && !dos.IsDevice(destination) && !dos.IsDevice(in))
    CopyDateTime(dos, in, destination);
  return true;
}

// What DOS says when a finished copy cannot be put in place.
std::string CommitFailure(int code, const std::string& dest) {
  if (code == kDosDiskWrite) return "Insufficient disk space";
  if (code == kDosWriteProtected) return "Write protect error writing drive " + dest.substr(0, 1);
  return "Access denied - " + dest;
}

// The mode /A or /B gives each of a COPY's words (as Words splits them): a switch counts for the
// name just before it and for every name after it, until the next one. For a word that joins
// names ("A+B") the switch after it counts for its last name; `before` is the mode its others
// have.
struct WordMode {
  CopyMode before = CopyMode::kUnset;
  CopyMode mode = CopyMode::kUnset;
};

std::vector<WordMode> WordModes(std::string_view rest) {
  std::vector<WordMode> modes;
  CopyMode current = CopyMode::kUnset;
  bool afterName = false;
  size_t i = 0;
  auto separator = [](char c) { return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '='; };
  while (i < rest.size()) {
    while (i < rest.size() && separator(rest[i])) ++i;
    if (i >= rest.size()) break;
    const size_t start = i++;
    while (i < rest.size() && !separator(rest[i]) && rest[i] != '/') ++i;
    const std::string word = AsciiUpper(rest.substr(start, i - start));
    if (word[0] != '/') {
      modes.push_back({current, current});
      afterName = true;
    } else if (word == "/A" || word == "/B") {
      current = word == "/A" ? CopyMode::kAscii : CopyMode::kBinary;
      if (afterName) modes.back().mode = current;
    }
  }
  return modes;
}

// The source and target of a COPY's words; "A+B" (also "A + B") names sources to be joined, and
// a "+" with nothing after it ("A +,,") joins A alone, into itself. Each source part and the
// target keep their word's mode.
void SplitCopyWords(const std::vector<std::string>& words, const std::vector<WordMode>& modes,
                    std::vector<std::string>* sources, std::vector<CopyMode>* sourceModes,
                    std::string* target, CopyMode* targetMode, bool* plus) {
  std::string expression;
  std::vector<CopyMode> charModes;  // the mode of the word each character came from
  size_t k = 0;
  for (; k < words.size(); ++k) {
    const bool joins = !expression.empty() && (expression.back() == '+' || words[k][0] == '+');
    if (!expression.empty() && !joins) break;
    const WordMode m = k < modes.size() ? modes[k] : WordMode{};
    const size_t lastPlus = words[k].rfind('+');
    const size_t lastStart = lastPlus == std::string::npos ? 0 : lastPlus + 1;
    expression += words[k];
    charModes.insert(charModes.end(), lastStart, m.before);
    charModes.insert(charModes.end(), words[k].size() - lastStart, m.mode);
  }
  if (k < words.size()) {
    *target = words[k];
    *targetMode = k < modes.size() ? modes[k].mode : CopyMode::kUnset;
  }
  *plus = expression.find('+') != std::string::npos;
  size_t start = 0;
  for (size_t at = expression.find('+');; at = expression.find('+', start)) {
    std::string part = expression.substr(start, at == std::string::npos ? at : at - start);
    if (!part.empty()) {
      sources->push_back(part);
      sourceModes->push_back(charModes[start]);
    }
    if (at == std::string::npos) break;
    start = at + 1;
  }
}

// One source file of a COPY: its directory, its name, and whether it is read as ASCII.
struct CopySource {
  std::string dir;
  std::string name;
  CopyMode mode = CopyMode::kUnset;
  bool ascii = false;
};

// What one COPY does: its sources in the order the words give them, and where they go.
struct CopyPlan {
  std::vector<std::string> sourceWords;  // the source words, split at "+"
  std::vector<CopyMode> sourceModes;     // the mode each of them was given
  std::vector<CopySource> sources;       // the files they name
  bool joining = false;                  // a "+" among the sources: joined into one file
  bool concatenating = false;            // several sources into one file: ASCII by default
  CopyMode targetMode = CopyMode::kUnset;
  bool asciiTarget = false;              // a Ctrl-Z ends the target
  bool targetGiven = false;              // the words name a target
  bool manySources = false;              // each source's name is shown as it is copied
  bool intoFirst = false;                // a join without a target goes into its first source
  std::string target;
  std::string targetDir, targetName;
  CopyTarget kind = CopyTarget::kFile;
  bool askBeforeReplacing = false;  // "Overwrite NAME (Yes/No/All)?" before a file is replaced
};

// Whether COPY asks before it replaces a file: typed at the prompt it does, in a batch file it
// does not, as DOS 6.2 has it; COPYCMD and then the command's own /Y or /-Y say otherwise.
bool AsksBeforeReplacing(Interpreter& shell, const std::vector<std::string>& switches) {
  bool ask = shell.session.interactive && shell.session.batch == nullptr;
  const std::string setting = AsciiUpper(Trim(shell.session.env.Get("COPYCMD").value_or("")));
  if (setting == "/Y") ask = false;
  if (setting == "/-Y") ask = true;
  for (const std::string& sw : switches) {
    if (sw == "/Y") ask = false;
    if (sw == "/-Y") ask = true;
  }
  return ask;
}

// The source words and the target; false (after saying so) when there is no source.
bool ReadOperands(Interpreter& shell, const CommandArgs& args, CopyPlan* plan) {
  bool plus = false;
  if (!args.words.empty())
    SplitCopyWords(args.words, WordModes(args.rest), &plan->sourceWords, &plan->sourceModes,
                   &plan->target, &plan->targetMode, &plus);
  if (shell.MissingWords(plan->sourceWords)) return false;
  plan->joining = plus;
  plan->targetGiven = !plan->target.empty();
  plan->manySources = plan->joining || HasWildcards(plan->sourceWords[0]) ||
                      shell.IsDirectory(plan->sourceWords[0]);
  return true;
}

// Each source word expanded into its files; false (after saying so) when there are none.
bool FindSources(Interpreter& shell, CopyPlan* plan) {
  for (size_t w = 0; w < plan->sourceWords.size(); ++w) {
    const std::string& word = plan->sourceWords[w];
    std::string srcDir;
    std::vector<std::string> names;
    if (!shell.Expand(word, &srcDir, &names)) {
      if (plan->joining) continue;  // a join takes the parts there are
      shell.Fail(kDosFileNotFound, AsciiUpper(word), "File not found - " + AsciiUpper(word));
      return false;
    }
    for (std::string& name : names)
      plan->sources.push_back({srcDir, std::move(name), plan->sourceModes[w]});
  }
  if (plan->sources.empty()) {
    shell.Fail(kDosFileNotFound, AsciiUpper(plan->sourceWords[0]),
               "File not found - " + AsciiUpper(plan->sourceWords[0]));
    return false;
  }
  return true;
}

// The target a missing or directory target stands for, and its kind. A join without a target goes
// into its first source, as DOS does; the work file keeps that source whole until the joined file
// takes its place.
void ResolveTarget(Interpreter& shell, CopyPlan* plan) {
  const CopySource& first = plan->sources[0];
  // Named as the target, the first source is appended to as well.
  std::string firstFull, targetFull;
  const bool targetIsFirst = plan->joining && !plan->target.empty() &&
                             shell.dos.FullPath(JoinPath(first.dir, first.name), &firstFull) ==
                                 kDosOk &&
                             shell.dos.FullPath(plan->target, &targetFull) == kDosOk &&
                             firstFull == targetFull;
  plan->intoFirst = plan->joining && (plan->target.empty() || targetIsFirst);
  if (plan->target.empty()) plan->target = plan->intoFirst ? JoinPath(first.dir, first.name) : ".";
  if (plan->joining && shell.IsDirectory(plan->target))
    plan->target = JoinPath(plan->target, first.name);
  std::string_view tDir, tName;
  SplitDosPath(plan->target, &tDir, &tName);
  plan->targetDir = tDir;
  plan->targetName = tName;
  plan->kind = KindOf(shell, plan->target, tName);
  // Sources gathered into one file are text by default, each up to its Ctrl-Z, and one Ctrl-Z
  // ends the result; a plain copy takes the bytes as they are.
  plan->concatenating =
      plan->kind == CopyTarget::kFile && (plan->joining || plan->sources.size() > 1);
  const bool asciiByDefault = plan->concatenating;
  for (CopySource& source : plan->sources)
    source.ascii = source.mode == CopyMode::kUnset ? asciiByDefault : source.mode == CopyMode::kAscii;
  // Without a target word the target takes the mode in force after the last source.
  const CopyMode targetMode = plan->targetGiven ? plan->targetMode : plan->sourceModes.back();
  plan->asciiTarget = plan->kind != CopyTarget::kDevice &&
                      (targetMode == CopyMode::kUnset ? asciiByDefault
                                                      : targetMode == CopyMode::kAscii);
}

// Where one source goes.
std::string DestinationOf(const CopyPlan& plan, const std::string& name) {
  switch (plan.kind) {
    case CopyTarget::kDirectory:
      return JoinPath(plan.target, name);
    case CopyTarget::kPattern:
      return JoinPath(plan.targetDir, ApplyPattern(name, AsciiUpper(plan.targetName)));
    default:
      return plan.target;
  }
}

// Whether source (open as in) and dest are one host file under two names (the same name, two
// drives on one directory, a link): copied, it would be emptied before it is read.
bool OneHostFile(DosFs& dos, const std::string& source, int in, const std::string& dest) {
  std::string srcFull, destFull;
  if (dos.FullPath(source, &srcFull) == kDosOk && dos.FullPath(dest, &destFull) == kDosOk &&
      srcFull == destFull)
    return true;
  HostFileId from, to;
  return dos.GetHostFileId(dest, &to) == kDosOk && dos.GetHostFileId(in, &from) == kDosOk &&
         from == to;
}

// The copying of a COPY's sources. Every file is written under a work name and takes its
// destination's place only when it is whole, so a failed copy leaves the destination as it was.
// A kFile target gathers all of its sources in one work file.
class CopyRun {
 public:
  CopyRun(Interpreter& shell, const CopyPlan& plan)
      : shell_(shell), dos_(shell.dos), plan_(plan), joined_(shell.dos) {}

  // Copies every source; 0, or 1 after a failure. copied() is the count DOS reports.
  int Run() {
    for (size_t i = 0; i < plan_.sources.size(); ++i) {
      const Step step = CopyOne(plan_.sources[i], i == 0);
      if (step == Step::kDeclined) {
        if (plan_.kind == CopyTarget::kFile) break;  // the join's target stays as it was
        continue;
      }
      if (step != Step::kCopied) result_ = 1;
      if (step == Step::kStop) break;
    }
    FinishJoin();
    return result_;
  }
  int copied() const { return copied_; }

 private:
  enum class Step { kCopied, kSkipped, kDeclined, kStop };

  // Asks before an existing file is replaced, when the copy asks: kCopied to go on, kDeclined
  // for No, kStop for Ctrl-C or the end of the input (nothing more is copied).
  Step MayReplace(const std::string& dest, bool first) {
    if (!plan_.askBeforeReplacing || all_ || plan_.kind == CopyTarget::kDevice) return Step::kCopied;
    if (plan_.kind == CopyTarget::kFile && (!first || plan_.intoFirst)) return Step::kCopied;
    uint8_t attributes = 0;
    if (dos_.GetAttributes(dest, &attributes) != kDosOk || (attributes & kAttrDirectory))
      return Step::kCopied;
    std::string_view dir, name;
    SplitDosPath(dest, &dir, &name);
    const int answer =
        shell_.session.Ask("Overwrite " + AsciiUpper(name) + " (Yes/No/All)?", "YNA");
    if (answer == 'A') all_ = true;
    if (answer == 'A' || answer == 'Y') return Step::kCopied;
    return answer == 'N' ? Step::kDeclined : Step::kStop;
  }

  // The keyboard typed into a file, up to Ctrl-Z or F6 (or the end of the input); false when
  // Ctrl-C abandons it. What is typed is shown as it is typed.
  bool ReadConsole(std::string* text) {
    Session& session = shell_.session;
    size_t lineStart = 0;
    bool afterCr = false;
    for (;;) {
      const int key = session.ReadKey();
      if (key == kKeyEnd) return true;
      if (key == kKeyCtrlC) {
        session.err("^C\r\n");
        return false;
      }
      if (key == kKeyCtrlZ || key == kKeyF6) {
        session.err("^Z\r\n");
        return true;
      }
      const bool cr = key == '\r';
      if (key == '\n' && afterCr) {
        afterCr = false;
        continue;
      }
      afterCr = cr;
      if (cr || key == '\n') {
        *text += "\r\n";
        lineStart = text->size();
        session.err("\r\n");
      } else if (key == 8 || key == 0x7f) {
        if (text->size() > lineStart) {
          text->pop_back();
          session.err("\b \b");
        }
      } else if (key > 0 && key < 0x100 && key != 27) {
        *text += static_cast<char>(key);
        session.err(std::string(1, static_cast<char>(key)));
      }
    }
  }

  // COPY CON: what is typed goes to dest as a file's content would.
  Step FromConsole(const std::string& dest) {
    std::string text;
    if (!ReadConsole(&text)) return Step::kStop;  // nothing is written
    int h;
    if (plan_.kind == CopyTarget::kDevice) {
      const std::string device = AsciiUpper(plan_.targetName);
      size_t done = 0;
      if (dos_.Create(dest, &h) != kDosOk || dos_.Write(h, text.data(), text.size(), &done) ||
          dos_.Close(h) != kDosOk) {
        shell_.Fail(kDosWriteFault, device, "Write fault error writing device " + device);
        return Step::kStop;
      }
      return Step::kCopied;
    }
    WorkFile single(dos_);
    WorkFile* out = OutputFor(single, dest);
    if (!out) return Step::kStop;
    if (const int e = text.empty() ? kDosOk : out->Write(text.data(), text.size())) {
      shell_.Fail(e, AsciiUpper(dest), WriteFailure(dos_, out->Handle(), e, AsciiUpper(dest)));
      out->Discard();
      return Step::kStop;
    }
    return PutInPlace(*out, single, dest);
  }

  // The work file dest's content goes into: its own (single) or the join's; null after a
  // failure it reported.
  WorkFile* OutputFor(WorkFile& single, const std::string& dest) {
    WorkFile& out = plan_.kind == CopyTarget::kFile ? joined_ : single;
    if (const int e = out.IsOpen() ? kDosOk : out.Create(dest, kShellWorkName); e != kDosOk) {
      shell_.Fail(e, AsciiUpper(dest), "File creation error");
      return nullptr;
    }
    return &out;
  }

  // A file's own work file takes its destination's place; a join's waits for FinishJoin.
  Step PutInPlace(WorkFile& out, const WorkFile& single, const std::string& dest) {
    if (&out != &single) return Step::kCopied;
    if (int e = out.Commit()) {
      shell_.Fail(e, AsciiUpper(dest), CommitFailure(e, AsciiUpper(dest)));
      return Step::kStop;
    }
    return Step::kCopied;
  }

  Step CopyOne(const CopySource& from, bool first) {
    const std::string source = JoinPath(from.dir, from.name);
    const std::string dest = DestinationOf(plan_, from.name);
    if (DeviceFromName(from.name) == DosDevice::kCon) {
      if (const Step may = MayReplace(dest, first); may != Step::kCopied) return may;
      const Step step = FromConsole(dest);
      if (step == Step::kCopied) ++copied_;
      return step;
    }
    ReadHandle in(dos_);
    if (int e = in.Open(source)) {
      shell_.Fail(e, AsciiUpper(source), CannotOpen(e, source));
      return Step::kSkipped;
    }
    const bool firstIntoItself = plan_.intoFirst && first;
    if (plan_.kind != CopyTarget::kDevice && !firstIntoItself &&
        OneHostFile(dos_, source, in.get(), dest)) {
      in.Close();
      shell_.Complain("File cannot be copied onto itself");
      // Joined without it, the file would lose its own content to the others.
      if (plan_.kind != CopyTarget::kFile) return Step::kSkipped;
      joined_.Discard();
      return Step::kStop;
    }
    if (const Step may = MayReplace(dest, first); may != Step::kCopied) return may;
    if (plan_.manySources) shell_.Say(AsciiUpper(source));
    const Step step = plan_.kind == CopyTarget::kDevice ? ToDevice(source, in, dest, from.ascii)
                                                        : ToFile(source, in, dest, from.ascii);
    if (step == Step::kCopied) ++copied_;
    return step;
  }

  // Sends an open source to the device dest.
  Step ToDevice(const std::string& source, ReadHandle& in, const std::string& dest, bool ascii) {
    const std::string device = AsciiUpper(plan_.targetName);
    int h;
    if (const int e = dos_.Create(dest, &h); e != kDosOk) {
      in.Close();
      shell_.Fail(e, device, "Write fault error writing device " + device);
      return Step::kStop;
    }
    const bool ok = CopyInto(shell_, source, in.get(), h, device, ascii, false);
    in.Close();
    // A printer command that failed is known only once it has taken all of the output.
    const int closed = dos_.Close(h);
    if (ok && closed != kDosOk)
      shell_.Fail(closed, device, "Write fault error writing device " + device);
    return ok && closed == kDosOk ? Step::kCopied : Step::kStop;
  }

  // Copies an open source into dest's work file: its own, put in place at once, or the join's.
  Step ToFile(const std::string& source, ReadHandle& in, const std::string& dest, bool ascii) {
    WorkFile single(dos_);
    WorkFile* out = OutputFor(single, dest);
    if (!out) {
      in.Close();
      return Step::kStop;
    }
    // A join is dated when it is made, as DOS dates it; a copy keeps its source's date.
    bool ok = CopyInto(shell_, source, in.get(), out->Handle(), AsciiUpper(dest), ascii,
                       !plan_.concatenating);
    if (ok && out == &single && plan_.asciiTarget) ok = EndWithCtrlZ(*out, AsciiUpper(dest));
    in.Close();
    if (!ok) {
      out->Discard();  // the destination stays as it was
      return Step::kStop;
    }
    return PutInPlace(*out, single, dest);
  }

  // The Ctrl-Z that ends an ASCII target; false after a failure it reported.
  bool EndWithCtrlZ(WorkFile& out, const std::string& dest) {
    if (const int e = out.Write(&kCtrlZ, 1)) {
      shell_.Fail(e, dest, WriteFailure(dos_, out.Handle(), e, dest));
      return false;
    }
    return true;
  }

  // Puts the joined file in place; a kFile target counts as one file copied, or none.
  void FinishJoin() {
    if (joined_.IsOpen() && plan_.asciiTarget && !EndWithCtrlZ(joined_, AsciiUpper(plan_.target))) {
      joined_.Discard();
      result_ = 1;
      copied_ = 0;
    }
    if (joined_.IsOpen()) {
      if (int e = joined_.Commit()) {
        shell_.Fail(e, AsciiUpper(plan_.target), CommitFailure(e, AsciiUpper(plan_.target)));
        result_ = 1;
        copied_ = 0;
      }
    } else if (plan_.kind == CopyTarget::kFile) {
      copied_ = 0;  // nothing was joined into place
    }
    if (plan_.kind == CopyTarget::kFile && copied_ > 1) copied_ = 1;
  }

  Interpreter& shell_;
  DosFs& dos_;
  const CopyPlan& plan_;
  WorkFile joined_;
  int copied_ = 0;
  int result_ = 0;
  bool all_ = false;  // answered All: no more questions
};

int ReportCopied(Interpreter& shell, int copied, int result) {
  shell.Say(Pad(std::to_string(copied), 9, true) + " file(s) copied");
  return result;
}

}  // namespace

int Copy(Interpreter& shell, const CommandArgs& args) {
  CopyPlan plan;
  if (!ReadOperands(shell, args, &plan)) return 1;
  if (!FindSources(shell, &plan)) return ReportCopied(shell, 0, 1);
  ResolveTarget(shell, &plan);
  plan.askBeforeReplacing = AsksBeforeReplacing(shell, args.switches);
  CopyRun run(shell, plan);
  const int result = run.Run();
  return ReportCopied(shell, run.copied(), result);
}

}  // namespace platform::shell
