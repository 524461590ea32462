// Running a built program as a user who is not root, so that the host's permissions hold for it
// as they do for the people who use it. Root reads and renames past them; the tests run as root
// on CI, and there the program runs as nobody.
#pragma once

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/demo_data_run.h"

namespace e2e {

struct PlainUser {
  // The program and arguments that run a command as that user ("setpriv ... --"); empty: as we are.
  std::vector<std::string> prefix;
  std::string skipReason;  // non-empty when no such run can be made here
};

// Runs program with args as the user.
inline platform::fake::HostRun RunAs(const PlainUser& user, const std::string& program,
                                     const std::vector<std::string>& args,
                                     const platform::fake::HostRunOptions& options = {}) {
  if (user.prefix.empty()) return platform::fake::RunHostProgram(program, args, options);
  std::vector<std::string> all(user.prefix.begin() + 1, user.prefix.end());
  all.push_back(program);
  all.insert(all.end(), args.begin(), args.end());
  return platform::fake::RunHostProgram(user.prefix.front(), all, options);
}

inline PlainUser AsPlainUser() {
  if (geteuid() != 0) return {};
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) return {{}, "there is no user nobody to run as"};
  if (platform::fake::RunHostProgram("setpriv", {"--version"}).status != 0)
    return {{}, "setpriv is not installed, so root cannot run the program as another user"};
  PlainUser user{{"setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
                  "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups", "--"},
                 ""};
  // The test's directories are made below TMPDIR, which the user must be able to reach.
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = tmp && *tmp ? tmp : "/tmp";
  if (RunAs(user, "test", {"-x", base}).status != 0)
    user.skipReason = "nobody cannot reach " + base + ", where the test's directories are made";
  return user;
}

// A copy of a built program in dir that any user may run: the build tree may lie where only its
// owner can reach. Returns the copy's path.
inline std::string RunnableCopy(const std::string& program, const std::string& dir) {
  const std::string copy = dir + "/" + std::filesystem::path(program).filename().string();
  std::filesystem::copy_file(BuiltFile(program), copy,
                             std::filesystem::copy_options::overwrite_existing);
  chmod(copy.c_str(), 0755);
  return copy;
}

// Runs a copy of the built program (a path in the build tree) headless as the plain user, in data
// mapped as C:, on the keys, with further settings; the screens go to dump.txt in work, what it
// says on standard error to *errors (may be null). Returns the exit status, -1 when the program
// did not exit.
inline int RunAsPlainUser(const PlainUser& user, const std::string& program,
                          const platform::fake::TempDir& data, const platform::fake::TempDir& work,
                          const std::string& keys,
                          const std::map<std::string, std::string>& settings = {},
                          std::string* errors = nullptr) {
  const std::string copy = RunnableCopy(program, work.path());
  work.Write("keys.txt", keys);
  std::filesystem::remove(work.At("dump.txt"));
  chmod(work.path().c_str(), 0777);  // the dump is written there
  std::map<std::string, std::string> env = settings;
  env["DOS_KEYS"] = work.At("keys.txt");
  env["DOS_SCREEN"] = work.At("dump.txt");
  env["DOS_DRIVE_C"] = data.path();
  const platform::fake::HostRun ran = RunAs(user, copy, {}, {data.path(), env, {}});
  if (errors) *errors = ran.err;
  return ran.status;
}

// The same run with data a directory no one may change (mode 555), as a read-only medium is; it is
// made writable again afterwards.
inline int RunAsPlainUserInReadOnly(const PlainUser& user, const std::string& program,
                                    const platform::fake::TempDir& data,
                                    const platform::fake::TempDir& work, const std::string& keys,
                                    const std::map<std::string, std::string>& settings = {},
                                    std::string* errors = nullptr) {
  chmod(data.path().c_str(), 0555);
  const int status = RunAsPlainUser(user, program, data, work, keys, settings, errors);
  chmod(data.path().c_str(), 0755);
  return status;
}

}  // namespace e2e
