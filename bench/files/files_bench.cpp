// files_bench DIR: times file work on directories of N files of 1 KB, in DIR (made and emptied
// here), each against its peer on the host, run alternately (ours, then the peer):
//   copy   the command interpreter's COPY A:\*.* C:\, against cp -r
//   inst   the installer's copy block with COPYFILES A:\*.*, against cp -r
//   arc    the installer's copy block with EXTRACT of an archive of N members, against tar -xf
// for N = 1,000 and 8,000. Targets: at N = 8,000 the median of the paired ratios at most 1.5, 2
// and 2; the median time for 8,000 at most 9 times that for 1,000 (8 is linear). Then the
// installer's copy of one 16 MB file against cp.
// files_bench --once ROW N DIR: one run of one row (copy, inst, arc) of N files, for strace.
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
    lzw::AppendMember(Name(i), bytes, 14, false, archive);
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

// A shell command of the peer's, timed with the shell's start (a few milliseconds).
void Shell(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(1);
  }
}

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

struct Row {
  const char* key;   // for --once
  const char* what;
  const char* peerName;
  double target;     // the paired ratio to the peer at most, at N = 8,000
  std::function<void(const fs::path& src, const fs::path& out)> run, peer;
  fs::path (*result)(const fs::path& out);  // where the files land
};

std::vector<Row> Rows() {
  return {
      {"copy", "interpreter COPY *.*", "cp -r", 1.5,
       [](const fs::path& src, const fs::path& out) { InterpreterCopy(src / "files", out); },
       [](const fs::path& src, const fs::path& out) {
         Shell("cp -r " + Quoted(src / "files") + " " + Quoted(out / "peer"));
       },
       [](const fs::path& out) { return out; }},
      {"inst", "installer COPYFILES *.*", "cp -r", 2,
       [](const fs::path& src, const fs::path& out) {
         InstallerBlock(src / "files", out, Opcode::COPYFILES, "A:\\*.*");
       },
       [](const fs::path& src, const fs::path& out) {
         Shell("cp -r " + Quoted(src / "files") + " " + Quoted(out / "peer"));
       },
       [](const fs::path& out) { return out / "DEST"; }},
      {"arc", "installer EXTRACT", "tar -xf", 2,
       [](const fs::path& src, const fs::path& out) {
         InstallerBlock(src / "archive", out, Opcode::EXTRACT, "A:\\DISK.ARC");
       },
       [](const fs::path& src, const fs::path& out) {
         fs::create_directories(out / "peer");
         Shell("tar -xf " + Quoted(src / "files.tar") + " -C " + Quoted(out / "peer"));
       },
       [](const fs::path& out) { return out / "DEST"; }},
  };
}

void CheckCount(const char* what, const fs::path& dir, int n) {
  if (Count(dir) != static_cast<size_t>(n)) {
    std::fprintf(stderr, "%s: %zu files instead of %d\n", what, Count(dir), n);
    std::exit(1);
  }
}

// The source for n files: the files, their archive and a tar of them.
void MakeSources(const fs::path& src, int n) {
  MakeSource(src, n);
  Shell("tar -cf " + Quoted(src / "files.tar") + " -C " + Quoted(src / "files") + " .");
}

struct Figures {
  double ours = 0, peer = 0, paired = 0;  // medians
};

// Ours and the peer alternately, `pairs` times each, into emptied directories.
Figures Measure(const Row& row, const fs::path& src, const fs::path& out, int n, int pairs) {
  std::vector<double> ours, peer, paired;
  for (int k = 0; k < pairs; ++k) {
    Empty(out);
    ours.push_back(Seconds([&] { row.run(src, out); }));
    CheckCount(row.what, row.result(out), n);
    Empty(out);
    peer.push_back(Seconds([&] { row.peer(src, out); }));
    CheckCount(row.peerName, out / "peer", n);
    paired.push_back(ours.back() / peer.back());
  }
  return {Median(ours), Median(peer), Median(paired)};
}

double LoadAverage() {
  double load = -1;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = -1;
    std::fclose(f);
  }
  return load;
}

bool SameBytes(const fs::path& a, const fs::path& b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(x), {}) ==
         std::string(std::istreambuf_iterator<char>(y), {});
}

// The installer's copy of one large file against cp of it, side by side: DOS sees its 2,048-byte
// transfers, the host file is read and written in large pieces. True when within 1.5 times cp.
bool LargeCopy(const fs::path& root) {
  const fs::path out = root / "out";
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
    if (k == 0 ? !SameBytes(out / "DEST" / "BIG.DAT", root / "src" / "big" / "BIG.DAT")
               : fs::file_size(out / "DEST" / "BIG.DAT") != (16u << 20)) {
      std::fprintf(stderr, "the large copy is not whole\n");
      std::exit(1);
    }
    installs.push_back(a);
    cps.push_back(b);
    ratios.push_back(a / b);
  }
  const double bigRatio = Median(ratios);
  std::printf("one 16 MB file: installer COPYFILES %.3f s, cp %.3f s (medians of 7), median of the "
              "paired ratios %.2f (load average %.1f)\n",
              Median(installs), Median(cps), bigRatio, LoadAverage());
  return bigRatio <= 1.5;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--once") {
    const fs::path root = fs::absolute(argv[4]);
    const int n = std::atoi(argv[3]);
    for (const Row& row : Rows()) {
      if (row.key != std::string(argv[2])) continue;
      MakeSources(root / "src", n);
      Empty(root / "out");
      row.run(root / "src", root / "out");
      CheckCount(row.what, row.result(root / "out"), n);
      fs::remove_all(root);
      return 0;
    }
    std::fprintf(stderr, "no row %s (copy, inst, arc)\n", argv[2]);
    return 2;
  }
  if (argc == 3 && std::string(argv[1]) == "--large") {
    const fs::path root = fs::absolute(argv[2]);
    const bool met = LargeCopy(root);
    fs::remove_all(root);
    return met ? 0 : 1;
  }
  if (argc != 2 || argv[1][0] == '\0') {
    std::fprintf(stderr,
                 "usage: files_bench DIR | files_bench --once copy|inst|arc N DIR | "
                 "files_bench --large DIR\n");
    return 2;
  }
  const fs::path root = fs::absolute(argv[1]);
  fs::create_directories(root);
  const fs::path out = root / "out";

  const std::vector<Row> rows = Rows();
  const int sizes[] = {1000, 8000};
  std::vector<std::vector<Figures>> figures(rows.size());
  const double loadBefore = LoadAverage();
  for (int n : sizes) {
    MakeSources(root / "src", n);
    for (size_t r = 0; r < rows.size(); ++r)
      figures[r].push_back(Measure(rows[r], root / "src", out, n, 5));
  }
  bool ok = true;
  std::printf("%-24s %10s %10s %7s  %-8s %10s %7s %7s\n", "", "N = 1,000", "N = 8,000", "8k/1k",
              "peer", "peer 8k", "paired", "target");
  for (size_t r = 0; r < rows.size(); ++r) {
    const Figures& small = figures[r][0];
    const Figures& large = figures[r][1];
    const double growth = large.ours / small.ours;
    ok = ok && growth <= 9 && large.paired <= rows[r].target;
    std::printf("%-24s %8.3f s %8.3f s %7.2f  %-8s %8.3f s %7.2f %7.1f\n", rows[r].what,
                small.ours, large.ours, growth, rows[r].peerName, large.peer, large.paired,
                rows[r].target);
  }
  std::printf("(medians of 5 runs, the peer run after each of ours; paired: the median of the "
              "ratios of the 8,000-file pairs; load average %.1f before, %.1f after)\n",
              loadBefore, LoadAverage());

  ok = LargeCopy(root) && ok;
  std::printf("targets: 8,000 files within 9 times 1,000; COPY within 1.5 times cp -r, COPYFILES "
              "within 2 times cp -r, EXTRACT within 2 times tar -xf; the 16 MB copy within 1.5 "
              "times cp: %s\n",
              ok ? "met" : "NOT met");
  fs::remove_all(root);
  return ok ? 0 : 1;
}
