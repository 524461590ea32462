#include "platform/dos/exec.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/bios/cp437.h"

namespace platform {
namespace {

// Without the blanks, tabs and line ends around it.
std::string Stripped(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return "";
  return std::string(s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1));
}

bool HasExtension(std::string_view name) {
  return name.find('.') != std::string_view::npos;
}

bool IsFile(const std::string& hostPath) {
  struct stat st;
  return stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void SplitDosPath(std::string_view path, std::string_view* dir, std::string_view* name) {
  size_t cut = path.find_last_of('\\');
  if (cut == std::string_view::npos && path.size() >= 2 && path[1] == ':') cut = 1;
  if (cut == std::string_view::npos) {
    *dir = {};
    *name = path;
  } else {
    *dir = path.substr(0, cut + 1);
    *name = path.substr(cut + 1);
  }
}

namespace {

// The directories a program is looked for in: its own when it names one, else the current one
// and then those of PATH.
std::vector<std::string> ProgramDirectories(const Environment& env, std::string_view dir) {
  std::vector<std::string> dirs;
  dirs.emplace_back(dir);
  if (!dir.empty()) return dirs;
  const std::string path = env.Get("PATH").value_or("");
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t end = path.find(';', pos);
    if (end == std::string::npos) end = path.size();
    std::string entry = Stripped(std::string_view(path).substr(pos, end - pos));
    pos = end + 1;
    // Only DOS directories: a host PATH ("/usr/bin:/bin") names none.
    if (entry.empty() || entry.find('/') != std::string::npos) continue;
    if (entry.back() != '\\') entry += '\\';
    dirs.push_back(entry);
  }
  return dirs;
}

// The names a program may have: the one given with an extension, else it with each runnable one.
std::vector<std::string> ProgramNames(std::string_view name) {
  if (HasExtension(name)) return {std::string(name)};
  std::vector<std::string> names;
  for (const char* ext : {".COM", ".EXE", ".BAT"}) names.push_back(std::string(name) + ext);
  return names;
}

}  // namespace

DosCode FindProgram(DosFs& dos, const Environment& env, std::string_view program,
                    std::string* hostPath, std::string* dosPath) {
  std::string_view dir, name;
  SplitDosPath(program, &dir, &name);
  if (name.empty()) return kDosFileNotFound;
  const std::vector<std::string> dirs = ProgramDirectories(env, dir);
  const std::vector<std::string> names = ProgramNames(name);
  DosCode result = kDosFileNotFound;
  for (size_t d = 0; d < dirs.size(); ++d) {
    for (const std::string& n : names) {
      std::string candidate = dirs[d] + n;
      std::string host;
      DosCode e = dos.HostPathOf(candidate, &host);
      if (e == kDosOk && IsFile(host)) {
        *hostPath = host;
        *dosPath = candidate;
        return kDosOk;
      }
      if (d == 0 && !dir.empty() && e != kDosOk && e != kDosFileNotFound) result = e;
    }
  }
  return result == kDosInvalidDrive ? kDosPathNotFound : result;
}

DosCode StartHostProgram(const ExecContext& context, const std::string& hostPath,
                         std::string_view tail, int* exitCode, const std::string* stdoutPath) {
  std::vector<std::string> args;
  args.push_back(hostPath);
  for (const std::string& a : SplitCommandTail(tail)) args.push_back(Cp437TextToUtf8(a));
  return StartHostCommand(context, args, exitCode, stdoutPath);
}

namespace {

// The strings as the null-ended array of pointers a new program is given.
std::vector<char*> NullEnded(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Where the child starts and what its input, output and error are.
void AddChildFiles(posix_spawn_file_actions_t* actions, const ExecContext& context,
                   int outputPipe, const std::string* stdoutPath, const std::string* stderrPath) {
  std::string cwd = context.dos.HostCurrentDirectory();
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(actions, cwd.c_str());
  if (!context.inputPath.empty())
    posix_spawn_file_actions_addopen(actions, 0, context.inputPath.c_str(), O_RDONLY, 0);
  if (outputPipe >= 0) {
    posix_spawn_file_actions_adddup2(actions, outputPipe, 1);
  } else if (stdoutPath) {
    posix_spawn_file_actions_addopen(actions, 1, stdoutPath->c_str(), O_WRONLY | O_APPEND, 0);
  }
  if (stderrPath)
    posix_spawn_file_actions_addopen(actions, 2, stderrPath->c_str(), O_WRONLY | O_APPEND, 0);
}

// The child starts with the signals as a fresh program has them.
void SetFreshSignals(posix_spawnattr_t* attr) {
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGCHLD}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(attr, &none);
  posix_spawnattr_setsigdefault(attr, &defaults);
  posix_spawnattr_setflags(attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

// While it lives the terminal is the child's: the backend suspended and, as system() does, the
// keyboard's interrupt and quit ignored here so that they go to the child alone.
class TerminalLent {
 public:
  explicit TerminalLent(Backend* backend) : backend_(backend) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (backend_) backend_->Suspend();
    sigaction(SIGINT, &ignore, &oldInt_);
    sigaction(SIGQUIT, &ignore, &oldQuit_);
  }
  TerminalLent(const TerminalLent&) = delete;
  TerminalLent& operator=(const TerminalLent&) = delete;
  ~TerminalLent() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGQUIT, &oldQuit_, nullptr);
    if (backend_) backend_->Resume();
  }

 private:
  Backend* backend_;
  struct sigaction oldInt_ {}, oldQuit_{};
};

// Output for a device reaches it while the program runs, up to the program's end of it.
void PassOutput(const ExecContext& context, int outputPipe) {
  char buffer[4096];
  while (outputPipe >= 0) {
    ssize_t n = read(outputPipe, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (context.output) context.output(std::string_view(buffer, static_cast<size_t>(n)));
  }
}

// The child started and waited for: 0 and its status, or the error of starting it.
int SpawnAndWait(const ExecContext& context, const std::string& hostPath,
                 const posix_spawn_file_actions_t& actions, const posix_spawnattr_t& attr,
                 std::vector<char*>& argv, std::vector<char*>& envp, int outputPipe[2],
                 int* status) {
  const TerminalLent lent(context.backend);
  pid_t pid;
  const int err = posix_spawn(&pid, hostPath.c_str(), &actions, &attr, argv.data(), envp.data());
  if (outputPipe[1] >= 0) close(outputPipe[1]);
  if (err == 0) {
    PassOutput(context, outputPipe[0]);
    while (waitpid(pid, status, 0) < 0 && errno == EINTR) {
    }
  }
  if (outputPipe[0] >= 0) close(outputPipe[0]);
  return err;
}

}  // namespace

DosCode StartHostCommand(const ExecContext& context, std::vector<std::string> args, int* exitCode,
                         const std::string* stdoutPath, const std::string* stderrPath) {
  const std::string hostPath = args.at(0);
  context.dos.NoteHostProgram(hostPath);
  int outputPipe[2] = {-1, -1};
  if (stdoutPath && stdoutPath->empty() && pipe2(outputPipe, O_CLOEXEC) != 0)
    return DosCodeFromErrno(errno);
  std::vector<char*> argv = NullEnded(args);
  std::vector<std::string> envStrings = context.env.ForChild();
  std::vector<char*> envp = NullEnded(envStrings);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  AddChildFiles(&actions, context, outputPipe[1], stdoutPath, stderrPath);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  SetFreshSignals(&attr);
  int status = 0;
  const int err = SpawnAndWait(context, hostPath, actions, attr, argv, envp, outputPipe, &status);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (err != 0) return err == ENOENT ? kDosFileNotFound : DosCodeFromErrno(err);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGINT && context.childInterrupted)
    context.childInterrupted();
  if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 255;
  return kDosOk;
}

std::vector<std::string> SplitCommandTail(std::string_view tail) {
  std::vector<std::string> args;
  size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t' || tail[i] == '\r')) ++i;
    if (i >= tail.size()) break;
    std::string arg;
    bool quoted = false;
    while (i < tail.size() && (quoted || (tail[i] != ' ' && tail[i] != '\t' && tail[i] != '\r'))) {
      if (tail[i] == '"')
        quoted = !quoted;
      else
        arg += tail[i];
      ++i;
    }
    args.push_back(arg);
  }
  return args;
}

}  // namespace platform
