// COPY: files to a directory, to names a pattern gives, to a device, or joined into one file.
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

// Copies an open source file (or device) to an open destination handle; false after a failure it
// reported.
bool CopyInto(Interpreter& shell, const std::string& source, int in, int destination,
              const std::string& destName) {
  DosFs& dos = shell.dos;
  char buf[32768];
  size_t n, written;
  for (;;) {
    if (const int r = dos.Read(in, buf, sizeof buf, &n); r != kDosOk) {
      shell.Fail(r, Upper(source), "Read fault error reading " + Upper(source));
      return false;
    }
    if (n == 0) break;
    const int w = dos.Write(destination, buf, n, &written);
    if (w != kDosOk || written < n) {
      shell.Fail(w != kDosOk ? w : kDosDiskWrite, destName,
                 WriteFailure(dos, destination, w, destName));
      return false;
    }
  }
  if (!dos.IsDevice(destination) && !dos.IsDevice(in)) {
    uint32_t stamp;
    if (dos.GetDateTime(in, &stamp) == kDosOk) dos.SetDateTime(destination, stamp);
  }
  return true;
}

// What DOS says when a finished copy cannot be put in place.
std::string CommitFailure(int code, const std::string& dest) {
  if (code == kDosDiskWrite) return "Insufficient disk space";
  if (code == kDosWriteProtected) return "Write protect error writing drive " + dest.substr(0, 1);
  return "Access denied - " + dest;
}

// The source and target of a COPY's words; "A+B" (also "A + B") names sources to be joined.
void SplitCopyWords(const std::vector<std::string>& words, std::vector<std::string>* sources,
                    std::string* target) {
  std::string expression;
  size_t k = 0;
  for (; k < words.size(); ++k) {
    const bool joins = !expression.empty() && (expression.back() == '+' || words[k][0] == '+');
    if (!expression.empty() && !joins) break;
    expression += words[k];
  }
  if (k < words.size()) *target = words[k];
  size_t start = 0;
  for (size_t plus = expression.find('+');; plus = expression.find('+', start)) {
    std::string part = expression.substr(start, plus == std::string::npos ? plus : plus - start);
    if (!part.empty()) sources->push_back(part);
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
}

// One source file of a COPY: its directory and its name.
struct CopySource {
  std::string dir;
  std::string name;
};

// What one COPY does: its sources in the order the words give them, and where they go.
struct CopyPlan {
  std::vector<std::string> sourceWords;  // the source words, split at "+"
  std::vector<CopySource> sources;       // the files they name
  bool joining = false;                  // more than one source word: joined into one file
  bool manySources = false;              // each source's name is shown as it is copied
  bool intoFirst = false;                // a join without a target goes into its first source
  std::string target;
  std::string targetDir, targetName;
  CopyTarget kind = CopyTarget::kFile;
};

// The source words and the target; false (after saying so) when there is no source.
bool ReadOperands(Interpreter& shell, const std::vector<std::string>& words, CopyPlan* plan) {
  if (!words.empty()) SplitCopyWords(words, &plan->sourceWords, &plan->target);
  if (plan->sourceWords.empty()) {
    shell.Complain("Required parameter missing");
    return false;
  }
  plan->joining = plan->sourceWords.size() > 1;
  plan->manySources = plan->joining || HasWildcards(plan->sourceWords[0]) ||
                      shell.IsDirectory(plan->sourceWords[0]);
  return true;
}

// Each source word expanded into its files; false (after saying so) when there are none.
bool FindSources(Interpreter& shell, CopyPlan* plan) {
  for (const std::string& word : plan->sourceWords) {
    std::string srcDir;
    std::vector<std::string> names;
    if (!shell.Expand(word, &srcDir, &names)) {
      if (plan->joining) continue;  // a join takes the parts there are
      shell.Fail(kDosFileNotFound, Upper(word), "File not found - " + Upper(word));
      return false;
    }
    for (std::string& name : names) plan->sources.push_back({srcDir, std::move(name)});
  }
  if (plan->sources.empty()) {
    shell.Fail(kDosFileNotFound, Upper(plan->sourceWords[0]),
               "File not found - " + Upper(plan->sourceWords[0]));
    return false;
  }
  return true;
}

// The target a missing or directory target stands for, and its kind. A join without a target goes
// into its first source, as DOS does; the work file keeps that source whole until the joined file
// takes its place.
void ResolveTarget(Interpreter& shell, CopyPlan* plan) {
  const CopySource& first = plan->sources[0];
  plan->intoFirst = plan->joining && plan->target.empty();
  if (plan->target.empty()) plan->target = plan->intoFirst ? JoinPath(first.dir, first.name) : ".";
  if (plan->joining && shell.IsDirectory(plan->target))
    plan->target = JoinPath(plan->target, first.name);
  std::string_view tDir, tName;
  SplitDosPath(plan->target, &tDir, &tName);
  plan->targetDir = tDir;
  plan->targetName = tName;
  plan->kind = KindOf(shell, plan->target, tName);
}

// Where one source goes.
std::string DestinationOf(const CopyPlan& plan, const std::string& name) {
  switch (plan.kind) {
    case CopyTarget::kDirectory:
      return JoinPath(plan.target, name);
    case CopyTarget::kPattern:
      return JoinPath(plan.targetDir, ApplyPattern(name, Upper(plan.targetName)));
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
      if (step != Step::kCopied) result_ = 1;
      if (step == Step::kStop) break;
    }
    FinishJoin();
    return result_;
  }
  int copied() const { return copied_; }

 private:
  enum class Step { kCopied, kSkipped, kStop };

  Step CopyOne(const CopySource& from, bool first) {
    const std::string source = JoinPath(from.dir, from.name);
    const std::string dest = DestinationOf(plan_, from.name);
    int in;
    if (int e = dos_.Open(source, DosAccess::kRead, &in)) {
      shell_.Fail(e, Upper(source),
                  (e == kDosPathNotFound ? "Path not found - " : "File not found - ") +
                      Upper(source));
      return Step::kSkipped;
    }
    const bool firstIntoItself = plan_.intoFirst && first;
    if (plan_.kind != CopyTarget::kDevice && !firstIntoItself &&
        OneHostFile(dos_, source, in, dest)) {
      dos_.Close(in);
      shell_.Complain("File cannot be copied onto itself");
      // Joined without it, the file would lose its own content to the others.
      if (plan_.kind != CopyTarget::kFile) return Step::kSkipped;
      joined_.Discard();
      return Step::kStop;
    }
    if (plan_.manySources) shell_.Say(Upper(source));
    const Step step =
        plan_.kind == CopyTarget::kDevice ? ToDevice(source, in, dest) : ToFile(source, in, dest);
    if (step == Step::kCopied) ++copied_;
    return step;
  }

  // Sends an open source to the device dest.
  Step ToDevice(const std::string& source, int in, const std::string& dest) {
    const std::string device = Upper(plan_.targetName);
    int h;
    if (const int e = dos_.Create(dest, &h); e != kDosOk) {
      dos_.Close(in);
      shell_.Fail(e, device, "Write fault error writing device " + device);
      return Step::kStop;
    }
    const bool ok = CopyInto(shell_, source, in, h, device);
    dos_.Close(in);
    // A printer command that failed is known only once it has taken all of the output.
    const int closed = dos_.Close(h);
    if (ok && closed != kDosOk)
      shell_.Fail(closed, device, "Write fault error writing device " + device);
    return ok && closed == kDosOk ? Step::kCopied : Step::kStop;
  }

  // Copies an open source into dest's work file: its own, put in place at once, or the join's.
  Step ToFile(const std::string& source, int in, const std::string& dest) {
    WorkFile single(dos_);
    WorkFile& out = plan_.kind == CopyTarget::kFile ? joined_ : single;
    if (const int e = out.IsOpen() ? kDosOk : out.Create(dest, kShellWorkName); e != kDosOk) {
      dos_.Close(in);
      shell_.Fail(e, Upper(dest), "File creation error");
      return Step::kStop;
    }
    const bool ok = CopyInto(shell_, source, in, out.Handle(), Upper(dest));
    dos_.Close(in);
    if (!ok) {
      out.Discard();  // the destination stays as it was
      return Step::kStop;
    }
    if (&out == &single) {
      if (int e = out.Commit()) {
        shell_.Fail(e, Upper(dest), CommitFailure(e, Upper(dest)));
        return Step::kStop;
      }
    }
    return Step::kCopied;
  }

  // Puts the joined file in place; a kFile target counts as one file copied, or none.
  void FinishJoin() {
    if (joined_.IsOpen()) {
      if (int e = joined_.Commit()) {
        shell_.Fail(e, Upper(plan_.target), CommitFailure(e, Upper(plan_.target)));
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
};

int ReportCopied(Interpreter& shell, int copied, int result) {
  shell.Say(Pad(std::to_string(copied), 9, true) + " file(s) copied");
  return result;
}

}  // namespace

int Copy(Interpreter& shell, const CommandArgs& args) {
  CopyPlan plan;
  if (!ReadOperands(shell, args.words, &plan)) return 1;
  if (!FindSources(shell, &plan)) return ReportCopied(shell, 0, 1);
  ResolveTarget(shell, &plan);
  CopyRun run(shell, plan);
  const int result = run.Run();
  return ReportCopied(shell, run.copied(), result);
}

}  // namespace platform::shell
