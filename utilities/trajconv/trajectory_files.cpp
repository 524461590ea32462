#include "utilities/trajconv/trajectory_files.h"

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
      dos.Close(handle);
      return code;
    }
    if (done == 0) break;
    bytes.append(buffer, done);
  }
  return dos.Close(handle);
}

int WriteWholeFile(platform::DosFs& dos, std::string_view name, const std::string& bytes) {
  int handle = -1;
  if (int code = dos.Create(name, &handle); code != platform::kDosOk) return code;
  size_t done = 0;
  int code = dos.Write(handle, bytes.data(), bytes.size(), &done);
  if (code == platform::kDosOk && done != bytes.size()) code = platform::kDosDiskWrite;
  int closed = dos.Close(handle);
  return code != platform::kDosOk ? code : closed;
}

bool Exists(platform::DosFs& dos, std::string_view name) {
  uint8_t attributes = 0;
  return dos.GetAttributes(name, &attributes) == platform::kDosOk;
}

// A name of our own that no file has: the work file and the safe keeping of a replaced target.
// Its extension matches no trajectory pattern, so a leftover is never taken for a trajectory.
std::string FreeName(platform::DosFs& dos, char kind) {
  for (int n = 0; n < 100; ++n) {
    std::string name = std::string("TRAJCV") + static_cast<char>('0' + n / 10) +
                       static_cast<char>('0' + n % 10) + ".$$" + kind;
    if (!Exists(dos, name)) return name;
  }
  return "";
}

}  // namespace

std::string TrajectoryPattern(TrajectoryForm form) {
  return "*." + std::string(FormatLetters(form)) + "*";
}

int RenumberTrajectoryFiles(platform::DosFs& dos, TrajectoryForm form, int count,
                            FileFailure* failure) {
  auto names = utilities::CollectMatchingNames(dos, TrajectoryPattern(form), count);
  for (const Rename& r : PlanRenumbering(names, FormatLetters(form))) {
    if (int code = dos.Rename(r.from, r.to); code != platform::kDosOk) {
      *failure = {code, r.from, r.to, {}};
      return code;
    }
  }
  return platform::kDosOk;
}

int TranslateFile(platform::DosFs& dos, std::string_view sourceName, std::string_view targetName,
                  TrajectoryForm sourceForm, const platform::DateTime& when, FileFailure* failure) {
  auto fail = [&](int code, std::string_view file, std::string_view other = {}) {
    *failure = {code, std::string(file), std::string(other), {}};
    return code;
  };
  std::string bytes;
  if (int code = ReadWholeFile(dos, sourceName, bytes); code != platform::kDosOk)
    return fail(code, sourceName);
  Trajectory source;
  TrajectoryFault fault;
  if (!ParseTrajectory(bytes, sourceForm, source, fault)) {
    fail(kDamaged, sourceName);
    failure->fault = fault;
    return kDamaged;
  }
  Trajectory target = ConvertTrajectory(source, sourceForm);
  target.texts[4] += TranslationStamp(targetName, when);

  const std::string work = FreeName(dos, '$');
  if (work.empty()) return fail(platform::kDosAccessDenied, targetName);
  if (int code = WriteWholeFile(dos, work, FormatTrajectory(target)); code != platform::kDosOk) {
    dos.Delete(work);
    return fail(code, targetName);
  }
  // DOS renames never replace: a target that is there is first put aside, and put back if the
  // new file cannot take its name.
  std::string aside;
  if (Exists(dos, targetName)) {
    aside = FreeName(dos, 'K');
    int code = aside.empty() ? platform::kDosAccessDenied : dos.Rename(targetName, aside);
    if (code != platform::kDosOk) {
      dos.Delete(work);
      return fail(code, targetName);
    }
  }
  if (int code = dos.Rename(work, targetName); code != platform::kDosOk) {
    if (!aside.empty()) dos.Rename(aside, targetName);
    dos.Delete(work);
    return fail(code, targetName);
  }
  if (!aside.empty()) dos.Delete(aside);
  return platform::kDosOk;
}

}  // namespace trajconv
