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

int FindProgram(DosFs& dos, const Environment& env, std::string_view program, std::string* hostPath,
                std::string* dosPath) {
  std::string_view dir, name;
  SplitDosPath(program, &dir, &name);
  if (name.empty()) return kDosFileNotFound;
  std::vector<std::string> dirs;
  dirs.emplace_back(dir);
  if (dir.empty()) {
    std::string path = env.Get("PATH").value_or("");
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
  }
  std::vector<std::string> names;
  if (HasExtension(name)) {
    names.emplace_back(name);
  } else {
    for (const char* ext : {".COM", ".EXE", ".BAT"}) names.push_back(std::string(name) + ext);
  }
  int result = kDosFileNotFound;
  for (size_t d = 0; d < dirs.size(); ++d) {
    for (const std::string& n : names) {
      std::string candidate = dirs[d] + n;
      std::string host;
      int e = dos.HostPathOf(candidate, &host);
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

int StartHostProgram(const ExecContext& context, const std::string& hostPath, std::string_view tail,
                     int* exitCode, const std::string* stdoutPath) {
  std::vector<std::string> args;
  args.push_back(hostPath);
  for (const std::string& a : SplitCommandTail(tail)) args.push_back(Cp437TextToUtf8(a));
  return StartHostCommand(context, args, exitCode, stdoutPath);
}

int StartHostCommand(const ExecContext& context, std::vector<std::string> args, int* exitCode,
                     const std::string* stdoutPath, const std::string* stderrPath) {
  const std::string hostPath = args.at(0);
  context.dos.NoteHostProgram(hostPath);
  int outputPipe[2] = {-1, -1};
  if (stdoutPath && stdoutPath->empty() && pipe2(outputPipe, O_CLOEXEC) != 0)
    return DosCodeFromErrno(errno);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings = context.env.ForChild();
  std::vector<char*> envp;
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string cwd = context.dos.HostCurrentDirectory();
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  if (!context.inputPath.empty())
    posix_spawn_file_actions_addopen(&actions, 0, context.inputPath.c_str(), O_RDONLY, 0);
  if (outputPipe[1] >= 0) {
    posix_spawn_file_actions_adddup2(&actions, outputPipe[1], 1);
  } else if (stdoutPath) {
    posix_spawn_file_actions_addopen(&actions, 1, stdoutPath->c_str(), O_WRONLY | O_APPEND, 0);
  }
  if (stderrPath)
    posix_spawn_file_actions_addopen(&actions, 2, stderrPath->c_str(), O_WRONLY | O_APPEND, 0);
  // The child starts with the signals as a fresh program has them; the parent, as system() does,
  // lets the keyboard's interrupt and quit go to the child alone while it waits.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGCHLD}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  struct sigaction ignore {
  }, oldInt{}, oldQuit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (context.backend) context.backend->Suspend();
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);
  pid_t pid;
  int err = posix_spawn(&pid, hostPath.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (outputPipe[1] >= 0) close(outputPipe[1]);
  int status = 0;
  if (err == 0) {
    // Output for a device reaches it while the program runs.
    char buffer[4096];
    while (outputPipe[0] >= 0) {
      ssize_t n = read(outputPipe[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      if (context.output) context.output(std::string_view(buffer, static_cast<size_t>(n)));
    }
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (outputPipe[0] >= 0) close(outputPipe[0]);
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  if (context.backend) context.backend->Resume();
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
