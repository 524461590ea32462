/*
 * Builds the table of file operations for the fault tests: installer script steps, shell COPY
 * lines, TRAJCONV's translation and DOPEVIEW's renumbering. Each case joins three functions: one
 * lays out the files on a Machine for a layout, one runs the operation there and tells in Seen
 * what the user was shown, and one gives the files a finished run leaves. The tests take
 * Machine::Files before and after the run and hold both against that expectation. Contents, names
 * and payloads depend on one another, so a change to a prepared file usually needs the same change
 * in the run and in the expected files.
 */
#include "tests/faults/file_cases.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "install/engine/interpreter.h"
#include "install/script/opcodes.h"
#include "platform/shell/shell.h"
#include "tools/lzw/lzw_encoder.h"
#include "utilities/dopeview/range_tables.h"
#include "utilities/dopeview/table_files.h"
#include "utilities/trajconv/sample_trajectory.h"
#include "utilities/trajconv/trajectory.h"
#include "utilities/trajconv/trajectory_files.h"

namespace faults {
namespace {

namespace fs = std::filesystem;
using script::Opcode;

// Binary mode keeps every \r\n as given, and a file already there is replaced. A path below a link
// is written where the link leads, so Destination and ConfigSys return after making their link and
// never write the user's files through it.
void Put(const std::string& path, const std::string& content) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// A file that cannot be opened gives an empty string, just as an empty file does. Reading a FIFO
// here would wait for a writer, so callers must not pass one.
std::string Get(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The target comes first, as in create_symlink, which throws when something already stands at the
// link's place.
void Link(const std::string& target, const std::string& at) {
  fs::create_directories(fs::path(at).parent_path());
  fs::create_symlink(target, at);
}

// Opening a FIFO for reading normally waits until something opens it for writing, so an operation
// that opens it blindly hangs; the matrix test sets an alarm for that. mkfifo fails on a name that
// exists, and throwing keeps a case from running on the wrong kind of file.
void Fifo(const std::string& at) {
  fs::create_directories(fs::path(at).parent_path());
  if (mkfifo(at.c_str(), 0666) != 0) throw std::runtime_error("cannot make a FIFO at " + at);
}

// The same size and seed always give the same text, so expected contents can be made again instead
// of stored. Seed 1 starts with the offsets 1, 8, 15, 22, that is "bipw"; as 7 and 26 share no
// factor, the letters repeat only after 26 places. There are letters only, so no Ctrl-Z can cut a
// text join short.
std::string Pattern(size_t size, char seed) {
  std::string s(size, ' ');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + (i * 7 + seed) % 26);
  return s;
}

const std::string kBig = Pattern(70000, 1);  // the first file copied
const std::string kSmall = "small\r\n";
const std::string kOld = "the user's own copy\r\n";
const std::string kTheirs = "outside the drive\r\n";
const std::string kTheirsFile = "someone else's file\r\n";

// The link out of C: that the swapped layout exchanges with C:\DEST, and a file of someone
// else's where it leads.
void SwapLink(Machine& m) {
  // This file appears in the snapshots as O/THEIRS.DAT, so a run led astray by the swap is caught
  // if it changes or removes it.
  Put(m.outside.At("THEIRS.DAT"), kTheirsFile);
  Link(m.outside.path(), m.c + "/SWAP");
}

// Each line is 60 letters and \r\n, 62 bytes in all. The seed is cut to a char and may turn
// negative in a long text; Pattern adds it to an unsigned number, so the result is still a letter.
std::string Lines(int count, char seed) {
  std::string text;
  for (int i = 0; i < count; ++i) text += Pattern(60, static_cast<char>(seed + i)) + "\r\n";
  return text;
}
// 1100 lines of 62 bytes make 68,200 bytes. The edits add a ten-byte line on top, and their
// payload of 68000 puts the midway fault at 34,000 bytes, well inside the new file.
const std::string kConfig = Lines(1100, 3);  // about 68,000 bytes

// The installation disk: BIG.DAT, SMALL.DAT and DISK.ARC holding them (or, for the same-file
// layout, an archive with a member of its own name).
void InstallationDisk(Machine& m, Layout layout) {
  // With A: mapped onto C:\DEST, source and target of a copy are one host file under two DOS
  // names, which comparing the names alone would not show.
  if (layout == Layout::kSameFile) m.fake.machine.dos.MapDrive('A', m.c + "/DEST");
  const std::string a = layout == Layout::kSameFile ? m.c + "/DEST" : m.a;
  Put(a + "/BIG.DAT", kBig);
  Put(a + "/SMALL.DAT", kSmall);
  std::vector<uint8_t> archive;
  // Extracting this member to C:\DEST would write over the archive it is being read from. It goes
  // first, so the clash is met before the other members.
  if (layout == Layout::kSameFile)
    lzw::AppendMember("DISK.ARC", std::vector<uint8_t>(kSmall.begin(), kSmall.end()), 14,
                           false, archive);
  lzw::AppendMember("BIG.DAT", std::vector<uint8_t>(kBig.begin(), kBig.end()), 14, false,
                         archive);
  lzw::AppendMember("SMALL.DAT", std::vector<uint8_t>(kSmall.begin(), kSmall.end()), 14, false,
                         archive);
  Put(a + "/DISK.ARC", std::string(archive.begin(), archive.end()));
  // This comes last because the regular files must be removed before a FIFO can take their names.
  // BIG.DAT serves the copies and DISK.ARC the extraction; SMALL.DAT stays a regular file, so a
  // pattern still finds something to copy.
  if (layout == Layout::kFifo) {
    for (const char* name : {"/BIG.DAT", "/DISK.ARC"}) {
      fs::remove(a + name);
      Fifo(a + name);
    }
  }
}

// C:\DEST with the user's BIG.DAT and SMALL.DAT (a link out of the drive for kLinkOut).
void Destination(Machine& m, Layout layout, const char* clash) {
  // The whole directory is the link here, so a copy that followed it would replace the BIG.DAT
  // outside, seen in the snapshots as O/BIG.DAT.
  if (layout == Layout::kLinkOut) {
    Put(m.outside.At("BIG.DAT"), kTheirs);
    Link(m.outside.path(), m.c + "/DEST");
    return;
  }
  // In the same-file layout C:\DEST already holds the sources, and writing the old copies would
  // destroy them.
  if (layout != Layout::kSameFile) {
    Put(m.c + "/DEST/BIG.DAT", kOld);
    Put(m.c + "/DEST/SMALL.DAT", kOld);
  }
  // The clash is a file of the user's under a name the operation would take for its work file. It
  // is in the snapshot taken before the run, so it has to survive unchanged and does not count as
  // a work file left behind.
  if (layout == Layout::kWorkName) Put(m.c + "/DEST/" + clash, "bears a work name\r\n");
  if (layout == Layout::kSwapped) SwapLink(m);
}

// An installer script: the steps, then "DONE" on the first row, then END.
Seen RunScript(Machine& m, const std::function<void(engine::test_support::TestScript&)>& steps) {
  engine::test_support::TestScript script;
  steps(script);
  // The steps before this line must all have passed for it to be drawn, so DONE on the screen
  // stands for a success shown to the user.
  script.Add(Opcode::PRINTAT, {1, 1, 7, 0}, {"DONE"});
  script.Add(Opcode::END);
  const script::ScriptImage image(script.Image());
  engine::Engine run(m.fake.machine, image);
  const engine::test_support::Outcome o = engine::test_support::RunToEnd(run);
  Seen seen;
  seen.successShown = m.fake.Row(1).substr(0, 4) == "DONE";
  std::string number;
  // The digits in these three columns are taken as the number of the failure dialog. Without a
  // digit there, an exit alone does not count as a failure that was shown.
  for (char ch : m.fake.RowBytes(22).substr(73, 3))
    if (ch >= '0' && ch <= '9') number += ch;
  seen.failureShown = o.exited && !number.empty();
  seen.what = o.exited ? "dialog " + number + " (status " + std::to_string(o.status) + ")"
                       : "the script ran to its end";
  return seen;
}

// The block names C:\DEST as its destination, so a case using it must have prepared that directory
// with Destination.
void CopyBlock(engine::test_support::TestScript& s, Opcode op, const char* text) {
  s.Add(Opcode::COPYBLOCK);
  s.Add(Opcode::DESTDIR, {}, {"C:\\DEST"});
  s.Add(op, {}, {text});
  s.Add(Opcode::COPYEND);
}

// A failure counts as shown only when the command returns non-zero and also writes an error. A
// command that does just one of the two is neither success nor failure, and fails the cell either
// way.
Seen RunShell(Machine& m, const std::string& line) {
  platform::Environment env;
  std::string output, errors;
  platform::ExecContext context{m.fake.machine.dos, env, nullptr,
                                [&](std::string_view t) { output += t; },
                                [&](std::string_view t) { errors += t; }};
  const int result = platform::RunCommandLine(context, line);
  Seen seen;
  seen.failureShown = result != 0 && !errors.empty();
  // A count of the files that did get copied is no success: only a run without a message is.
  seen.successShown = result == 0 && errors.empty() &&
                      output.find(" file(s) copied") != std::string::npos &&
                      output.find("        0 file(s) copied") == std::string::npos;
  seen.what = errors + output;
  return seen;
}

// A name missing from this list is not expected to be gone: CheckCell then wants the file as it
// was before the run. In the FIFO layout, therefore, the user's old BIG.DAT must still be there
// while SMALL.DAT is the new one.
Snapshot CopiedPair(Layout layout) {
  if (layout == Layout::kSameFile) return {};
  if (layout == Layout::kFifo) return {{"C/DEST/SMALL.DAT", kSmall}};  // BIG.DAT is the FIFO
  return {{"C/DEST/BIG.DAT", kBig}, {"C/DEST/SMALL.DAT", kSmall}};
}

const std::vector<Layout> kAll = {Layout::kPlain,    Layout::kSameFile, Layout::kLinkOut,
                                  Layout::kWorkName, Layout::kSwapped,  Layout::kFifo};
// For operations that have no case of source and target being one file; the same-file layout is
// left out.
const std::vector<Layout> kNoSource = {Layout::kPlain, Layout::kLinkOut, Layout::kWorkName,
                                       Layout::kSwapped, Layout::kFifo};

// The system file edits: C:\CONFIG.SYS, a link out of the drive for kLinkOut.
// In the swapped layout the files are in C:\DEST.
std::string EditDir(Layout layout) {
  // The swapper exchanges C:\DEST with the link, so a file in the root would never be caught up in
  // the race. This is the host form of the directory and must agree with the DOS path in
  // EditTarget.
  return layout == Layout::kSwapped ? "DEST/" : "";
}
std::string EditTarget(Layout layout) {
  return layout == Layout::kSwapped ? "C:\\DEST\\CONFIG.SYS" : "C:\\CONFIG.SYS";
}

void ConfigSys(Machine& m, Layout layout) {
  if (layout == Layout::kLinkOut) {
    Put(m.outside.At("CONFIG.SYS"), kTheirs);
    Link(m.outside.At("CONFIG.SYS"), m.c + "/CONFIG.SYS");
    return;
  }
  if (layout == Layout::kFifo) {
    Fifo(m.c + "/CONFIG.SYS");
    return;
  }
  if (layout == Layout::kSwapped) SwapLink(m);
  Put(m.c + "/" + EditDir(layout) + "CONFIG.SYS", kConfig);
  // Two names are taken, one in the style of the edit's own work file and one of a copy to a .BAK
  // file, so that the edit with a backup can clash twice.
  if (layout == Layout::kWorkName) {
    Put(m.c + "/FMODTEMP.X2X", "bears a work name\r\n");
    Put(m.c + "/INSTCOP$.BAK", "bears a work name\r\n");
  }
}

// TRAJCONV's translation of C:\DATA.CT1 into C:\DATA.ET1, which the user has (a link out of
// the drive for kLinkOut).
const platform::DateTime kWhen{2026, 12, 20, 14, 30, 5};

// Only the source is a FIFO in that layout; the target is still the user's regular file and has to
// outlive the failed translation.
void TrajectoryFiles(Machine& m, Layout layout) {
  if (layout == Layout::kFifo) {
    Fifo(m.c + "/DATA.CT1");
  } else {
    Put(m.c + "/" + EditDir(layout) + "DATA.CT1",
        trajconv::FormatTrajectory(trajconv::SampleTrajectory(trajconv::TrajectoryForm::kCga)));
  }
  if (layout == Layout::kSwapped) {
    SwapLink(m);
    Put(m.c + "/DEST/DATA.ET1", kOld);
    m.fake.machine.dos.SetCurrentPath("C:\\DEST");  // where its work file goes
  } else if (layout == Layout::kLinkOut) {
    Put(m.outside.At("DATA.ET1"), kTheirs);
    Link(m.outside.At("DATA.ET1"), m.c + "/DATA.ET1");
  } else {
    Put(m.c + "/DATA.ET1", kOld);
  }
  // The work file goes to the current directory, which Machine sets to C:\, so the clash has to
  // lie in the root.
  if (layout == Layout::kWorkName) Put(m.c + "/TRAJCV.$$$", "bears a work name\r\n");
}

// kWhen is passed as a fixed time, so that the stamp in the target is the same in every run and
// whole files can be compared.
Seen Translate(Machine& m, Layout layout) {
  trajconv::FileFailure failure;
  const bool swapped = layout == Layout::kSwapped;
  const int code =
      trajconv::TranslateFile(m.fake.machine.dos, swapped ? "C:\\DEST\\DATA.CT1" : "C:\\DATA.CT1",
                              swapped ? "C:\\DEST\\DATA.ET1" : "C:\\DATA.ET1",
                              trajconv::TrajectoryForm::kCga, kWhen, true, &failure);
  Seen seen;
  // The program ends with a report naming the failure; here the code stands for it.
  seen.failureShown = code != 0;
  seen.successShown = code == 0;
  seen.what = "code " + std::to_string(code) + " on " + failure.file;
  return seen;
}

// What a translation leaves (its stamp names the target), made once on a machine of its own.
std::string TranslatedTarget(Layout layout) {
  // The expected text comes from the translator itself, run without a fault. The cells therefore
  // show that a run under a layout leaves the same bytes, not that the translation is right.
  Machine m("");
  TrajectoryFiles(m, layout);
  Translate(m, layout);
  return Get(m.c + "/" + EditDir(layout) + "DATA.ET1");
}

// The functions stored in the cases outlive this call, so they capture by value whatever they
// need.
std::vector<FileCase> MakeCases() {
  std::vector<FileCase> cases;
  const std::string writeLines = Lines(100, 5);
  cases.push_back({"WRITEFILE",
                   kNoSource,
                   [](Machine& m, Layout layout) {
                     if (layout == Layout::kLinkOut) {
                       Put(m.outside.At("AUTOEXEC.BAT"), kTheirs);
                       Link(m.outside.At("AUTOEXEC.BAT"), m.c + "/AUTOEXEC.BAT");
                     } else if (layout == Layout::kFifo) {
                       Fifo(m.c + "/AUTOEXEC.BAT");
                     } else {
                       if (layout == Layout::kSwapped) SwapLink(m);
                       Put(m.c + "/" + EditDir(layout) + "AUTOEXEC.BAT", kOld);
                     }
                     if (layout == Layout::kWorkName)
                       Put(m.c + "/INSTCOP$.BAT", "bears a work name\r\n");
                   },
                   [](Machine& m, Layout layout) {
                     return RunScript(m, [layout](engine::test_support::TestScript& s) {
                       std::vector<std::string> texts = {layout == Layout::kSwapped
                                                             ? "C:\\DEST\\AUTOEXEC.BAT"
                                                             : "C:\\AUTOEXEC.BAT"};
                       for (int i = 0; i < 100; ++i)
                         texts.push_back(Pattern(60, static_cast<char>(5 + i)));
                       // The operand 100 is the number of text lines after the path and must match
                       // the loop. The lines use the seeds of Lines(100, 5), so the file expected
                       // is 100 times 62, or 6200 bytes, which is also the payload.
                       s.Add(Opcode::WRITEFILE, {100}, texts);
                     });
                   },
                   [writeLines](Layout layout) {
                     return Snapshot{{"C/" + EditDir(layout) + "AUTOEXEC.BAT", writeLines}};
                   },
                   {},
                   6200});
  cases.push_back({"COPYFILES",
                   kAll,
                   [](Machine& m, Layout layout) {
                     InstallationDisk(m, layout);
                     Destination(m, layout, "INSTCOP$.DAT");
                   },
                   [](Machine& m, Layout) {
                     return RunScript(m, [](engine::test_support::TestScript& s) {
                       CopyBlock(s, Opcode::COPYFILES, "A:\\*.DAT");
                     });
                   },
                   CopiedPair,
                   {},
                   70000});
  // A pattern passes over the FIFO and still copies SMALL.DAT, so this run is expected to succeed.
  // EXTRACT below names its archive outright and has to fail on the FIFO.
  cases.back().fifoSkipped = true;
  cases.push_back({"EXTRACT",
                   kAll,
                   [](Machine& m, Layout layout) {
                     InstallationDisk(m, layout);
                     Destination(m, layout, "INSTCOP$.DAT");
                   },
                   [](Machine& m, Layout) {
                     return RunScript(m, [](engine::test_support::TestScript& s) {
                       CopyBlock(s, Opcode::EXTRACT, "A:\\DISK.ARC");
                     });
                   },
                   CopiedPair,
                   {},
                   70000});
  cases.push_back(
      {"EDITFILE",
       kNoSource,
       ConfigSys,
       [](Machine& m, Layout layout) {
         return RunScript(m, [layout](engine::test_support::TestScript& s) {
           s.Add(Opcode::EDITFILE);
           s.Add(Opcode::EDITTARGET, {}, {EditTarget(layout)});
           s.Add(Opcode::EDITTOP, {}, {"FILES=30"});
           s.Add(Opcode::EDITEND);
         });
       },
       [](Layout layout) {
         return Snapshot{{"C/" + EditDir(layout) + "CONFIG.SYS", "FILES=30\r\n" + kConfig}};
       },
       {},
       68000});
  cases.push_back({"EDITFILE with backup",
                   kAll,
                   [](Machine& m, Layout layout) {
                     // The same-file layout needs no files of its own, since the clash comes from
                     // the backup's name in the script.
                     ConfigSys(m, layout == Layout::kSameFile ? Layout::kPlain : layout);
                   },
                   [](Machine& m, Layout layout) {
                     // In the same-file layout the backup is named as the target itself.
                     const bool same = layout == Layout::kSameFile;
                     return RunScript(m, [same, layout](engine::test_support::TestScript& s) {
                       s.Add(Opcode::EDITFILE);
                       s.Add(Opcode::EDITTARGET, {}, {EditTarget(layout)});
                       s.Add(Opcode::EDITBACKUP, {}, {same ? "CONFIG.SYS" : "CONFIG.BAK"});
                       s.Add(Opcode::EDITTOP, {}, {"FILES=30"});
                       s.Add(Opcode::EDITEND);
                     });
                   },
                   [](Layout layout) {
                     const std::string dir = "C/" + EditDir(layout);
                     // CONFIG.BAK is also among the products below, because a run may fail after
                     // the backup is made and leave it; the target itself must then be unchanged.
                     return Snapshot{{dir + "CONFIG.SYS", "FILES=30\r\n" + kConfig},
                                     {dir + "CONFIG.BAK", kConfig}};
                   },
                   {"C/CONFIG.BAK", "C/DEST/CONFIG.BAK"},
                   68000});
  cases.push_back({"OPENLOG with COPYFILES",
                   {Layout::kPlain, Layout::kLinkOut, Layout::kWorkName, Layout::kSwapped},
                   [](Machine& m, Layout layout) {
                     InstallationDisk(m, Layout::kPlain);
                     // For the link-out layout only the log is a link and C:\DEST stays an
                     // ordinary directory, so the copying itself can finish.
                     Destination(m, layout == Layout::kLinkOut ? Layout::kPlain : layout,
                                 "INSTCOP$.DAT");
                     if (layout == Layout::kLinkOut) {
                       Put(m.outside.At("INSTALL.LOG"), kTheirs);
                       Link(m.outside.At("INSTALL.LOG"), m.c + "/INSTALL.LOG");
                     }
                   },
                   [](Machine& m, Layout) {
                     return RunScript(m, [](engine::test_support::TestScript& s) {
                       s.Add(Opcode::OPENLOG, {}, {"C:\\INSTALL.LOG"});
                       CopyBlock(s, Opcode::COPYFILES, "A:\\*.DAT");
                     });
                   },
                   [](Layout layout) {
                     Snapshot s = CopiedPair(layout);
                     // With a link out the log is not expected to be written, and leaving it out
                     // here makes CheckCell want the link just as it was.
                     if (layout != Layout::kLinkOut)
                       s["C/INSTALL.LOG"] =
                           "Directory exists: C:\\DEST\r\nCopied file: C:\\DEST\\BIG.DAT\r\n"
                           "Copied file: C:\\DEST\\SMALL.DAT\r\n";
                     return s;
                   },
                   {"C/INSTALL.LOG"},
                   70000,
                   true});
  // The stamp names the target's path, so C:\DATA.ET1 and C:\DEST\DATA.ET1 need an expected text
  // each.
  const std::string translated = TranslatedTarget(Layout::kPlain);
  const std::string translatedInDest = TranslatedTarget(Layout::kSwapped);
  cases.push_back({"TRAJCONV's target",
                   kNoSource,
                   TrajectoryFiles,
                   [](Machine& m, Layout layout) { return Translate(m, layout); },
                   [translated, translatedInDest](Layout layout) {
                     return Snapshot{{"C/" + EditDir(layout) + "DATA.ET1",
                                      layout == Layout::kSwapped ? translatedInDest : translated}};
                   },
                   {},
                   static_cast<int64_t>(translated.size())});
  FileCase renumber{"DOPEVIEW's renumbering",
                    {Layout::kPlain},
                    [](Machine& m, Layout) {
                      // Each table holds its first name, so its content tells where it went.
                      // Closing the gaps turns R03 into R02 and R05 into R03, and the second
                      // rename has a free name only once the first is done.
                      for (const char* n : {"T.R01", "T.R03", "T.R05"})
                        Put(m.c + "/" + n, std::string("range table ") + n + "\r\n");
                    },
                    [](Machine& m, Layout) {
                      std::vector<std::string> names = {"T.R01", "T.R03", "T.R05"};
                      dopeview::SortRangeTables(names);
                      utilities::RenameFailure failure;
                      const int code =
                          dopeview::RenumberRangeTables(m.fake.machine.dos, names, &failure);
                      Seen seen;
                      seen.failureShown = code != 0;
                      seen.successShown = code == 0;
                      seen.what = "code " + std::to_string(code) + " renaming " + failure.from;
                      return seen;
                    },
                    [](Layout) {
                      return Snapshot{{"C/T.R01", "range table T.R01\r\n"},
                                      {"C/T.R02", "range table T.R03\r\n"},
                                      {"C/T.R03", "range table T.R05\r\n"}};
                    },
                    {},
                    0};
  // CheckCell then compares contents whatever their names after a failure, since a renumbering may
  // stop halfway. Disk-full faults are expected to do no harm, which is why the payload is 0.
  renumber.renamesOnly = true;
  cases.push_back(renumber);
  const struct {
    const char* name;
    const char* line;
    bool joined;
  } copies[] = {
      {"COPY a file", "COPY A:\\BIG.DAT C:\\DEST\\BIG.DAT", false},
      {"COPY a pattern", "COPY A:\\*.DAT C:\\DEST\\*.DAT", false},
      {"COPY joined", "COPY A:\\*.DAT C:\\DEST\\ALL.DAT", true},
      {"COPY to a directory", "COPY A:\\*.DAT C:\\DEST", false},
  };
  for (const auto& k : copies) {
    const std::string line = k.line;
    // Only the first line has "BIG.DAT C:" in it; the other three copy by pattern.
    const bool single = line.find("BIG.DAT C:") != std::string::npos;
    const bool joined = k.joined;
    cases.push_back({k.name,
                     kAll,
                     [joined](Machine& m, Layout layout) {
                       InstallationDisk(m, layout);
                       Destination(m, layout, "COPY$$$$.DAT");
                       // Under a link out, C:\DEST leads outside the drive, and this file would be
                       // made there.
                       if (joined && layout != Layout::kLinkOut) Put(m.c + "/DEST/ALL.DAT", kOld);
                     },
                     [line, joined](Machine& m, Layout layout) {
                       // Joined into one of its own sources, the file itself.
                       return RunShell(m, joined && layout == Layout::kSameFile
                                              ? "COPY A:\\*.DAT C:\\DEST\\SMALL.DAT"
                                              : line);
                     },
                     [single, joined](Layout layout) {
                       if (layout == Layout::kSameFile) return Snapshot{};
                       // A join is text: one Ctrl-Z ends it.
                       if (joined) return Snapshot{{"C/DEST/ALL.DAT", kBig + kSmall + "\x1a"}};
                       Snapshot s = CopiedPair(layout);
                       if (single) s.erase("C/DEST/SMALL.DAT");
                       return s;
                     },
                     {},
                     70000});
    // A COPY that names the FIFO itself must fail, while a pattern leaves it out and succeeds.
    cases.back().fifoSkipped = !single;
    // A FIFO left out of a join is the pattern's case again (and leaves a join of one file).
    if (joined) std::erase(cases.back().layouts, Layout::kFifo);
  }
  return cases;
}

}  // namespace

// Tests on a small real disk pass its directory as cRoot and C: is mapped there; when it is empty,
// C: is a temporary directory like A:.
Machine::Machine(std::string_view keys, const std::string& cRoot) : fake(keys) {
  a = fake.MapTempDrive('A');
  if (cRoot.empty()) {
    c = fake.MapTempDrive('C');
  } else {
    c = cRoot;
    fake.machine.dos.MapDrive('C', c);
  }
  fake.MapTempDrive('B');  // a drive of its own, so that A: can be remapped
  fake.machine.dos.SetCurrentPath("C:\\");
}

// Keys are a root's letter and the path below it, such as C/DEST/BIG.DAT, with O for the directory
// outside the drives. Directories get no entry, so a run that only makes an empty one leaves the
// snapshot unchanged.
Snapshot Machine::Files() const {
  Snapshot files;
  const std::pair<const char*, std::string> roots[] = {{"A", a}, {"C", c}, {"O", outside.path()}};
  for (const auto& [tag, root] : roots) {
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
      const std::string key = std::string(tag) + "/" + fs::relative(it->path(), root).string();
      // Links come first because is_regular_file follows them and would record the content they
      // lead to. The target's path is kept instead, so a link replaced by a file shows as a
      // change.
      if (it->is_symlink()) {
        files[key] = "-> " + fs::read_symlink(it->path()).string();
        it.disable_recursion_pending();
      } else if (it->is_regular_file()) {
        files[key] = Get(it->path());
      } else if (it->is_fifo()) {
        // A fixed text stands for the content, since reading the FIFO would wait for a writer.
        files[key] = "<fifo>";
      }
    }
  }
  return files;
}

const std::vector<FileCase>& FileCases() {
  // Made at the first call and kept, as building the table runs two translations. By then the
  // constants of this file, which the cases copy, have been set up.
  static const std::vector<FileCase> cases = MakeCases();
  return cases;
}

// Only the start of the name is compared, with case, because the extension varies:
// C/DEST/INSTCOP$.DAT and C/INSTCOP$.BAK both match INSTCOP$. A new kind of work file needs its
// stem added here, or one left behind is not recognised as such.
bool IsWorkName(const std::string& key) {
  const std::string name = fs::path(key).filename().string();
  for (const char* stem :
       {"INSTCOP$", "INSTC0", "FMODTEMP", "FMODT0", "COPY$$$$", "COPY$0", "TRAJCV", "TRAJC0"})
    if (name.rfind(stem, 0) == 0) return true;
  return false;
}

}  // namespace faults
