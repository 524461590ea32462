#include "platform/dos/devices.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/bios/ascii.h"
#include "platform/dos/dos_errors.h"

extern char** environ;

namespace platform {
namespace {

int PortIndex(DosDevice device) {
  switch (device) {
    case DosDevice::kLpt1:
      return 0;
    case DosDevice::kLpt2:
      return 1;
    case DosDevice::kLpt3:
      return 2;
    case DosDevice::kCom1:
      return 3;
    case DosDevice::kCom2:
      return 4;
    default:
      return -1;
  }
}

class NulStream : public DeviceStream {
 public:
  DosCode Write(const char*, size_t count, size_t* done) override {
    *done = count;
    return kDosOk;
  }
  DosCode Close() override { return kDosOk; }
};

class ConsoleStream : public DeviceStream {
 public:
  explicit ConsoleStream(std::function<void(std::string_view)> sink) : sink_(std::move(sink)) {}
  DosCode Write(const char* data, size_t count, size_t* done) override {
    if (sink_) sink_(std::string_view(data, count));
    *done = count;
    return kDosOk;
  }
  DosCode Close() override { return kDosOk; }

 private:
  std::function<void(std::string_view)> sink_;
};

// Writes all of data to fd. A reader that went away must not end the program with SIGPIPE: the
// signal is held back for the write and a pending one taken away afterwards.
DosCode WriteAll(int fd, const char* data, size_t count, size_t* done) {
  sigset_t pipeSet, old;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  DosCode result = kDosOk;
  *done = 0;
  while (*done < count) {
    ssize_t n = write(fd, data + *done, count - *done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE) {
        struct timespec zero = {0, 0};
        sigtimedwait(&pipeSet, nullptr, &zero);
      }
      result = kDosWriteFault;
      break;
    }
    *done += static_cast<size_t>(n);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return result;
}

// Marks its port as having delivered its output when it closes without a fault.
class DeliveryMark {
 public:
  DeliveryMark(std::shared_ptr<std::array<bool, 5>> delivered, int port)
      : delivered_(std::move(delivered)), port_(port) {}
  DosCode Closed(DosCode result) {
    if (result == kDosOk && delivered_ && port_ >= 0) (*delivered_)[port_] = true;
    return result;
  }

 private:
  std::shared_ptr<std::array<bool, 5>> delivered_;
  int port_;
};

class FileStream : public DeviceStream {
 public:
  FileStream(int fd, DeliveryMark mark) : fd_(fd), mark_(std::move(mark)) {}
  ~FileStream() override {
    if (fd_ >= 0) close(fd_);
  }
  DosCode Write(const char* data, size_t count, size_t* done) override {
    return WriteAll(fd_, data, count, done);
  }
  DosCode Close() override {
    DosCode r = close(fd_) == 0 ? kDosOk : kDosWriteFault;
    fd_ = -1;
    return mark_.Closed(r);
  }

 private:
  int fd_;
  DeliveryMark mark_;
};

// The device's output goes to a command's standard input; the command's own output goes nowhere,
// so that it cannot disturb the program's screen.
class PipeStream : public DeviceStream {
 public:
  PipeStream(int fd, pid_t pid, DeliveryMark mark) : fd_(fd), pid_(pid), mark_(std::move(mark)) {}
  // Still waits for the command when dropped unclosed; nobody is left to hear how it ended.
  ~PipeStream() override { static_cast<void>(Close()); }
  DosCode Write(const char* data, size_t count, size_t* done) override {
    return WriteAll(fd_, data, count, done);
  }
  DosCode Close() override {
    if (pid_ <= 0) return kDosOk;
    close(fd_);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return mark_.Closed(WIFEXITED(status) && WEXITSTATUS(status) == 0 ? kDosOk : kDosWriteFault);
  }

 private:
  int fd_;
  pid_t pid_;
  DeliveryMark mark_;
};

DosCode StartPipe(const std::string& command, const std::vector<std::string>& env,
                  DeliveryMark mark, std::unique_ptr<DeviceStream>* stream) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return kDosWriteFault;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid;
  int err = posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char**>(argv),
                        env.empty() ? environ : envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[0]);
  if (err != 0) {
    close(fds[1]);
    return kDosWriteFault;
  }
  *stream = std::make_unique<PipeStream>(fds[1], pid, std::move(mark));
  return kDosOk;
}

}  // namespace

DosCode DeviceStream::Read(char*, size_t, size_t* done) {
  *done = 0;
  return kDosOk;
}

std::optional<DosDevice> DeviceFromName(std::string_view dosName) {
  std::string name = AsciiUpper(dosName.substr(0, dosName.find('.')));
  if (!name.empty() && name.back() == ':') name.pop_back();  // "PRN:" as DOS also takes it
  if (name == "NUL") return DosDevice::kNul;
  if (name == "CON") return DosDevice::kCon;
  if (name == "PRN" || name == "LPT1") return DosDevice::kLpt1;
  if (name == "LPT2") return DosDevice::kLpt2;
  if (name == "LPT3") return DosDevice::kLpt3;
  if (name == "AUX" || name == "COM1") return DosDevice::kCom1;
  if (name == "COM2") return DosDevice::kCom2;
  return std::nullopt;
}

const char* DeviceName(DosDevice device) {
  switch (device) {
    case DosDevice::kNul:
      return "NUL";
    case DosDevice::kCon:
      return "CON";
    case DosDevice::kLpt1:
      return "LPT1";
    case DosDevice::kLpt2:
      return "LPT2";
    case DosDevice::kLpt3:
      return "LPT3";
    case DosDevice::kCom1:
      return "COM1";
    case DosDevice::kCom2:
      return "COM2";
  }
  return "NUL";
}

bool OnHostPath(const std::string& name, const std::string& hostPath) {
  size_t pos = 0;
  while (pos <= hostPath.size()) {
    size_t end = hostPath.find(':', pos);
    if (end == std::string::npos) end = hostPath.size();
    std::string dir = hostPath.substr(pos, end - pos);
    pos = end + 1;
    if (dir.empty()) continue;
    std::string candidate = dir + "/" + name;
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0)
      return true;
  }
  return false;
}

void Devices::Configure(const HostSettings& settings, const Environment& env,
                        const std::string& besideDir) {
  static const char* const kFiles[] = {"lpt1.txt", "lpt2.txt", "lpt3.txt", "com1.txt", "com2.txt"};
  childEnv_.clear();
  for (const auto& [name, value] : env.HostVariables()) childEnv_.push_back(name + "=" + value);
  for (int i = 0; i < 5; ++i) {
    defaultFile_[i] = false;
    if (!settings.ports[i].empty()) {
      targets_[i] = settings.ports[i];
    } else if (i == 0 && OnHostPath("lp", settings.hostPath)) {
      targets_[i] = "|lp";
    } else {
      targets_[i] = besideDir + "/" + kFiles[i];
      defaultFile_[i] = true;
    }
  }
}

void Devices::SetTarget(DosDevice device, std::string target) {
  int i = PortIndex(device);
  if (i >= 0) {
    targets_[i] = std::move(target);
    defaultFile_[i] = false;
  }
}

std::string Devices::Target(DosDevice device) const {
  int i = PortIndex(device);
  return i >= 0 ? targets_[i] : std::string();
}

DosCode Devices::Open(DosDevice device, std::unique_ptr<DeviceStream>* stream) const {
  if (device == DosDevice::kNul) {
    *stream = std::make_unique<NulStream>();
    return kDosOk;
  }
  if (device == DosDevice::kCon) {
    *stream = std::make_unique<ConsoleStream>(console_);
    return kDosOk;
  }
  const int port = PortIndex(device);
  const std::string& target = targets_[port];
  if (target.empty()) return kDosWriteFault;
  DeliveryMark mark(delivered_, port);
  if (!target.empty() && target[0] == '|')
    return StartPipe(target.substr(1), childEnv_, std::move(mark), stream);
  int fd;
  if (defaultFile_[port]) {
    // The file we chose ourselves lies in a directory others may write to: it is never written
    // through a link planted there, it is only ever a plain file (a FIFO would hold the print,
    // and its reader would get the pages), and what we make there only the user can read.
    const int flags = O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    fd = open(target.c_str(), flags, 0600);
    if (fd < 0 && errno == ENOENT) {
      // Before anything used the C: drive its folder is not there yet: printing comes first for
      // a user who reads the manual before installing, so the folder is made, as C:'s is.
      const std::string dir = target.substr(0, target.rfind('/'));
      if (!dir.empty() && mkdir(dir.c_str(), 0755) == 0) fd = open(target.c_str(), flags, 0600);
    }
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
      close(fd);
      fd = -1;
    }
  } else {
    fd = open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  }
  if (fd < 0) return kDosWriteFault;
  *stream = std::make_unique<FileStream>(fd, std::move(mark));
  return kDosOk;
}

std::string Devices::WhereOutputWent(DosDevice device) const {
  const int i = PortIndex(device);
  if (i < 0 || !(*delivered_)[i]) return {};
  const std::string& target = targets_[i];
  const std::string port = DeviceName(device);
  if (!target.empty() && target[0] == '|')
    return port + "'s output went to the command " + target.substr(1);
  return port + "'s output was added to " + target;
}

}  // namespace platform
