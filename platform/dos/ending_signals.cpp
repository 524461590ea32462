/*
 * Undoes a run's unfinished work when SIGTERM, SIGHUP or SIGINT ends it. Ordinary code fills two
 * fixed tables, one of work files and one of hooks, which the handler reads without locks or
 * allocation. An atomic state guards each slot: a writer takes it from free to busy, fills it and
 * marks it set last, and the handler uses set slots only. Once CatchEndingSignals has installed
 * it, OnEndingSignal runs UndoRunNow and then raises the signal again under its default action.
 */
#include "platform/dos/ending_signals.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace platform::ending {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// A slot is free (0), being filled or emptied (1), or holds a file or hook the handler uses (2).
enum : int { kFree = 0, kBusy = 1, kSet = 2 };

struct FileSlot {
  std::atomic<int> state{kFree};
  int directory = -1;  // the file's directory, open: it is removed there even if paths changed
  char name[NAME_MAX + 1] = {};
};

struct HookSlot {
  std::atomic<int> state{kFree};
  std::atomic<Hook> hook{nullptr};
  std::atomic<long> order{0};
};

FileSlot gFiles[64];
HookSlot gHooks[16];
std::atomic<long> gHookOrder{0};
std::atomic<bool> gCaught{false};
std::atomic<bool> gUndone{false};

template <typename Slot>
Slot* Claim(Slot* slots, size_t count, int* index) {
  for (size_t i = 0; i < count; ++i) {
    int expected = kFree;
    // The exchange succeeds for one claimer only, so two threads never fill the same slot. The
    // caller must then store kSet, or kFree if it gives up.
    if (slots[i].state.compare_exchange_strong(expected, kBusy)) {
      *index = static_cast<int>(i);
      return &slots[i];
    }
  }
  return nullptr;
}

void OnEndingSignal(int signal) {
  UndoRunNow(signal);
  // Die of the same signal, so that whoever started us sees what happened.
  struct sigaction dflt {};
  dflt.sa_handler = SIG_DFL;
  sigemptyset(&dflt.sa_mask);
  sigaction(signal, &dflt, nullptr);
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, signal);
  // A signal is blocked while its own handler runs; unblocked here, the raise takes effect at
  // once.
  pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
  raise(signal);
}

}  // namespace

void CatchEndingSignals() {
  if (gCaught.exchange(true)) return;
  for (int signal : kSignals) {
    struct sigaction now {};
    if (sigaction(signal, nullptr, &now) != 0 || now.sa_handler != SIG_DFL ||
        (now.sa_flags & SA_SIGINFO))
      continue;
    struct sigaction sa {};
    sa.sa_handler = OnEndingSignal;
    sigemptyset(&sa.sa_mask);
    // The other ending signals wait while the handler runs, so a second one cannot cut into the
    // undoing.
    for (int other : kSignals) sigaddset(&sa.sa_mask, other);
    sigaction(signal, &sa, nullptr);
  }
}

int RememberWorkFile(const std::string& hostPath) {
  const size_t slash = hostPath.rfind('/');
  // "/tmp/W" splits into "/tmp" and "W", "/W" into "/" and "W", and a bare "W" is looked for in
  // ".".
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : hostPath.substr(0, slash);
  const std::string name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
  const int directory = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return -1;
  const int token = RememberWorkFile(directory, name);
  close(directory);
  return token;
}

int RememberWorkFile(int directory, const std::string& name) {
  // The length limit makes the name fit the slot's fixed buffer with its closing null.
  if (name.empty() || name.size() > NAME_MAX || name.find('/') != std::string::npos) return -1;
  int index = -1;
  FileSlot* slot = Claim(gFiles, std::size(gFiles), &index);
  if (!slot) return -1;
  slot->directory = fcntl(directory, F_DUPFD_CLOEXEC, 0);
  if (slot->directory < 0) {
    slot->state.store(kFree);
    return -1;
  }
  std::memcpy(slot->name, name.c_str(), name.size() + 1);
  slot->state.store(kSet);
  return index;
}

void ForgetWorkFile(int token) {
  if (token < 0 || token >= static_cast<int>(std::size(gFiles))) return;
  FileSlot& slot = gFiles[token];
  int expected = kSet;
  // Only a set slot is emptied, so forgetting twice does no harm while the slot is still free.
  if (!slot.state.compare_exchange_strong(expected, kBusy)) return;
  close(slot.directory);
  slot.directory = -1;
  slot.name[0] = '\0';
  slot.state.store(kFree);
}

int AddHook(Hook hook) {
  int index = -1;
  HookSlot* slot = Claim(gHooks, std::size(gHooks), &index);
  if (!slot) return -1;
  slot->hook.store(hook);
  // Orders start at 1, which leaves 0 to mean "none found" in UndoRunNow.
  slot->order.store(++gHookOrder);
  slot->state.store(kSet);
  return index;
}

void RemoveHook(int token) {
  if (token < 0 || token >= static_cast<int>(std::size(gHooks))) return;
  int expected = kSet;
  if (gHooks[token].state.compare_exchange_strong(expected, kBusy)) {
    gHooks[token].hook.store(nullptr);
    gHooks[token].state.store(kFree);
  }
}

void UndoRunNow(int signal) {
  if (gUndone.exchange(true)) return;
  for (FileSlot& slot : gFiles)
    if (slot.state.load() == kSet) unlinkat(slot.directory, slot.name, 0);
  // The hooks, latest first; a small table, so a plain selection each round.
  long below = 0;
  // Each round runs the highest order below the last one. With orders 1, 2 and 3 and the second
  // removed, bound goes 4, 3, 1, running 3 and then 1, and the next round finds nothing.
  for (long bound = gHookOrder.load() + 1;; bound = below) {
    below = 0;
    Hook next = nullptr;
    for (HookSlot& slot : gHooks) {
      const long order = slot.order.load();
      if (slot.state.load() == kSet && order < bound && order > below) {
        below = order;
        next = slot.hook.load();
      }
    }
    if (below == 0) break;
    if (next) next(signal);
  }
}

HoldSignals::HoldSignals() {
  sigset_t hold;
  sigemptyset(&hold);
  for (int signal : kSignals) sigaddset(&hold, signal);
  pthread_sigmask(SIG_BLOCK, &hold, &saved_);
}

HoldSignals::~HoldSignals() {
  // Restoring the saved mask, rather than unblocking, lets these objects nest; a signal that
  // waited can arrive here.
  pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace platform::ending
