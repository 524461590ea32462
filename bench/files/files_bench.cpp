// files_bench DIR: times file work on directories of N files, in DIR (made and emptied here).
//   copy   the command interpreter's COPY A:\*.* C:\DEST
//   inst   the installer's copy block: COPYFILES A:\*.*
//   arc    the installer's EXTRACT of an archive of N members
//   cp -r  of the same files, for the file system's own ratio (no target)
// for N = 1,000 and 8,000, each the median of three runs, with the ratio 8,000 / 1,000 (8 is
// linear; the target is at most 10). Then COPY of 3,000 files against `cp -r` of the same files,
// run alternately, five times each (the target is at most 3 times cp -r's median).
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
#include "install/engine/test_script.h"
#include "install/script/opcodes.h"
#include "platform/fake/fake_machine.h"
#include "platform/shell/shell.h"
#include "tools/lzw/lzw_encoder.h"

namespace {

namespace fs = std::filesystem;
using script::Opcode;

constexpr size_t kFileSize = 1024;

std::string Name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "F%07d.DAT", i);
  return name;
}

std::vector<uint8_t> Content(int i) {
  std::vector<uint8_t> bytes(kFileSize);
  for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>((k * 31 + i) & 0xFF);
  return bytes;
}

// A source directory of n files, and the same files as one archive beside it.
void MakeSource(const fs::path& dir, int n) {
  fs::remove_all(dir);
  fs::create_directories(dir / "files");
  fs::create_directories(dir / "archive");
  std::vector<uint8_t> archive;
  for (int i = 0; i < n; ++i) {
    const std::vector<uint8_t> bytes = Content(i);
    std::ofstream(dir / "files" / Name(i), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    lzwtools::AppendMember(Name(i), bytes, 14, false, archive);
  }
  std::ofstream(dir / "archive" / "DISK.ARC", std::ios::binary)
      .write(reinterpret_cast<const char*>(archive.data()),
             static_cast<std::streamsize>(archive.size()));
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

size_t Count(const fs::path& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// An empty directory, made before the clock starts.
void Empty(const fs::path& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
}

// The interpreter's COPY of every file of `from` into the empty directory `to`.
void InterpreterCopy(const fs::path& from, const fs::path& to) {
  platform::DosFs dos;
  dos.MapDrive('A', from.string());
  dos.MapDrive('C', to.string());
  platform::Environment env;
  platform::ExecContext context{
      dos, env, nullptr, [](std::string_view) {},
      [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }};
  if (platform::RunCommandLine(context, "COPY A:\\*.* C:\\") != 0) {
    std::fprintf(stderr, "COPY failed\n");
    std::exit(1);
  }
}

// The installer's copy block with one COPYFILES or EXTRACT, from `from` (A:) into C:\DEST.
void InstallerBlock(const fs::path& from, const fs::path& to, Opcode op, const std::string& text) {
  platform::fake::FakeMachine fake;
  fake.machine.dos.MapDrive('A', from.string());
  fake.machine.dos.MapDrive('C', to.string());
  engine::test_support::TestScript script;
  script.Add(Opcode::COPYBLOCK);
  script.Add(Opcode::DESTDIR, {}, {"C:\\DEST"});
  script.Add(op, {}, {text});
  script.Add(Opcode::COPYEND);
  script.Add(Opcode::END);
  const script::ScriptImage image(script.Image());
  engine::Engine run(fake.machine, image);
  if (engine::test_support::RunToEnd(run).exited) {
    std::fprintf(stderr, "the copy block did not finish\n");
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '\0') {
    std::fprintf(stderr, "usage: files_bench DIR\n");
    return 2;
  }
  const fs::path root = fs::absolute(argv[1]);
  fs::create_directories(root);
  const fs::path out = root / "out";

  struct Row {
    const char* what;
    std::function<void(const fs::path&)> run;
    fs::path result;     // where the files land, below out
    bool target = true;  // false: the file system's own figure, for comparison
  };
  const std::vector<Row> rows = {
      {"interpreter COPY *.*", [&](const fs::path& src) { InterpreterCopy(src / "files", out); },
       out},
      {"installer COPYFILES *.*",
       [&](const fs::path& src) {
         InstallerBlock(src / "files", out, Opcode::COPYFILES, "A:\\*.*");
       },
       out / "DEST"},
      {"installer EXTRACT",
       [&](const fs::path& src) {
         InstallerBlock(src / "archive", out, Opcode::EXTRACT, "A:\\DISK.ARC");
       },
       out / "DEST"},
      {"cp -r (the host's own)",
       [&](const fs::path& src) {
         const std::string command =
             "cp -r '" + (src / "files").string() + "' '" + (out / "cp").string() + "'";
         if (std::system(command.c_str()) != 0) std::exit(1);
       },
       out / "cp", false},
  };
  const int sizes[] = {1000, 8000};
  std::vector<std::vector<double>> times(rows.size());
  std::printf("%-26s %12s %12s %8s\n", "", "N = 1,000", "N = 8,000", "ratio");
  for (int n : sizes) {
    MakeSource(root / "src", n);
    for (size_t r = 0; r < rows.size(); ++r) {
      std::vector<double> runs;
      for (int k = 0; k < 3; ++k) {
        Empty(out);
        runs.push_back(Seconds([&] { rows[r].run(root / "src"); }));
        if (Count(rows[r].result) != static_cast<size_t>(n)) {
          std::fprintf(stderr, "%s: %zu files instead of %d\n", rows[r].what, Count(rows[r].result),
                       n);
          return 1;
        }
      }
      times[r].push_back(Median(runs));
    }
  }
  bool ok = true;
  for (size_t r = 0; r < rows.size(); ++r) {
    const double ratio = times[r][1] / times[r][0];
    ok = ok && (ratio <= 10 || !rows[r].target);
    std::printf("%-26s %10.3f s %10.3f s %8.2f\n", rows[r].what, times[r][0], times[r][1], ratio);
  }

  // COPY against cp -r, side by side.
  constexpr int kSideBySide = 3000;
  MakeSource(root / "src", kSideBySide);
  std::vector<double> copy, cp;
  const std::string cpCommand =
      "cp -r '" + (root / "src" / "files").string() + "' '" + (root / "cp").string() + "'";
  for (int k = 0; k < 5; ++k) {
    Empty(out);
    copy.push_back(Seconds([&] { InterpreterCopy(root / "src" / "files", out); }));
    fs::remove_all(root / "cp");
    cp.push_back(Seconds([&] {
      if (std::system(cpCommand.c_str()) != 0) std::exit(1);
    }));
  }
  const double ratio = Median(copy) / Median(cp);
  ok = ok && ratio <= 3;
  std::printf("\n%d files: interpreter COPY %.3f s, cp -r %.3f s (medians of 5), ratio %.2f\n",
              kSideBySide, Median(copy), Median(cp), ratio);

  // The installer's copy of one large file against cp of it, side by side: DOS sees its
  // 2,048-byte transfers, the host file is read in large pieces.
  fs::remove_all(root / "src");
  fs::create_directories(root / "src" / "big");
  {
    std::vector<uint8_t> bytes(16u << 20);
    for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>((k * 2654435761u) >> 13);
    std::ofstream(root / "src" / "big" / "BIG.DAT", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const std::string cpBig = "cp '" + (root / "src" / "big" / "BIG.DAT").string() + "' '" +
                            (root / "cp.dat").string() + "'";
  std::vector<double> ratios, installs, cps;
  for (int k = 0; k < 7; ++k) {
    Empty(out);
    const double a = Seconds(
        [&] { InstallerBlock(root / "src" / "big", out, Opcode::COPYFILES, "A:\\BIG.DAT"); });
    fs::remove(root / "cp.dat");
    const double b = Seconds([&] {
      if (std::system(cpBig.c_str()) != 0) std::exit(1);
    });
    if (fs::file_size(out / "DEST" / "BIG.DAT") != (16u << 20)) {
      std::fprintf(stderr, "the large copy is not whole\n");
      return 1;
    }
    installs.push_back(a);
    cps.push_back(b);
    ratios.push_back(a / b);
  }
  const double bigRatio = Median(ratios);
  ok = ok && bigRatio <= 1.5;
  std::printf("one 16 MB file: installer COPYFILES %.3f s, cp %.3f s (medians of 7), median of the "
              "paired ratios %.2f\n",
              Median(installs), Median(cps), bigRatio);
  std::printf("targets: 8,000 within 10 times 1,000; COPY within 3 times cp -r; the 16 MB copy "
              "within 1.5 times cp: %s\n",
              ok ? "met" : "NOT met");
  fs::remove_all(root);
  return ok ? 0 : 1;
}
