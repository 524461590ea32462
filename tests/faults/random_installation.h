// A random installation for the undo tests: a random tree of the user's files (some under the
// names the installation uses, some read-only, every one with a time of its own), a disk of
// files and an archive, and a random script of copy blocks at several destination levels, edits
// with and without backups, WRITEFILE and the command interpreter's COPY, MD and DEL through
// SHELL, with random answers to the replace questions.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "install/engine/interpreter.h"
#include "install/engine/startup.h"
#include "install/engine/test_script.h"
#include "install/script/opcodes.h"
#include "platform/exit.h"
#include "platform/fake/fake_machine.h"
#include "platform/fake/temp_drive.h"
#include "platform/journal/journal.h"
#include "platform/journal/journal_test_support.h"
#include "platform/journal/runs.h"
#include "platform/journal/undo.h"
#include "tools/lzw/lzw_encoder.h"

namespace faults {

using platform::fake::TempDir;
using platform::journal::test_support::TreeOf;
using script::Opcode;

inline std::string Text(std::mt19937& random, size_t most) {
  std::uniform_int_distribution<size_t> size(0, most);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string text(size(random), '\0');
  for (char& c : text) c = static_cast<char>(byte(random));
  return text;
}

inline void Put(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// Gives the file a random time of its own from the past (to the nanosecond).
inline void Age(std::mt19937& random, const std::string& path) {
  std::uniform_int_distribution<int64_t> seconds(400000000, 1500000000);
  std::uniform_int_distribution<long> ns(0, 999999999);
  const struct timespec times[2] = {{seconds(random), ns(random)}, {seconds(random), ns(random)}};
  utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// One random installation: the disk on A:, the user's files on C:, the script.
struct Installation {
  TempDir a{"undo-a"}, c{"undo-c"};
  engine::test_support::TestScript script;
  std::string keys;

  explicit Installation(uint32_t seed) {
    std::mt19937 random(seed);
    auto chance = [&](int percent) {
      return std::uniform_int_distribution<int>(0, 99)(random) < percent;
    };
    const std::vector<std::string> names = {"TIRAX.EXE", "README.TXT", "A.DAT",    "B.DAT",
                                            "C.DAT",     "SETUP.BAT",  "NOTES.DOC"};
    // The disk: plain files, a group for the pattern, an archive.
    for (const std::string& name : names) a.Write(name, Text(random, 3000));
    std::vector<uint8_t> archive;
    for (const char* member : {"M1.TXT", "README.TXT", "M2.DAT"}) {
      const std::string bytes = Text(random, 2000);
      lzw::AppendMember(member, std::vector<uint8_t>(bytes.begin(), bytes.end()), 14, false,
                             archive);
    }
    a.Write("DISK.ARC", std::string(archive.begin(), archive.end()));

    // The user's tree: destinations that may already be there, holding some of those names.
    const std::vector<std::string> dirs = {"TIRAX", "TIRAX/SUB", "GAMES", "GAMES/OLD"};
    std::vector<std::string> made;
    for (const std::string& dir : dirs) {
      const std::string parent =
          dir.find('/') == std::string::npos ? "" : dir.substr(0, dir.find('/'));
      if ((parent.empty() || std::count(made.begin(), made.end(), parent)) && chance(50)) {
        mkdir(c.At(dir).c_str(), chance(80) ? 0755 : 0700);
        made.push_back(dir);
        for (const std::string& name : names)
          if (chance(30)) c.Write(dir + "/" + name, Text(random, 2000));
        if (chance(40)) c.Write(dir + "/USER.TXT", Text(random, 500));
      }
    }
    c.Write("AUTOEXEC.BAT", "@ECHO OFF\r\nPATH C:\\DOS\r\n");
    c.Write("CONFIG.SYS", "FILES=20\r\nBUFFERS=10\r\n");
    if (chance(50)) c.Write("AUTOEXEC.OLD", "an older backup\r\n");
    if (chance(50)) c.Write("NOTES.TXT", Text(random, 800));
    // Some read-only, every one with a time of its own.
    for (const auto& [name, entry] : TreeOf(c.path())) {
      if (name == ".") continue;
      if (S_ISREG(entry.mode) && chance(15)) chmod(c.At(name).c_str(), 0444);
      Age(random, c.At(name));
    }
    Age(random, c.path());

    // The script: copy blocks into destinations of one to three levels.
    const std::vector<std::string> destinations = {
        "C:\\TIRAX", "C:\\TIRAX\\SUB", "C:\\GAMES",           "C:\\GAMES\\OLD",
        "C:\\NEW",   "C:\\NEW\\LEVEL", "C:\\NEW\\LEVEL\\DEEP"};
    const int blocks = std::uniform_int_distribution<int>(1, 3)(random);
    for (int b = 0; b < blocks; ++b) {
      const std::string destination =
          destinations[std::uniform_int_distribution<size_t>(0, destinations.size() - 1)(random)];
      if (destination.find('\\', 3) != std::string::npos && chance(30)) {
        // The level above in a block of its own first; else DESTDIR makes every level.
        script.Add(Opcode::COPYBLOCK);
        script.Add(Opcode::DESTDIR, {}, {destination.substr(0, destination.rfind('\\'))});
        script.Add(Opcode::COPYEND);
      }
      script.Add(Opcode::COPYBLOCK);
      script.Add(Opcode::DESTDIR, {}, {destination});
      for (const std::string& name : names)
        if (chance(40)) script.Add(Opcode::COPYFILES, {}, {"A:\\" + name});
      if (chance(50)) script.Add(Opcode::COPYFILES, {}, {"A:\\*.DAT"});
      if (chance(50)) script.Add(Opcode::EXTRACT, {}, {"A:\\DISK.ARC"});
      script.Add(Opcode::COPYEND);
    }
    for (const char* target : {"C:\\AUTOEXEC.BAT", "C:\\CONFIG.SYS"}) {
      if (!chance(60)) continue;
      script.Add(Opcode::EDITFILE);
      script.Add(Opcode::EDITTARGET, {}, {target});
      if (chance(50))
        script.Add(
            Opcode::EDITBACKUP, {},
            {std::string(target).substr(3, 8) == "AUTOEXEC" ? "AUTOEXEC.OLD" : "CONFIG.OLD"});
      script.Add(Opcode::EDITTOP, {}, {"REM the installation's line"});
      script.Add(Opcode::EDITPATH, {}, {"C:\\TIRAX"});
      script.Add(Opcode::EDITEND);
    }
    if (chance(60)) script.Add(Opcode::WRITEFILE, {2}, {"C:\\SETTINGS.INI", "[tirax]", "units=m"});
    if (chance(50)) script.Add(Opcode::SHELL, {}, {"COPY A:\\NOTES.DOC C:\\NOTES.TXT"});
    if (chance(40)) script.Add(Opcode::SHELL, {}, {"MD C:\\SHELLDIR"});
    if (chance(40)) script.Add(Opcode::SHELL, {}, {"DEL C:\\CONFIG.SYS"});
    script.Add(Opcode::END);
    // Answers to every question the run may ask: replace this file, or keep it.
    for (int k = 0; k < 200; ++k) keys += chance(50) ? 'Y' : 'N';
  }

  // Runs the installation with its journal in state; how it ended.
  void Run(const std::string& state) {
    platform::fake::FakeMachine fake(keys);
    fake.machine.dos.MapDrive('A', a.path());
    fake.machine.dos.MapDrive('C', c.path());
    fake.machine.dos.SetCurrentPath("C:\\");
    const script::ScriptImage image(script.Image());
    platform::journal::Journal journal(state, "random installation");
    try {
      engine::RunInstaller(fake.machine, image, {}, &journal);
    } catch (const platform::ProgramExit&) {
    }
  }
};

// Undoes the newest run not undone yet, expecting want; what it said.
inline std::string UndoLast(const std::string& state, platform::journal::UndoResult want) {
  std::vector<platform::journal::Run> runs = platform::journal::ReadRuns(state);
  std::string out;
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    if (run->undone) continue;
    char* text = nullptr;
    size_t size = 0;
    std::FILE* o = open_memstream(&text, &size);
    platform::journal::UndoHost host;
    EXPECT_EQ(platform::journal::UndoRun(*run, host, o, o), want);
    std::fclose(o);
    out.assign(text, size);
    free(text);
    break;
  }
  return out;
}

constexpr uint32_t kFirstSeed = 20261221;
constexpr int kRounds = 24;

}  // namespace faults
