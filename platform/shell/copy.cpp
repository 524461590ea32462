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

// Copies an open source file (or device) to an open destination handle; false after a failure it
// reported.
bool CopyInto(Interpreter& shell, const std::string& source, int in, int destination,
              const std::string& destName) {
  DosFs& dos = shell.dos;
  char buf[32768];
  size_t n, written;
  bool ok = true;
  while (ok) {
    if (dos.Read(in, buf, sizeof buf, &n) != kDosOk) {
      shell.Complain("Read fault error reading " + Upper(source));
      ok = false;
      break;
    }
    if (n == 0) break;
    int w = dos.Write(destination, buf, n, &written);
    if (w != kDosOk || written < n) {
      if (dos.IsDevice(destination))
        shell.Complain("Write fault error writing device " + destName);
      else if (w == kDosWriteProtected)
        shell.Complain("Write protect error writing drive " + destName.substr(0, 1));
      else
        shell.Complain("Insufficient disk space");
      ok = false;
    }
  }
  if (ok && !dos.IsDevice(destination) && !dos.IsDevice(in)) {
    uint32_t stamp;
    if (dos.GetDateTime(in, &stamp) == kDosOk) dos.SetDateTime(destination, stamp);
  }
  return ok;
}

}  // namespace

// What DOS says when a finished copy cannot be put in place.
static std::string CommitFailure(int code, const std::string& dest) {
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

int Copy(Interpreter& shell, const CommandArgs& args) {
  const auto& words = args.words;
  if (words.empty()) {
    shell.Complain("Required parameter missing");
    return 1;
  }
  DosFs& dos = shell.dos;
  std::vector<std::string> specs;
  std::string target;
  SplitCopyWords(words, &specs, &target);
  if (specs.empty()) {
    shell.Complain("Required parameter missing");
    return 1;
  }
  const bool joining = specs.size() > 1;
  const bool manySources = joining || HasWildcards(specs[0]) || shell.IsDirectory(specs[0]);
  int copied = 0;
  auto report = [&](int result) {
    shell.Say(Pad(std::to_string(copied), 9, true) + " file(s) copied");
    return result;
  };
  // Each source file as its directory and name, in the order the words give them.
  std::vector<std::pair<std::string, std::string>> sources;
  for (const std::string& spec : specs) {
    std::string srcDir;
    std::vector<std::string> names;
    if (!shell.Expand(spec, &srcDir, &names)) {
      if (joining) continue;  // a join takes the parts there are
      shell.Complain("File not found - " + Upper(spec));
      return report(1);
    }
    for (std::string& name : names) sources.emplace_back(srcDir, std::move(name));
  }
  if (sources.empty()) {
    shell.Complain("File not found - " + Upper(specs[0]));
    return report(1);
  }
  // A join without a target goes into its first source, as DOS does; the work file keeps that
  // source whole until the joined file takes its place.
  const bool intoFirst = joining && target.empty();
  if (target.empty()) target = intoFirst ? JoinPath(sources[0].first, sources[0].second) : ".";
  if (joining && shell.IsDirectory(target)) target = JoinPath(target, sources[0].second);
  std::string_view tDir, tName;
  SplitDosPath(target, &tDir, &tName);
  const CopyTarget kind = KindOf(shell, target, tName);
  const std::string deviceName = Upper(std::string(tName));
  // Every file is written under a work name and takes its destination's place only when it is
  // whole, so a failed copy leaves the destination as it was. A kFile target gathers all of its
  // sources in one work file.
  WorkFile joined(dos);
  int result = 0;
  for (const auto& [srcDir, name] : sources) {
    const std::string source = JoinPath(srcDir, name);
    const std::string dest = kind == CopyTarget::kDirectory ? JoinPath(target, name)
                             : kind == CopyTarget::kPattern
                                 ? JoinPath(tDir, ApplyPattern(name, Upper(tName)))
                                 : target;
    int in;
    if (int e = dos.Open(source, DosAccess::kRead, &in)) {
      shell.Complain((e == kDosPathNotFound ? "Path not found - " : "File not found - ") +
                     Upper(source));
      result = 1;
      continue;
    }
    std::string srcFull, destFull;
    HostFileId from, to;
    // One host file under two names (the same name, two drives on one directory, a link) would
    // be emptied before it is read.
    const bool firstIntoItself = intoFirst && &name == &sources[0].second;
    if (kind != CopyTarget::kDevice && !firstIntoItself &&
        ((dos.FullPath(source, &srcFull) == kDosOk && dos.FullPath(dest, &destFull) == kDosOk &&
          srcFull == destFull) ||
         (dos.GetHostFileId(dest, &to) == kDosOk && dos.GetHostFileId(in, &from) == kDosOk &&
          from == to))) {
      dos.Close(in);
      shell.Complain("File cannot be copied onto itself");
      result = 1;
      // Joined without it, the file would lose its own content to the others.
      if (kind == CopyTarget::kFile) {
        joined.Discard();
        break;
      }
      continue;
    }
    if (manySources) shell.Say(Upper(source));
    if (kind == CopyTarget::kDevice) {
      int h;
      if (dos.Create(dest, &h) != kDosOk) {
        dos.Close(in);
        shell.Complain("Write fault error writing device " + deviceName);
        result = 1;
        break;
      }
      const bool ok = CopyInto(shell, source, in, h, deviceName);
      dos.Close(in);
      const int closed = dos.Close(h);
      if (ok && closed != kDosOk) shell.Complain("Write fault error writing device " + deviceName);
      if (!ok || closed != kDosOk) {
        result = 1;
        break;
      }
      ++copied;
      continue;
    }
    WorkFile single(dos);
    WorkFile& out = kind == CopyTarget::kFile ? joined : single;
    if (!out.IsOpen() && out.Create(dest, kShellWorkName) != kDosOk) {
      dos.Close(in);
      shell.Complain("File creation error");
      result = 1;
      break;
    }
    const bool ok = CopyInto(shell, source, in, out.Handle(), Upper(dest));
    dos.Close(in);
    if (!ok) {
      out.Discard();  // the destination stays as it was
      result = 1;
      break;
    }
    if (&out == &single) {
      if (int e = out.Commit()) {
        shell.Complain(CommitFailure(e, Upper(dest)));
        result = 1;
        break;
      }
    }
    ++copied;
  }
  if (joined.IsOpen()) {
    if (int e = joined.Commit()) {
      shell.Complain(CommitFailure(e, Upper(target)));
      result = 1;
      copied = 0;
    }
  } else if (kind == CopyTarget::kFile) {
    copied = 0;  // nothing was joined into place
  }
  if (kind == CopyTarget::kFile && copied > 1) copied = 1;  // joined into one file
  return report(result);
}

}  // namespace platform::shell
