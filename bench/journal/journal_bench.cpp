// journal_bench DIR: what the journal costs an installation, and how long its undo takes, on
// 8,000 files of 1 KB in DIR (made and emptied here). Each figure is the median of three runs.
//   install          the installer's copy block COPYFILES A:\*.* into a new C:\DEST, no journal
//   install+journal  the same with the run's journal (the target: at most 20% slower)
//   undo             --undo of that run (the target: at most twice the installation's time)
// and the same three over 8,000 files the user already has, every one replaced (answered yes);
// that journal keeps each old file, and a replace flushes, so its figures are shown, not judged.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "install/engine/interpreter.h"
#include "install/engine/startup.h"
#include "install/engine/test_script.h"
#include "install/script/opcodes.h"
#include "platform/exit.h"
#include "platform/fake/fake_machine.h"
#include "platform/journal/journal.h"
#include "platform/journal/runs.h"
#include "platform/journal/undo.h"

namespace {

namespace fs = std::filesystem;
using script::Opcode;

constexpr int kFiles = 8000;
constexpr size_t kFileSize = 1024;

std::string Name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "F%07d.DAT", i);
  return name;
}

void MakeFiles(const fs::path& dir, char seed) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string bytes(kFileSize, '\0');
  for (int i = 0; i < kFiles; ++i) {
    for (size_t k = 0; k < bytes.size(); ++k)
      bytes[k] = static_cast<char>((k * 31 + i + seed) & 0xFF);
    std::ofstream(dir / Name(i), std::ios::binary) << bytes;
  }
}

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The installer's copy block over A: into C:\DEST, with a journal in state unless it is empty.
void Install(const fs::path& a, const fs::path& c, const std::string& state) {
  platform::fake::FakeMachine fake(std::string(kFiles, 'Y'));  // yes to every replace question
  fake.machine.dos.MapDrive('A', a.string());
  fake.machine.dos.MapDrive('C', c.string());
  engine::test_support::TestScript script;
  script.Add(Opcode::COPYBLOCK);
  script.Add(Opcode::DESTDIR, {}, {"C:\\DEST"});
  script.Add(Opcode::COPYFILES, {}, {"A:\\*.*"});
  script.Add(Opcode::COPYEND);
  script.Add(Opcode::END);
  const script::ScriptImage image(script.Image());
  platform::journal::Journal journal(state, "journal_bench");
  try {
    engine::RunInstaller(fake.machine, image, {}, state.empty() ? nullptr : &journal);
  } catch (const platform::ProgramExit&) {
    std::fprintf(stderr, "the installation did not finish\n");
    std::exit(1);
  }
}

void Undo(const std::string& state) {
  std::FILE* null = std::fopen("/dev/null", "w");
  platform::journal::UndoHost host;
  const platform::journal::Run run = platform::journal::ReadRuns(state).back();
  if (platform::journal::UndoRun(run, host, null, stderr) != platform::journal::UndoResult::kUndone)
    std::exit(1);
  std::fclose(null);
}

size_t Count(const fs::path& dir) {
  if (!fs::exists(dir)) return 0;
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '\0') {
    std::fprintf(stderr, "usage: journal_bench DIR\n");
    return 2;
  }
  const fs::path root = fs::absolute(argv[1]);
  const fs::path a = root / "a", c = root / "c", state = root / "state";
  MakeFiles(a, 0);
  bool ok = true;
  std::printf("%d files of %zu bytes, medians of 3\n", kFiles, kFileSize);
  for (const bool replacing : {false, true}) {
    std::vector<double> plain, journaled, undo;
    for (int k = 0; k < 3; ++k) {
      auto prepare = [&] {
        fs::remove_all(c);
        fs::remove_all(state);
        fs::create_directories(c);
        if (replacing) MakeFiles(c / "DEST", 1);
      };
      prepare();
      plain.push_back(Seconds([&] { Install(a, c, ""); }));
      prepare();
      journaled.push_back(Seconds([&] { Install(a, c, state.string()); }));
      if (Count(c / "DEST") != static_cast<size_t>(kFiles)) {
        std::fprintf(stderr, "%zu files installed instead of %d\n", Count(c / "DEST"), kFiles);
        return 1;
      }
      undo.push_back(Seconds([&] { Undo(state.string()); }));
      if (Count(c / "DEST") != (replacing ? static_cast<size_t>(kFiles) : 0)) {
        std::fprintf(stderr, "the undo left %zu files\n", Count(c / "DEST"));
        return 1;
      }
    }
    const double p = Median(plain), j = Median(journaled), u = Median(undo);
    const double cost = (j - p) / p * 100, ratio = u / j;
    std::printf("\n%s\n", replacing ? "replacing the user's files (shown, not judged):"
                                    : "into a new directory:");
    std::printf("  install          %8.3f s\n", p);
    std::printf("  install+journal  %8.3f s   the journal's cost %+.1f%%%s\n", j, cost,
                replacing ? "" : " (target at most 20%)");
    std::printf("  undo             %8.3f s   %.2f times the installation%s\n", u, ratio,
                replacing ? "" : " (target at most 2)");
    if (!replacing) ok = cost <= 20 && ratio <= 2;
  }
  fs::remove_all(root);
  std::printf("\n%s\n", ok ? "within the targets" : "OUTSIDE THE TARGETS");
  return ok ? 0 : 1;
}
