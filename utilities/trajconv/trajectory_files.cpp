#include "utilities/trajconv/trajectory_files.h"

#include <optional>

#include "platform/dos/work_file.h"
#include "utilities/common/file_discovery.h"
#include "utilities/trajconv/renumber.h"

namespace trajconv {
namespace {

constexpr int kDamaged = -1;

int ReadWholeFile(platform::DosFs& dos, std::string_view name, std::string& bytes) {
  int handle = -1;
  if (int code = dos.Open(name, platform::DosAccess::kRead, &handle); code != platform::kDosOk)
    return code;
  bytes.clear();
  char buffer[4096];
  for (;;) {
    size_t done = 0;
    int code = dos.Read(handle, buffer, sizeof buffer, &done);
    if (code != platform::kDosOk) {
      static_cast<void>(dos.Close(handle));  // the read's failure is the one told
      return code;
    }
    if (done == 0) break;
    bytes.append(buffer, done);
  }
  return dos.Close(handle);
}

// The name fits; the first bytes tell a trajectory from a file that only has such a name. A file
// that cannot be read counts, so that trying to translate it says why it cannot be.
bool IsTrajectoryFile(platform::DosFs& dos, const std::string& name) {
  const std::optional<std::string> head = utilities::FileHead(dos, name);
  if (!head) return true;
  return BeginsLikeTrajectory(*head, head->size() < utilities::kHeadBytes);
}

}  // namespace

std::string TrajectoryPattern(TrajectoryForm form) {
  return "*." + std::string(FormatLetters(form)) + "*";
}

std::vector<std::string> FindTrajectoryFiles(platform::DosFs& dos, TrajectoryForm form,
                                             std::vector<std::string>* notOfKind) {
  const std::string pattern = TrajectoryPattern(form);
  std::vector<std::string> names;
  for (std::string& name : utilities::MatchingNames(dos, pattern)) {
    if (!IsTrajectoryName(name, FormatLetters(form))) continue;
    if (IsTrajectoryFile(dos, name))
      names.push_back(std::move(name));
    else if (notOfKind)
      notOfKind->push_back(std::move(name));
  }
  return names;
}

int RenumberTrajectoryFiles(platform::DosFs& dos, TrajectoryForm form,
                            std::vector<std::string> names, FormFiles* files,
                            FileFailure* failure) {
  *files = PlanRenumbering(std::move(names), FormatLetters(form));
  utilities::RenameFailure refused;
  if (int code = utilities::CarryOutRenames(dos, files->renames, files->listed, &refused);
      code != platform::kDosOk) {
    *failure = {code, refused.from, refused.to, false, {}};
    return code;
  }
  return platform::kDosOk;
}

int TranslateFile(platform::DosFs& dos, std::string_view sourceName, std::string_view targetName,
                  TrajectoryForm sourceForm, const platform::DateTime& when, bool replace,
                  FileFailure* failure) {
  auto fail = [&](int code, std::string_view file, bool reading = false) {
    *failure = {code, std::string(file), {}, reading, {}};
    return code;
  };
  std::string bytes;
  if (int code = ReadWholeFile(dos, sourceName, bytes); code != platform::kDosOk)
    return fail(code, sourceName, true);
  Trajectory source;
  TrajectoryFault fault;
  if (!ParseTrajectory(bytes, sourceForm, source, fault)) {
    fail(kDamaged, sourceName);
    failure->fault = fault;
    return kDamaged;
  }
  Trajectory target = ConvertTrajectory(source, sourceForm);
  target.texts[4] += TranslationStamp(targetName, when);

  // A work file of our own in the current directory, under a name no file has; its extension
  // matches no trajectory pattern, so a leftover is never taken for a trajectory.
  platform::WorkFile work(dos);
  const std::string text = FormatTrajectory(target);
  int code = work.Create(targetName, "TRAJCV.$$$");
  if (code == platform::kDosOk) code = work.Write(text.data(), text.size());
  // A rename never replaces, so a file that took the new name meanwhile is kept.
  if (code == platform::kDosOk) code = replace ? work.Commit() : work.CommitAsNew();
  return code == platform::kDosOk ? code : fail(code, targetName);
}

}  // namespace trajconv
