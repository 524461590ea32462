// Opening a host path beneath a drive's root descriptor without ever leaving it: the kernel's
// resolution beneath a directory where it has one, else a walk of our own, one name at a time,
// that reads each link and refuses what leads above the root.
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <deque>
#include <optional>

#include "platform/dos/dosfs_internal.h"

namespace platform {
namespace dosfs_internal {
namespace {

// Unknown until the first try, then whether the kernel has openat2; tests may turn it off.
enum KernelBeneath { kUntried, kHas, kLacks, kTurnedOff };
std::atomic<int> kernelBeneath{kUntried};

// Links one resolution follows at most, as the kernel counts them.
constexpr int kMaxLinks = 40;

// The part of an absolute link target below one of the root's names; nothing when it is not
// below either.
std::optional<std::string> TargetBelow(const std::string& target, const std::string& realRoot,
                                       const std::string& root) {
  for (const std::string* base : {&realRoot, &root}) {
    if (base->empty()) continue;
    if (*base == "/") return target.substr(1);
    if (target.compare(0, base->size(), *base) != 0) continue;
    if (target.size() == base->size()) return std::string();
    if (target[base->size()] == '/') return target.substr(base->size() + 1);
  }
  return std::nullopt;
}

void PushFront(std::deque<std::string>* todo, const std::string& path) {
  std::deque<std::string> names;
  for (size_t pos = 0; pos <= path.size();) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    if (end > pos) names.emplace_back(path.substr(pos, end - pos));
    pos = end + 1;
  }
  todo->insert(todo->begin(), names.begin(), names.end());
}

// One walk beneath the root: the directories entered below it and the names still to take.
struct BeneathWalk {
  int rootFd;
  const std::string& realRoot;
  const std::string& root;
  std::vector<HostFd> stack;
  std::deque<std::string> todo;
  int links = 0;

  int Top() const { return stack.empty() ? rootFd : stack.back().get(); }

  // The link's target takes its place among the names to walk; an absolute one starts again at
  // the root, when it is below it at all.
  int FollowLink(const HostFd& link) {
    if (++links > kMaxLinks) return ELOOP;
    char target[PATH_MAX];
    const ssize_t n = readlinkat(link.get(), "", target, sizeof target);
    if (n < 0) return errno;
    if (n == 0 || static_cast<size_t>(n) == sizeof target) return ENOENT;
    std::string to(target, static_cast<size_t>(n));
    if (to[0] == '/') {
      auto rest = TargetBelow(to, realRoot, root);
      if (!rest) return EXDEV;
      stack.clear();
      to = std::move(*rest);
    }
    PushFront(&todo, to);
    return 0;
  }

  // The last name: opened as asked, still without following (a link put there since is refused
  // rather than followed).
  int OpenLast(HostFd at, const std::string& name, int flags, HostFd* out) const {
    if ((flags & ~O_CLOEXEC) == O_PATH) {
      *out = std::move(at);
      return 0;
    }
    out->Reset(openat(Top(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
    return out->get() < 0 ? errno : 0;
  }
};

// The walk that stands in for the kernel's: each name opened without following it, each link
// read through its own descriptor and its target walked in turn, ".." never above the root.
int StepBeneath(int rootFd, const std::string& realRoot, const std::string& root,
                const std::string& below, int flags, HostFd* out) {
  BeneathWalk walk{rootFd, realRoot, root, {}, {}};
  PushFront(&walk.todo, below);
  while (!walk.todo.empty()) {
    const std::string name = std::move(walk.todo.front());
    walk.todo.pop_front();
    if (name == ".") continue;
    if (name == "..") {
      if (walk.stack.empty()) return EXDEV;
      walk.stack.pop_back();
      continue;
    }
    HostFd at(openat(walk.Top(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (at.get() < 0) return errno;
    struct stat st;
    if (fstat(at.get(), &st) != 0) return errno;
    if (S_ISLNK(st.st_mode)) {
      if (const int e = walk.FollowLink(at)) return e;
      continue;
    }
    if (walk.todo.empty()) return walk.OpenLast(std::move(at), name, flags, out);
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    walk.stack.push_back(std::move(at));
  }
  // The walk ended on a directory it had entered (a path of "..", or a link to one).
  out->Reset(openat(walk.Top(), ".", flags | O_CLOEXEC));
  return out->get() < 0 ? errno : 0;
}

}  // namespace

void UseKernelBeneath(bool use) {
  kernelBeneath = use ? kUntried : kTurnedOff;
}

int OpenBeneath(int rootFd, const std::string& realRoot, const std::string& root,
                const std::string& below, int flags, HostFd* out) {
  if (kernelBeneath != kLacks && kernelBeneath != kTurnedOff) {
    struct open_how how {};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd = syscall(SYS_openat2, rootFd, below.c_str(), &how, sizeof how);
    if (fd >= 0) {
      kernelBeneath = kHas;
      out->Reset(static_cast<int>(fd));
      return 0;
    }
    const int e = errno;
    if (e == ENOSYS) {
      kernelBeneath = kLacks;
    } else if (e != EXDEV && e != EAGAIN && e != EPERM && e != EINVAL && e != E2BIG) {
      kernelBeneath = kHas;
      return e;
    }
    // EXDEV: an absolute link, or one leading out, for the walk to tell apart; EAGAIN: a rename
    // raced the kernel's walk; EPERM, EINVAL, E2BIG: a sandbox or kernel that refuses the call.
  }
  return StepBeneath(rootFd, realRoot, root, below, flags, out);
}

}  // namespace dosfs_internal
}  // namespace platform
