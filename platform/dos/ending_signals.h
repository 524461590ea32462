// What a run undoes when a signal ends it (SIGTERM, SIGHUP, SIGINT): the work files it made and
// has not yet put in place are removed, and the hooks of the layers above (the terminal given
// back, ...) are run, before the program dies of the same signal. Everything the handler touches
// is fixed in size and set up beforehand, so that it does only async-signal-safe work. A file put
// in place by rename is the user's old file or the new one whole either way; SIGKILL removes
// nothing, and a work name is one no user file bears.
#pragma once

#include <signal.h>

#include <string>

namespace platform::ending {

// Catches SIGTERM, SIGHUP and SIGINT where they still have their default action (an ignored one,
// as under nohup, stays ignored; a handler of the program's own is left alone). Once is enough;
// more calls do nothing.
void CatchEndingSignals();

// Remembers the host file hostPath (one this run made) to be removed if a signal ends the run;
// a token for Forget, or -1 when it cannot be remembered (the table is full, its directory is
// gone), in which case a signal leaves it as a kill does.
int RememberWorkFile(const std::string& hostPath);
// The same for the file name in the open directory (which is not taken over: the slot keeps a
// descriptor of its own), so that no path is looked up again.
int RememberWorkFile(int directory, const std::string& name);
// The file is put in place or removed: no longer the handler's business. -1 is ignored.
void ForgetWorkFile(int token);

// A function the handler calls with the signal, after the work files are removed, the latest
// added first. It must do async-signal-safe work only. A token for RemoveHook, -1 when full.
using Hook = void (*)(int signal);
int AddHook(Hook hook);
void RemoveHook(int token);

// The handler's work, for handlers of other layers that end the program themselves (the
// terminal's): removes the remembered files and runs the hooks, each at most once.
void UndoRunNow(int signal);

// While one lives, the ending signals wait: a file made and remembered under it is never left
// behind by a signal that came between the two.
class HoldSignals {
 public:
  HoldSignals();
  ~HoldSignals();
  HoldSignals(const HoldSignals&) = delete;
  HoldSignals& operator=(const HoldSignals&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace platform::ending
