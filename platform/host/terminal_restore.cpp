#include "platform/host/terminal_restore.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/dos/ending_signals.h"

namespace platform::terminal_restore {
namespace {

// What a signal handler needs to give the terminal back: only async-signal-safe work there.
volatile sig_atomic_t gActive = 0;
char gRestore[512];
size_t gRestoreLength = 0;
termios gSavedModes;
bool gHaveModes = false;
int gInFd = -1;
int gOutFd = -1;

constexpr int kRestoreSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                   SIGBUS, SIGFPE,  SIGILL, SIGABRT};
struct sigaction gPrevious[std::size(kRestoreSignals)];

void RestoreNow() {
  if (!gActive) return;
  gActive = 0;
  size_t done = 0;
  while (done < gRestoreLength) {
    ssize_t n = write(gOutFd, gRestore + done, gRestoreLength - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  if (gHaveModes) tcsetattr(gInFd, TCSANOW, &gSavedModes);
}

void OnEndingSignal(int sig) {
  // The run's work files first: a terminal that does not take the restore at once must not keep
  // them on the disk.
  ending::UndoRunNow(sig);
  RestoreNow();
  // Die of the same signal, so that the shell sees what happened.
  signal(sig, SIG_DFL);
  raise(sig);
}

void RestoreAtExit() {
  RestoreNow();
}

// A program continued after a stop (Ctrl-Z) finds the screen repainted by ncurses from its copy
// of the screen: where the cursor stands and which colours are set is then not what we last left.
volatile sig_atomic_t gContinued = 0;
struct sigaction gPreviousContinue {};
void OnContinue(int) { gContinued = 1; }

void InstallSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnEndingSignal;
  sigemptyset(&sa.sa_mask);
  for (size_t i = 0; i < std::size(kRestoreSignals); ++i)
    sigaction(kRestoreSignals[i], &sa, &gPrevious[i]);
  struct sigaction resumed {};
  resumed.sa_handler = OnContinue;
  sigemptyset(&resumed.sa_mask);
  resumed.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &resumed, &gPreviousContinue);
}

// A handler rather than SIG_IGN, so that the child starts with the default again.
void OnSignalForChild(int) {}

}  // namespace

void Take(int inFd, int outFd) {
  gInFd = inFd;
  gOutFd = outFd;
  gHaveModes = tcgetattr(gInFd, &gSavedModes) == 0;
  InstallSignalHandlers();
  static bool atExitRegistered = false;
  if (!atExitRegistered) {
    std::atexit(RestoreAtExit);
    atExitRegistered = true;
  }
}

void Release() {
  sigaction(SIGCONT, &gPreviousContinue, nullptr);
  for (size_t i = 0; i < std::size(kRestoreSignals); ++i)
    sigaction(kRestoreSignals[i], &gPrevious[i], nullptr);
}

void SetSequence(const std::string& bytes) {
  gRestoreLength = std::min(bytes.size(), sizeof gRestore);
  std::memcpy(gRestore, bytes.data(), gRestoreLength);
}

bool Active() {
  return gActive != 0;
}

void SetActive(bool on) {
  gActive = on ? 1 : 0;
}

void RestoreModes() {
  if (gHaveModes) tcsetattr(gInFd, TCSANOW, &gSavedModes);
}

void SetChildHasTerminal(bool childHasTerminal) {
  struct sigaction sa {};
  sa.sa_handler = childHasTerminal ? OnSignalForChild : OnEndingSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGQUIT, &sa, nullptr);
}

bool TakeContinued() {
  if (!gContinued) return false;
  gContinued = 0;
  return true;
}

}  // namespace platform::terminal_restore
