// Runs killed at random moments: a copy, an extraction and an edit of a large file, each run in a
// child process that is killed with SIGKILL somewhere between its start and its end. Every time
// the file is the old one or the complete new one. A killed run may leave a work file; the next
// run must treat it as a file like any other: not touch it, and finish under another name. The
// archive unpacker, which puts its files in place in batches, is killed the same way midway
// through many members. The signals a user or the system ends a run with (SIGTERM, SIGHUP,
// SIGINT) come while the work file is being written, and leave nothing of the run behind. Random
// installations killed anywhere are taken back by --undo, and an undo killed anywhere is
// finished by the next one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "install/engine/interpreter.h"
#include "install/engine/test_script.h"
#include "install/script/opcodes.h"
#include "platform/dos/ending_signals.h"
#include "platform/fake/fake_machine.h"
#include "platform/fake/host_run.h"
#include "platform/fake/temp_drive.h"
#include "tests/faults/file_cases.h"
#include "tests/faults/random_installation.h"
#include "tools/lzw/lzw_encoder.h"

namespace faults {
namespace {

namespace fs = std::filesystem;
using script::Opcode;

std::string Get(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void Put(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// Lines of text, 16 MB or so.
std::string LargeText(char seed) {
  std::string text;
  text.reserve(16 << 20);
  for (int i = 0; text.size() < (16u << 20); ++i)
    text += "line " + std::to_string(i * 7 + seed) + " of a large file, kept apart by number\r\n";
  return text;
}

struct KillCase {
  const char* name;
  std::string target;      // below C:
  std::string oldContent;  // what the user has
  std::string newContent;  // what a finished run leaves
  std::function<void(engine::test_support::TestScript&)> steps;
  std::function<void(const std::string& a)> disk;  // the installation disk
};

// Runs the case's script on drives over the two directories; for a child that is killed.
void RunCase(const KillCase& k, const std::string& a, const std::string& c) {
  platform::fake::FakeMachine fake("YYY");
  fake.machine.dos.MapDrive('A', a);
  fake.machine.dos.MapDrive('C', c);
  fake.machine.dos.SetCurrentPath("C:\\");
  engine::test_support::TestScript script;
  k.steps(script);
  script.Add(Opcode::END);
  const script::ScriptImage image(script.Image());
  engine::Engine run(fake.machine, image);
  engine::test_support::RunToEnd(run);
}

std::vector<KillCase> Cases() {
  const std::string big = LargeText(1);
  const std::string old = "the user's own copy\r\n";
  auto copyBlock = [](Opcode op, const char* text) {
    return [op, text](engine::test_support::TestScript& s) {
      s.Add(Opcode::COPYBLOCK);
      s.Add(Opcode::DESTDIR, {}, {"C:\\DEST"});
      s.Add(op, {}, {text});
      s.Add(Opcode::COPYEND);
    };
  };
  const std::string config = LargeText(2);
  return {
      {"copy", "DEST/BIG.DAT", old, big, copyBlock(Opcode::COPYFILES, "A:\\BIG.DAT"),
       [big](const std::string& a) { Put(a + "/BIG.DAT", big); }},
      {"extraction", "DEST/BIG.DAT", old, big, copyBlock(Opcode::EXTRACT, "A:\\DISK.ARC"),
       [big](const std::string& a) {
         std::vector<uint8_t> archive;
         lzw::AppendMember("BIG.DAT", std::vector<uint8_t>(big.begin(), big.end()), 14, false,
                                archive);
         Put(a + "/DISK.ARC", std::string(archive.begin(), archive.end()));
       }},
      {"edit", "CONFIG.SYS", config, "FILES=30\r\n" + config,
       [](engine::test_support::TestScript& s) {
         s.Add(Opcode::EDITFILE);
         s.Add(Opcode::EDITTARGET, {}, {"C:\\CONFIG.SYS"});
         s.Add(Opcode::EDITTOP, {}, {"FILES=30"});
         s.Add(Opcode::EDITEND);
       },
       [](const std::string&) {}},
  };
}

// The files below a directory, by relative path.
std::map<std::string, std::string> Files(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = Get(e.path());
  return files;
}

TEST(KilledRuns, LeaveTheOldFileOrTheNewOneWhole) {
  std::mt19937 random(20261221);
  for (const KillCase& k : Cases()) {
    SCOPED_TRACE(k.name);
    platform::fake::TempDir a("a"), c("c");
    k.disk(a.path());
    Put(c.At(k.target), k.oldContent);
    // How long a whole run takes, in a child as the killed ones run.
    const auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      RunCase(k, a.path(), c.path());
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const auto whole = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(Get(c.At(k.target)), k.newContent) << "the run does not finish by itself";

    int keptOld = 0, madeNew = 0;
    for (int round = 0; round < 12; ++round) {
      Put(c.At(k.target), k.oldContent);
      const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(whole) *
                        std::uniform_real_distribution<double>(0.05, 1.0)(random);
      child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        RunCase(k, a.path(), c.path());
        _exit(0);
      }
      std::this_thread::sleep_for(wait);
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      const std::string now = Get(c.At(k.target));
      const bool old = now == k.oldContent, made = now == k.newContent;
      EXPECT_TRUE(old || made) << "round " << round << ": the file holds " << now.size()
                               << " bytes, neither the old nor the new";
      keptOld += old;
      madeNew += made;
    }
    std::printf("%s: killed 12 times, the old file kept %d times, the new one whole %d times\n",
                k.name, keptOld, madeNew);

    // The next run, with what the killed ones left: it finishes, and leaves their work files be.
    Put(c.At(k.target), k.oldContent);
    std::map<std::string, std::string> left = Files(c.path());
    left.erase(k.target);
    RunCase(k, a.path(), c.path());
    EXPECT_EQ(Get(c.At(k.target)), k.newContent);
    std::map<std::string, std::string> after = Files(c.path());
    after.erase(k.target);
    EXPECT_TRUE(after == left) << "the files beside the target changed";
  }
}

// True when a file other than the ones in before stands below dir: a run's work file.
bool NewFileStands(const std::string& dir, const std::map<std::string, std::string>& before) {
  std::error_code e;
  for (const auto& entry : fs::recursive_directory_iterator(dir, e))
    if (entry.is_regular_file(e) && !before.count(fs::relative(entry.path(), dir).string()))
      return true;
  return false;
}

// Sends the child the signal while it writes its work file below dir: once the file is seen the
// child is stopped, and the signal goes only if the file still stands then, so that it lands
// while the file is written however fast the run is. The child is reaped, its status in *status.
// False when the run had put its file in place (or ended, or made none in ten seconds) first.
bool SignalWhileWriting(const std::string& dir, const std::map<std::string, std::string>& before,
                        pid_t child, int signal, int* status) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!NewFileStands(dir, before)) {
    if (waitpid(child, status, WNOHANG) == child) return false;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, status, 0);
      return false;
    }
  }
  kill(child, SIGSTOP);
  if (waitpid(child, status, WUNTRACED) != child || !WIFSTOPPED(*status)) return false;
  const bool writing = NewFileStands(dir, before);
  if (writing) kill(child, signal);
  kill(child, SIGCONT);
  waitpid(child, status, 0);
  return writing;
}

// Starts the case's run (or the prompt's COPY when prompt) in a child process over the drives.
pid_t StartRun(const KillCase* k, const std::string& a, const std::string& c) {
  const pid_t child = fork();
  if (child != 0) return child;
  if (!k) {
    const std::string doscmd = platform::fake::BuiltFile("doscmd");
    setenv("DOS_DRIVE_A", a.c_str(), 1);
    setenv("DOS_DRIVE_C", c.c_str(), 1);
    // /Y: replaced without the question the prompt asks.
    execl(doscmd.c_str(), doscmd.c_str(), "COPY", "/Y", "A:\\BIG.DAT", "C:\\DEST\\BIG.DAT",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  // As every program's start does.
  platform::ending::CatchEndingSignals();
  RunCase(*k, a, c);
  _exit(0);
}

// The installer's copy, extraction and edit, and the prompt's COPY, each ended by a signal while
// its work file is written: it dies of that signal, the user's file is the old one whole, and no
// work file is left. A run that put its file in place before the signal could land is tried again.
TEST(SignalledRuns, RemoveTheirWorkFilesAndKeepTheOldFile) {
  std::vector<KillCase> cases = Cases();
  const std::string big = LargeText(3);
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    for (size_t n = 0; n <= cases.size(); ++n) {
      const bool prompt = n == cases.size();
      SCOPED_TRACE(std::string(prompt ? "COPY at the prompt" : cases[n].name) + ", signal " +
                   std::to_string(signal));
      bool caught = false;
      for (int attempt = 0; attempt < 10 && !caught; ++attempt) {
        platform::fake::TempDir a("a"), c("c");
        const std::string target = prompt ? "DEST/BIG.DAT" : cases[n].target;
        const std::string old = prompt ? "the user's own copy\r\n" : cases[n].oldContent;
        if (prompt)
          Put(a.At("BIG.DAT"), big);
        else
          cases[n].disk(a.path());
        Put(c.At(target), old);
        const std::map<std::string, std::string> before = Files(c.path());
        const pid_t child = StartRun(prompt ? nullptr : &cases[n], a.path(), c.path());
        ASSERT_GE(child, 0);
        int status = 0;
        caught = SignalWhileWriting(c.path(), before, child, signal, &status);
        if (!caught) continue;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
            << "the run did not end of the signal: status " << status;
        EXPECT_TRUE(Files(c.path()) == before) << "the run left files, or changed the old one";
      }
      EXPECT_TRUE(caught) << "no signal landed while the run wrote its work file, in 10 runs";
    }
  }
}

// lzwunpack -f of many members into a directory where half of them are already, one member large
// enough that kills land while it is written: each file is absent (when it was not there before),
// the old one, or the new one whole, whatever the moment.
TEST(KilledRuns, UnpackingLeavesEachFileAbsentOldOrNewWhole) {
  const std::string unpack = platform::fake::BuiltFile("tools/lzw/lzwunpack");
  platform::fake::TempDir work("unpack");
  const std::string dir = work.At("out");
  std::map<std::string, std::string> fresh, old;
  std::vector<uint8_t> archive;
  for (int i = 0; i < 1500; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "M%04d.DAT", i);
    std::string bytes;
    const int lines = i == 750 ? 100000 : 20 + i % 50;
    for (int k = 0; k < lines; ++k) bytes += "member " + std::to_string(i * 31 + k) + "\r\n";
    lzw::AppendMember(name, std::vector<uint8_t>(bytes.begin(), bytes.end()), 14, false,
                           archive);
    fresh[name] = bytes;
    if (i % 2 == 0) old[name] = "the user's " + std::string(name) + "\r\n";
  }
  Put(work.At("DISK.ARC"), std::string(archive.begin(), archive.end()));
  auto reset = [&] {
    for (const auto& [name, bytes] : fresh) fs::remove(dir + "/" + name);
    for (const auto& [name, bytes] : old) Put(dir + "/" + name, bytes);
  };
  auto start = [&] {
    const pid_t child = fork();
    if (child == 0) {
      execl(unpack.c_str(), unpack.c_str(), "-f", work.At("DISK.ARC").c_str(), dir.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    return child;
  };

  reset();
  const auto begun = std::chrono::steady_clock::now();
  pid_t child = start();
  ASSERT_GT(child, 0);
  int status = 0;
  waitpid(child, &status, 0);
  const auto whole = std::chrono::steady_clock::now() - begun;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run does not finish";
  ASSERT_EQ(Files(dir), fresh);

  std::mt19937 random(20261222);
  int midway = 0;
  for (int round = 0; round < 12; ++round) {
    reset();
    const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(whole) *
                      std::uniform_real_distribution<double>(0.05, 1.0)(random);
    child = start();
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(wait);
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    int madeNew = 0;
    for (const auto& [name, bytes] : fresh) {
      const std::string path = dir + "/" + name;
      const bool there = fs::exists(path);
      const std::string now = there ? Get(path) : "";
      const bool wasThere = old.count(name) != 0;
      const bool fine = now == bytes || (wasThere ? there && now == old[name] : !there);
      EXPECT_TRUE(fine) << "round " << round << ": " << name << " holds " << now.size()
                        << " bytes, neither what it held nor the member whole";
      madeNew += there && now == bytes;
    }
    midway += madeNew > 0 && madeNew < static_cast<int>(fresh.size());
  }
  std::printf("lzwunpack: killed 12 times, %d of them midway through the members\n", midway);

  // The next run finishes and leaves the killed runs' work files be.
  reset();
  std::map<std::string, std::string> left = Files(dir);
  for (const auto& [name, bytes] : fresh) left.erase(name);
  child = start();
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::map<std::string, std::string> after = Files(dir);
  for (const auto& [name, bytes] : fresh) {
    EXPECT_EQ(after[name], bytes) << name;
    after.erase(name);
  }
  EXPECT_TRUE(after == left) << "the files beside the members changed";
}

using platform::journal::test_support::Differences;
using platform::journal::test_support::Tree;

// Installations killed at random moments, then undone: the tree before, every time.
TEST(KilledRuns, AreTakenBackByUndo) {
  std::mt19937 random(kFirstSeed);
  int killed = 0;
  for (uint32_t seed = kFirstSeed; seed < kFirstSeed + kRounds / 2; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Installation install(seed);
    TempDir state("undo-state");
    const Tree before = TreeOf(install.c.path());
    // How long a whole run takes here.
    TempDir probe("undo-probe");
    const auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      install.Run(probe.path());
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const auto whole = std::chrono::steady_clock::now() - start;
    UndoLast(probe.path(), platform::journal::UndoResult::kUndone);
    ASSERT_TRUE(TreeOf(install.c.path()) == before);

    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      install.Run(state.path());
      _exit(0);
    }
    std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(whole) *
                                std::uniform_real_distribution<double>(0.0, 1.0)(random));
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    killed += WIFSIGNALED(status);
    if (platform::journal::ReadRuns(state.path()).empty()) {
      EXPECT_TRUE(TreeOf(install.c.path()) == before) << "changed without a journal";
      continue;
    }
    const std::string said = UndoLast(state.path(), platform::journal::UndoResult::kUndone);
    const Tree after = TreeOf(install.c.path());
    EXPECT_TRUE(after == before) << Differences(before, after) << "\n" << said;
  }
  std::printf("installations killed midway %d times of %d, each taken back by --undo\n", killed,
              kRounds / 2);
}


// An undo killed at random moments, then run again: the tree before the installation.
TEST(KilledUndo, IsFinishedByTheNextOne) {
  std::mt19937 random(kFirstSeed + 1);
  int killed = 0;
  for (uint32_t seed = kFirstSeed; seed < kFirstSeed + kRounds / 2; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Installation install(seed);
    TempDir state("undo-state");
    const Tree before = TreeOf(install.c.path());
    install.Run(state.path());
    const platform::journal::Run run = platform::journal::ReadRuns(state.path()).back();
    // How long the undo takes: undone once in a child, then the run made again.
    const auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::FILE* null = std::fopen("/dev/null", "w");
      platform::journal::UndoHost host;
      _exit(platform::journal::UndoRun(run, host, null, null) ==
                    platform::journal::UndoResult::kUndone
                ? 0
                : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const auto whole = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(TreeOf(install.c.path()) == before);

    // Once more, from the start: a fresh tree, a fresh run, and this time the undo is killed.
    Installation again(seed);
    TempDir state2("undo-state");
    const Tree before2 = TreeOf(again.c.path());
    again.Run(state2.path());
    const platform::journal::Run run2 = platform::journal::ReadRuns(state2.path()).back();
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::FILE* null = std::fopen("/dev/null", "w");
      platform::journal::UndoHost host;
      platform::journal::UndoRun(run2, host, null, null);
      _exit(0);
    }
    std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(whole) *
                                std::uniform_real_distribution<double>(0.0, 1.0)(random));
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    killed += WIFSIGNALED(status);
    UndoLast(state2.path(), platform::journal::ReadRuns(state2.path()).back().undone
                                ? platform::journal::UndoResult::kAlreadyUndone
                                : platform::journal::UndoResult::kUndone);
    const Tree after = TreeOf(again.c.path());
    EXPECT_TRUE(after == before2) << Differences(before2, after);
  }
  std::printf("undo killed midway %d times of %d, each finished by the next undo\n", killed,
              kRounds / 2);
}

}  // namespace
}  // namespace faults
