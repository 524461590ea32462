/*
 * Starts a program with posix_spawnp, waits for it and hands back its exit status and output.
 * Standard output and error go to temporary files, which are read once the program has ended, so a
 * large output cannot block it as a full pipe would. The same kind of file carries the input text
 * when there is one. The environment is put together beforehand, and DumpScreens cuts a dump into
 * its screens for the tests.
 */
#include "platform/fake/host_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace platform::fake {
namespace {

// A temporary file that goes with the object; what the program wrote is read back from it.
class Capture {
 public:
  // mkstemp creates the file and writes the final name over the X's in path_. The descriptor is
  // closed at once because the file is opened again by name.
  Capture() {
    const char* base = std::getenv("TMPDIR");
    path_ = std::string(base && *base ? base : "/tmp") + "/tirax-run-XXXXXX";
    const int fd = mkstemp(path_.data());
    if (fd >= 0) close(fd);
  }
  ~Capture() { unlink(path_.c_str()); }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  const std::string& path() const { return path_; }
  std::string Read() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::string path_;
};

std::vector<std::string> Environment(const HostRunOptions& options) {
  std::vector<std::string> entries;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = options.env.count(name) > 0;
    for (const std::string& gone : options.unset) replaced = replaced || gone == name;
    if (options.unsetDosSettings && name.starts_with("DOS_")) replaced = true;
    if (!replaced) entries.push_back(entry);
  }
  for (const auto& [name, value] : options.env) entries.push_back(name + "=" + value);
  return entries;
}

}  // namespace

HostRun RunHostProgram(const std::string& program, const std::vector<std::string>& args,
                       const HostRunOptions& options) {
  // argv and envp hold pointers into these strings, so both lists must be complete before the
  // pointers are taken and must outlive the spawn.
  std::vector<std::string> argText = {program};
  argText.insert(argText.end(), args.begin(), args.end());
  std::vector<std::string> envText = Environment(options);
  std::vector<char*> argv, envp;
  for (std::string& a : argText) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  Capture in, out, err;
  // The temporary stream is closed at the end of this statement, so the whole text is in the file
  // before the program starts.
  if (options.input) std::ofstream(in.path(), std::ios::binary) << *options.input;
  // These actions are carried out in the child, in the order added; the test's own directory and
  // descriptors stay as they are.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!options.directory.empty())
    posix_spawn_file_actions_addchdir_np(&actions, options.directory.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, options.input ? in.path().c_str() : "/dev/null",
                                   O_RDONLY, 0);
  // No O_CREAT is needed, as Capture has already made both files.
  posix_spawn_file_actions_addopen(&actions, 1, out.path().c_str(), O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err.path().c_str(), O_WRONLY | O_TRUNC, 0);
  HostRun run;
  pid_t pid = 0;
  // A program without a directory is looked for on PATH, as a shell would.
  const int spawned =
      posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number instead of setting errno. run.status keeps its -1 here.
  if (spawned != 0) {
    run.err = "cannot start " + program + ": " + std::strerror(spawned);
    return run;
  }
  int status = 0;
  if (options.timeLimitSeconds > 0) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(options.timeLimitSeconds);
    pid_t ended;
    // With WNOHANG, waitpid gives 0 while the program still runs, so this loop looks again every
    // 10 ms until it ends or the deadline passes.
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0 || (ended < 0 && errno == EINTR)) {
      if (std::chrono::steady_clock::now() >= deadline) {
        kill(pid, SIGKILL);
        run.timedOut = true;
        // Even a killed program has to be waited for, or it would stay behind as a zombie.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  } else {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // A program ended by a signal, the SIGKILL above included, has no exit status and gives -1.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = out.Read();
  run.err = err.Read();
  return run;
}

std::string BuiltFile(const std::string& relative) {
  const char* bin = std::getenv("TIRAX_BINARY_DIR");
  return std::string(bin ? bin : "build") + "/" + relative;
}

std::vector<std::string> DumpScreens(const std::string& dump) {
  static const std::string kMark = "--- screen\n";
  std::vector<std::string> screens;
  // Text before the first mark is dropped, and a dump without a mark gives an empty list. The last
  // screen runs to the end of the dump.
  for (size_t at = dump.find(kMark); at != std::string::npos;) {
    const size_t next = dump.find(kMark, at + kMark.size());
    screens.push_back(dump.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  return screens;
}

}  // namespace platform::fake
