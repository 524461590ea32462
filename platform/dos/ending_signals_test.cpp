#include "platform/dos/ending_signals.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/fake/temp_drive.h"

namespace platform::ending {
namespace {

int gReport = -1;  // where the hooks of the child say they ran

void HookA(int) {
  (void)!write(gReport, "A", 1);
}
void HookB(int) {
  (void)!write(gReport, "B", 1);
}
void HookC(int) {
  (void)!write(gReport, "C", 1);
}

struct Ended {
  int status = 0;
  std::string hooks;  // what the hooks wrote, in order
};

// Runs body in a child process with the ending signals caught, then signals it.
Ended RunAndSignal(const std::function<void()>& body, int signal) {
  int pipeFds[2];
  EXPECT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    gReport = pipeFds[1];
    CatchEndingSignals();
    body();
    raise(signal);
    _exit(0);
  }
  close(pipeFds[1]);
  Ended e;
  char buffer[64];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    e.hooks.append(buffer, static_cast<size_t>(n));
  close(pipeFds[0]);
  waitpid(child, &e.status, 0);
  return e;
}

// The remembered files go and the forgotten ones stay; the hooks run latest first, a removed one
// not at all; the run dies of the signal.
TEST(EndingSignals, RemoveTheRememberedFilesRunTheHooksAndEndTheRun) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    fake::TempDir d("ending");
    d.Write("WORK.$$$", "half written");
    d.Write("sub/WORK2.$$$", "half written");
    d.Write("PLACED.DAT", "put in place");
    d.Write("USER.DAT", "the user's");
    const Ended e = RunAndSignal(
        [&d] {
          RememberWorkFile(d.At("WORK.$$$"));
          ForgetWorkFile(RememberWorkFile(d.At("PLACED.DAT")));
          RememberWorkFile(d.At("sub/WORK2.$$$"));
          // The directory's path may change while the file is written.
          std::filesystem::rename(d.At("sub"), d.At("moved"));
          AddHook(HookA);
          const int b = AddHook(HookB);
          AddHook(HookC);
          RemoveHook(b);
        },
        signal);
    EXPECT_TRUE(WIFSIGNALED(e.status) && WTERMSIG(e.status) == signal) << e.status;
    EXPECT_EQ(e.hooks, "CA");
    EXPECT_FALSE(d.Exists("WORK.$$$"));
    EXPECT_FALSE(d.Exists("moved/WORK2.$$$"));
    EXPECT_EQ(d.Read("PLACED.DAT"), "put in place");
    EXPECT_EQ(d.Read("USER.DAT"), "the user's");
  }
}

// A signal the run was started with ignored (nohup, a background job) stays ignored.
TEST(EndingSignals, AnIgnoredSignalStaysIgnored) {
  fake::TempDir d("ending-ignored");
  d.Write("WORK.$$$", "half written");
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGHUP, SIG_IGN);
    CatchEndingSignals();
    RememberWorkFile(d.At("WORK.$$$"));
    raise(SIGHUP);
    _exit(7);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
  EXPECT_TRUE(d.Exists("WORK.$$$"));
}

// A table that is full says so: the caller knows that file is not looked after.
TEST(EndingSignals, AFullTableRefusesAndForgettingFreesASlot) {
  fake::TempDir d("ending-full");
  std::vector<int> tokens;
  for (int i = 0;; ++i) {
    const int token = RememberWorkFile(d.At("F" + std::to_string(i)));
    if (token < 0) break;
    tokens.push_back(token);
    ASSERT_LT(i, 10000) << "the table never fills";
  }
  EXPECT_FALSE(tokens.empty());
  EXPECT_EQ(RememberWorkFile(d.At("more")), -1);
  ForgetWorkFile(tokens.back());
  tokens.back() = RememberWorkFile(d.At("more"));
  EXPECT_GE(tokens.back(), 0);
  EXPECT_EQ(RememberWorkFile(d.At("gone/x")), -1) << "its directory does not exist";
  for (int token : tokens) ForgetWorkFile(token);
  ForgetWorkFile(-1);
}

}  // namespace
}  // namespace platform::ending
