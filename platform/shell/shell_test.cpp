/*
 * Runs the interpreter over real temporary directories: command lines go in, and the results are
 * read back from the host files, the exit status and the collected text. ExecTest owns the drive,
 * the settings and the two text sinks. A test that changes a setting such as DOS_LPT1 calls
 * Remap() before Shell(), because drives and devices are built from the settings at that moment.
 * Within a test the lines share one DosFs, so the current directory and the collected text carry
 * over from line to line. The last two tests leave the fixture for a whole fake machine and for
 * the built doscmd program.
 */
#include "platform/shell/shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/fake/fake_machine.h"
#include "platform/fake/host_run.h"
#include "platform/fake/temp_drive.h"

namespace platform::shell {
namespace {

using fake::TempDir;

// Notes that the terminal was handed over and taken back.
class HandOverBackend : public ScriptedBackend {
 public:
  HandOverBackend() : ScriptedBackend({}, DateTime{}) {}
  // Both calls append to one log, so a test checks their number and order together: one program
  // started gives "suspend resume ".
  void Suspend() override { log += "suspend "; }
  void Resume() override { log += "resume "; }
  std::string log;
};

// The script needs its "#!/bin/sh" line: the host starts the file by its content, and the .EXE in
// its name means nothing there. The mode is set after the write because chmod needs an existing
// file.
void Executable(const TempDir& dir, const std::string& relative, const std::string& script) {
  dir.Write(relative, script);
  chmod(dir.At(relative).c_str(), 0755);
}

// A drive C: over a temporary directory, the interpreter's output and messages kept apart.
class ExecTest : public ::testing::Test {
 protected:
  ExecTest() {
    // The scripts call cat and sleep by name, so the host PATH has to be usable; the fallback also
    // keeps a null pointer out of Set() when PATH is unset.
    env.Set("PATH", std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    Remap();
  }
  // Builds the drives from the settings, as a program's start does.
  void Remap() {
    // Settings first, then the drives that are read from them. Assigning a new DosFs replaces the
    // devices too, which is why the console sink is set again last.
    env.Set("DOS_DRIVE_C", c.path());
    env.Set("HOME", c.path());
    dos = DosFs::FromHost(HostSettingsOrThrow(env, c.path()), env);
    dos.devices().SetConsole([this](std::string_view t) { output += t; });
  }
  ExecContext Context() {
    return ExecContext{dos, env, &backend, [this](std::string_view t) { output += t; },
                       [this](std::string_view t) { errors += t; }};
  }
  // Two results are kept apart: RunProgram's return value says whether the interpreter started and
  // must be kDosOk, while status is what the command line ended with. EXPECT is used because
  // ASSERT cannot return from a function that has a value. A status of -1 means that none was ever
  // stored.
  int Shell(std::string_view line) {
    int status = -1;
    EXPECT_EQ(RunProgram(Context(), "C:\\COMMAND.COM", "/C " + std::string(line), &status), kDosOk);
    return status;
  }
  // A print command first on PATH that records what it was given.
  void RecordingLp() {
    // The shell creates "printed" as soon as the script runs, even with no input, so a missing
    // file proves that the print command was never started.
    Executable(bin, "lp", "#!/bin/sh\ncat >> " + bin.At("printed") + "\n");
    // Placed before the inherited directories so that this lp is found ahead of one installed on
    // the host, while cat is still found behind it.
    env.Set("PATH", bin.path() + ":" + *env.GetHost("PATH"));
    // With the variable unset the port falls back to its default "|lp"; a value left in place
    // would bypass the script.
    env.Unset("DOS_LPT1");
    Remap();
  }

  // The directories are declared before dos and so destroyed after it: the drive never outlives
  // the folder it is mapped to.
  TempDir c{"c"}, bin{"bin"};
  Environment env;
  DosFs dos;
  HandOverBackend backend;
  std::string output, errors;
};

TEST_F(ExecTest, CopyToPrnReachesThePrintCommand) {
  RecordingLp();
  ASSERT_EQ(dos.devices().Target(DosDevice::kLpt1), "|lp");
  c.Write("TIRAXODD.DOC", "page 1\r\n\x0cpage 3\r\n");
  // Only the "file(s) copied" report is redirected here. The document goes to PRN as the copy's
  // destination, which "> nul" does not touch.
  EXPECT_EQ(Shell("copy tiraxodd.doc prn > nul"), 0);
  EXPECT_EQ(bin.Read("printed"), "page 1\r\n\x0cpage 3\r\n");
  EXPECT_EQ(output, "");  // the report went to NUL
  EXPECT_EQ(errors, "");
  EXPECT_EQ(backend.log, "");  // nothing took the terminal
}

TEST_F(ExecTest, CopyToPrnReachesTheFileDosLpt1Names) {
  TempDir spool("spool");
  env.Set("DOS_LPT1", spool.At("printer.out"));
  Remap();
  c.Write("TIRAXEVN.DOC", "even");
  EXPECT_EQ(Shell("copy tiraxevn.doc prn"), 0);
  EXPECT_EQ(spool.Read("printer.out"), "even");
  EXPECT_EQ(output, "        1 file(s) copied\r\n");
}

TEST_F(ExecTest, AHostProgramsOutputRedirectedToPrnReachesThePrinter) {
  TempDir spool("spool");
  env.Set("DOS_LPT1", spool.At("printer.out"));
  Remap();
  // The script's echo ends its line with LF alone, and the printer file must hold exactly "page
  // 1\n": a host program's output is passed on without turning LF into CR LF.
  Executable(c, "REPORT.EXE", "#!/bin/sh\necho \"page $1\"\n");
  EXPECT_EQ(Shell("report 1 > prn"), 0);
  EXPECT_EQ(spool.Read("printer.out"), "page 1\n");
  EXPECT_EQ(output, "");
}

TEST_F(ExecTest, AMissingSourceGivesTheDosMessageAndPrintsNothing) {
  RecordingLp();
  EXPECT_EQ(Shell("copy tiraxodd.doc prn > nul"), 1);
  EXPECT_EQ(errors, "File not found - TIRAXODD.DOC\r\n");
  EXPECT_FALSE(bin.Exists("printed"));
  EXPECT_EQ(Shell("copy tiraxodd.doc prn"), 1);
  // One report although two copies ran: the first one's went to NUL, while its error message still
  // came out on the other sink.
  EXPECT_EQ(output, "        0 file(s) copied\r\n");
}

TEST_F(ExecTest, ThePrinterFailingIsReported) {
  // A command that ends with status 1 stands for a printer that fails. The error must come back
  // through the copy, as status 1 and a message naming the device.
  env.Set("DOS_LPT1", "|exit 1");
  Remap();
  c.Write("A.DOC", "x");
  EXPECT_EQ(Shell("copy a.doc prn"), 1);
  EXPECT_EQ(errors, "Write fault error writing device PRN\r\n");
}

TEST_F(ExecTest, CopyFilesWildcardsAndDirectories) {
  c.Write("A.DAT", "a");
  c.Write("B.DAT", "bb");
  c.Write("C.TXT", "c");
  EXPECT_EQ(Shell("md dest"), 0);
  EXPECT_EQ(Shell("copy *.dat dest"), 0);
  EXPECT_EQ(c.Read("DEST/A.DAT"), "a");
  EXPECT_EQ(c.Read("DEST/B.DAT"), "bb");
  EXPECT_FALSE(c.Exists("DEST/C.TXT"));
  EXPECT_EQ(output, "A.DAT\r\nB.DAT\r\n        2 file(s) copied\r\n");
  output.clear();
  EXPECT_EQ(Shell("copy c.txt dest\\d.txt"), 0);
  EXPECT_EQ(c.Read("DEST/D.TXT"), "c");
  // The "*" in the destination takes each source's own name: DEST\A.DAT becomes A.BAK, placed in
  // the current directory since the destination names none.
  EXPECT_EQ(Shell("copy dest\\*.dat *.bak"), 0);
  EXPECT_EQ(c.Read("A.BAK"), "a");
  EXPECT_EQ(c.Read("B.BAK"), "bb");
  // Onto itself: refused, the file intact.
  EXPECT_EQ(Shell("copy a.dat c:\\a.dat"), 1);
  EXPECT_EQ(c.Read("A.DAT"), "a");
  EXPECT_NE(errors.find("File cannot be copied onto itself"), std::string::npos);
}

// Every byte arrives, whatever the size next to the pieces the copy reads in (32 KB).
TEST_F(ExecTest, CopyTakesEveryByteWhateverTheSize) {
  // The sizes lie on and around multiples of 32768: nothing, one byte, one short of a piece,
  // exactly one, one over, exactly two, and three with a partial fourth.
  for (size_t size : {0ul, 1ul, 32767ul, 32768ul, 32769ul, 65536ul, 100000ul}) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    // 131 is odd, so 256 bytes in a row take every value once, 00h and 1Ah among them: a copy that
    // stopped at a Ctrl-Z would show. The size shifts the start: for 32767 the first two bytes are
    // FFh and 82h.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + size) & 0xFF);
    c.Write("SIZED.BIN", bytes);
    EXPECT_EQ(Shell("copy sized.bin copied.bin"), 0);
    // Compared with == inside EXPECT_TRUE so that a failure prints the length and not up to 100000
    // raw bytes.
    EXPECT_TRUE(c.Read("COPIED.BIN") == bytes) << c.Read("COPIED.BIN").size() << " bytes";
    std::filesystem::remove(c.At("COPIED.BIN"));
  }
}

TEST_F(ExecTest, CopyOntoAFullDiskLeavesNoHalfFile) {
  c.Write("BIG.DAT", std::string(1000, 'x'));
  DriveFaults f;
  f.fullAfterBytes = 100;
  dos.InjectFaults('C', f);
  EXPECT_EQ(Shell("copy big.dat copy.dat"), 1);
  EXPECT_FALSE(c.Exists("COPY.DAT"));
  EXPECT_EQ(errors, "Insufficient disk space\r\n");
}

TEST_F(ExecTest, AppendingToAFileThatCannotBeOpenedNeverEmptiesIt) {
  c.Write("LOG.TXT", "kept\r\n");
  DriveFaults f;
  // The error is a CRC error and not "file not found": a shell that answered any failed open by
  // creating the file would empty the log here.
  f.failCall = 1;  // the open for appending
  f.failCode = kDosCrcError;
  dos.InjectFaults('C', f);
  EXPECT_EQ(Shell("echo more >>log.txt"), 1);
  dos.InjectFaults('C', {});
  EXPECT_EQ(c.Read("LOG.TXT"), "kept\r\n");
  EXPECT_EQ(errors, "File creation error\r\n");
}

// Four targets times five failures, each on a freshly filled directory. The expected outcome is
// the same throughout: status 1, no file counted, the old destination unchanged and no work file
// left.
TEST_F(ExecTest, AFailedCopyNeverLosesTheDestination) {
  // Each kind of target, with a destination that exists, under each failure.
  const struct {
    const char* line;
    const char* destination;  // host path of the file that must survive
  } targets[] = {
      {"copy big.bin old.bin", "OLD.BIN"},
      {"copy *.bin *.old", "BIG.OLD"},
      {"copy *.bin all.old", "ALL.OLD"},
      {"copy *.bin dest", "DEST/BIG.BIN"},
  };
  // BIG.BIN has 70000 bytes, so a limit of 40000 lets the first 32768-byte piece through and fails
  // in the second, when part of the new file is already written.
  const struct {
    const char* what;
    DriveFaults faults;
    const char* message;
  } failures[] = {
      {"full at the first write", {.fullAfterBytes = 0}, "Insufficient disk space\r\n"},
      {"full midway", {.fullAfterBytes = 40000}, "Insufficient disk space\r\n"},
      {"the close fails", {.failClose = true}, "Insufficient disk space\r\n"},
      {"the rename fails", {.failRename = true}, "Access denied - "},
      {"write-protected", {.writeProtected = true}, "File creation error\r\n"},
  };
  for (const auto& t : targets) {
    for (const auto& f : failures) {
      SCOPED_TRACE(std::string(t.line) + ", " + f.what);
      dos.InjectFaults('C', {});
      std::filesystem::remove_all(c.path());
      std::filesystem::create_directory(c.path());
      c.Write("BIG.BIN", std::string(70000, 'n'));
      c.Write("SMALL.BIN", "small");
      // For the target "dest" this write also makes the DEST directory, so that the command copies
      // into a directory and not to a file of that name.
      c.Write(t.destination, "the user's own");
      dos.InjectFaults('C', f.faults);
      errors.clear();
      output.clear();
      EXPECT_EQ(Shell(t.line), 1);
      dos.InjectFaults('C', {});
      EXPECT_EQ(c.Read(t.destination), "the user's own");
      // Only the beginning is compared, because "Access denied - " is followed by a name that
      // differs between targets.
      EXPECT_EQ(errors.substr(0, std::string(f.message).size()), f.message);
      EXPECT_NE(output.find("0 file(s) copied"), std::string::npos) << output;
      for (const auto& entry : std::filesystem::recursive_directory_iterator(c.path()))
        EXPECT_EQ(entry.path().filename().string().find("COPY$"), std::string::npos)
            << entry.path();
    }
  }
}

TEST_F(ExecTest, CopyOntoItsOwnHostFileIsRefused) {
  env.Set("DOS_DRIVE_D", c.path());
  Remap();
  c.Write("A.TXT", "keep me");
  // SAME points to its own directory, so same\a.txt and a.txt are one host file under two DOS
  // paths. Like the second drive letter, this is caught only by comparing host files, not path
  // texts.
  ASSERT_EQ(symlink(".", c.At("SAME").c_str()), 0);
  for (const char* line : {"copy c:\\a.txt d:\\a.txt", "copy a.txt same\\a.txt", "copy *.txt d:\\",
                           "copy *.txt a.txt"}) {
    SCOPED_TRACE(line);
    errors.clear();
    output.clear();
    EXPECT_EQ(Shell(line), 1);
    EXPECT_EQ(c.Read("A.TXT"), "keep me");
    EXPECT_NE(errors.find("File cannot be copied onto itself"), std::string::npos) << errors;
    EXPECT_NE(output.find("0 file(s) copied"), std::string::npos) << output;
  }
}

TEST_F(ExecTest, AFileUnderTheWorkNameIsCopiedLikeAnyOther) {
  c.Write("COPY$$$$.TXT", "bears the name");
  c.Write("B.TXT", "b");
  // The user's file already bears the name a copy into DEST would use for its work file, so that
  // copy must neither overwrite nor remove it.
  c.Write("DEST/COPY$$$$.TXT", "the user's own");
  EXPECT_EQ(Shell("copy b.txt dest"), 0);
  EXPECT_EQ(c.Read("DEST/COPY$$$$.TXT"), "the user's own");
  EXPECT_EQ(Shell("md dest2"), 0);
  output.clear();
  EXPECT_EQ(Shell("copy *.txt dest2"), 0);
  EXPECT_EQ(c.Read("DEST2/COPY$$$$.TXT"), "bears the name");
  EXPECT_EQ(c.Read("DEST2/B.TXT"), "b");
  EXPECT_NE(output.find("2 file(s) copied"), std::string::npos) << output;
}

TEST_F(ExecTest, TheOtherCommands) {
  c.Write("README.TXT", "hello\r\n");
  EXPECT_EQ(Shell("type readme.txt"), 0);
  EXPECT_EQ(output, "hello\r\n");
  output.clear();
  // The text ends at the ">", with or without a blank before it: this line writes "one" and the
  // next "two", the blank before ">>" dropped.
  EXPECT_EQ(Shell("echo one> out.txt"), 0);
  EXPECT_EQ(Shell("echo two >>out.txt"), 0);
  EXPECT_EQ(c.Read("OUT.TXT"), "one\r\ntwo\r\n");
  EXPECT_EQ(Shell("ren out.txt log.txt"), 0);
  EXPECT_EQ(c.Read("LOG.TXT"), "one\r\ntwo\r\n");
  EXPECT_EQ(Shell("ren readme.txt log.txt"), 1);  // never replaces
  EXPECT_EQ(c.Read("README.TXT"), "hello\r\n");
  EXPECT_EQ(Shell("md sub"), 0);
  EXPECT_EQ(Shell("cd sub"), 0);
  EXPECT_EQ(dos.CurrentPath(), "C:\\SUB");
  EXPECT_EQ(Shell("cd .."), 0);
  EXPECT_EQ(Shell("cd"), 0);
  EXPECT_EQ(output, "C:\\\r\n");
  output.clear();
  EXPECT_EQ(Shell("del *.txt"), 0);
  EXPECT_FALSE(c.Exists("README.TXT"));
  EXPECT_FALSE(c.Exists("LOG.TXT"));
  EXPECT_EQ(Shell("del none.txt"), 1);
  EXPECT_EQ(Shell("frobnicate now"), 1);
  // The messages have been collecting since the start of the test, so this one comparison checks
  // the failed REN, DEL and unknown command, in that order.
  EXPECT_EQ(
      errors,
      "Duplicate file name or file not found\r\nFile not found\r\nBad command or file name\r\n");
  EXPECT_EQ(Shell("echo hidden > nul"), 0);
  EXPECT_EQ(output, "");
  // ECHO ON and ECHO OFF switch echoing and print nothing; ECHO. still prints what follows.
  for (const char* line : {"echo off", "ECHO ON", "echo\tOff "}) EXPECT_EQ(Shell(line), 0);
  EXPECT_EQ(output, "");
  EXPECT_EQ(Shell("echo.off"), 0);
  EXPECT_EQ(output, "off\r\n");
}

TEST_F(ExecTest, DirShowsWhatDosSees) {
  // LongName1 has nine characters, one more than a DOS name holds, so it must stay out of the
  // listings although its extension matches. The lower-case names appear in capitals.
  for (const char* name : {"b.r07", "A.R01", "letter.rtf", "table", "LongName1.R02", "x.ct1"})
    c.Write(name, "12345");
  mkdir(c.At("SUB").c_str(), 0777);
  EXPECT_EQ(Shell("dir /b *.r*"), 0);
  EXPECT_EQ(output, "A.R01\r\nB.R07\r\nLETTER.RTF\r\n");
  output.clear();
  // A name without an extension lists every extension of that name.
  c.Write("table.r03", "");
  EXPECT_EQ(Shell("dir /b table"), 0);
  EXPECT_EQ(output, "TABLE\r\nTABLE.R03\r\n");
  output.clear();
  dos.SetLabel('C', "ZIPPED_DOCS");
  // Matches A.R01, B.R07 and TABLE.R03 but not LETTER.RTF, whose second extension letter is T.
  // Sizes 5, 5 and 0 make the "3 file(s)" and "10 bytes" expected below.
  EXPECT_EQ(Shell("dir *.r0?"), 0);
  EXPECT_NE(output.find(" Volume in drive C is ZIPPED_DOCS\r\n Volume Serial Number is "),
            std::string::npos)
      << output;
  EXPECT_NE(output.find(" Directory of C:\\\r\n"), std::string::npos) << output;
  EXPECT_NE(output.find("A        R01             5 "), std::string::npos) << output;
  EXPECT_NE(output.find("        3 file(s)             10 bytes\r\n"), std::string::npos) << output;
}

TEST_F(ExecTest, AHostProgramGetsItsArgumentsAndIsWaitedFor) {
  mkdir(c.At("WORK").c_str(), 0777);
  Executable(c, "BIN/ARGS.EXE",
             "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > " + c.At("args.out") +
                 "\npwd >> " + c.At("args.out") + "\nsleep 0.3\necho done > " + c.At("done.out") +
                 "\nexit 7\n");
  ASSERT_EQ(dos.ChangeDirectory("WORK"), kDosOk);
  int status = -1;
  ASSERT_EQ(RunProgram(Context(), "C:\\BIN\\ARGS.EXE", " /Q \"two words\" x", &status), kDosOk);
  EXPECT_TRUE(c.Exists("done.out"));  // written after the program's pause: it was waited for
  EXPECT_EQ(status, 7);
  char real[4096];
  // The script's pwd is compared with the resolved path, since the temporary directory may itself
  // be reached through a symbolic link.
  ASSERT_TRUE(realpath(c.At("WORK").c_str(), real));
  EXPECT_EQ(c.Read("args.out"), "[/Q]\n[two words]\n[x]\n" + std::string(real) + "\n");
  EXPECT_EQ(backend.log, "suspend resume ");
  // Without an extension and a directory: found through the DOS PATH.
  env.SetDos("PATH", "C:\\BIN;C:\\NONE");
  ASSERT_EQ(RunProgram(Context(), "args", "", &status), kDosOk);
  EXPECT_EQ(status, 7);
  // The interpreter runs it too, its standard output redirected as DOS redirects it.
  Executable(c, "BIN/SAY.EXE", "#!/bin/sh\necho \"said $1\"\n");
  // The interpreter passes on the status of the program it ran, here the script's 7, and not
  // merely 0 or 1.
  EXPECT_EQ(Shell("args a b"), 7);
  EXPECT_EQ(Shell("echo first> said.txt"), 0);
  EXPECT_EQ(Shell("say it >> said.txt"), 0);
  EXPECT_EQ(Shell("say nothing > nul"), 0);
  // Built-in ECHO writes CR LF and the host program LF, so the appended file holds both. It lies
  // in WORK, still the current directory.
  EXPECT_EQ(c.Read("WORK/SAID.TXT"), "first\r\nsaid it\n");
}

TEST_F(ExecTest, AProgramThatCannotStartGivesTheDosError) {
  EXPECT_EQ(RunProgram(Context(), "NOSUCH.EXE", ""), kDosFileNotFound);
  EXPECT_EQ(RunProgram(Context(), "C:\\NODIR\\NOSUCH.EXE", ""), kDosPathNotFound);
  EXPECT_EQ(RunProgram(Context(), "Q:\\NOSUCH.EXE", ""), kDosPathNotFound);
  c.Write("DATA.EXE", "not a program");
  // The same file is tried twice: without the execute bit it is refused as access denied, and with
  // it the host finds no program inside, which is a bad format.
  chmod(c.At("DATA.EXE").c_str(), 0644);
  EXPECT_EQ(RunProgram(Context(), "DATA.EXE", ""), kDosAccessDenied);
  chmod(c.At("DATA.EXE").c_str(), 0755);
  EXPECT_EQ(RunProgram(Context(), "DATA.EXE", ""), kDosBadFormat);
  // Five attempts but two pairs: the three names that were not found never took the terminal, and
  // the two failed starts gave it back.
  EXPECT_EQ(backend.log, "suspend resume suspend resume ");
}

TEST_F(ExecTest, ABatchFileRunsInTheInterpreter) {
  c.Write("GO.BAT", "@echo off\r\nrem a comment\r\necho %1 and %2> out.txt\r\ntype out.txt\r\n");
  EXPECT_EQ(Shell("go first second"), 0);
  EXPECT_EQ(output, "first and second\r\n");
  // One that starts itself ends with the memory message instead of running out of stack.
  c.Write("AGAIN.BAT", "again\r\n");
  EXPECT_EQ(Shell("again"), 0);  // the message is the interpreter's: ERRORLEVEL stays
  EXPECT_NE(errors.find("Insufficient memory"), std::string::npos);
}

TEST(ExecMachine, TheInterpreterWritesOnTheScreen) {
  fake::FakeMachine m;
  m.MapTempDrive('C');
  ASSERT_EQ(RunProgram(m.machine, "C:\\COMMAND.COM", "/C echo Hello"), kDosOk);
  // The blank after the word shows that the rest of the line is empty screen and that no further
  // character was drawn there.
  EXPECT_EQ(m.Row(1).substr(0, 6), "Hello ");
  ASSERT_EQ(RunProgram(m.machine, "C:\\COMMAND.COM", "/C echo printed > prn"), kDosOk);
  EXPECT_EQ(m.DeviceOutput(), "printed\r\n");
  ASSERT_EQ(m.programRuns.size(), 2u);
  EXPECT_EQ(m.programRuns[1].program, "C:\\COMMAND.COM");
  EXPECT_EQ(m.programRuns[1].tail, "/C echo printed > prn");
  // Runs faked: recorded, nothing started.
  m.FakeProgramRuns(kDosNotEnoughMemory);
  // With runs faked the given error is returned at once: the run is still recorded as the third,
  // but the printer output stays as it was.
  EXPECT_EQ(RunProgram(m.machine, "C:\\COMMAND.COM", "/C echo again > prn"), kDosNotEnoughMemory);
  EXPECT_EQ(m.DeviceOutput(), "printed\r\n");
  EXPECT_EQ(m.programRuns.size(), 3u);
}

TEST(Doscmd, ShowsTheNamesDosSees) {
  TempDir c("doscmd");
  for (const char* name : {"b.r07", "A.R01", "notes.txt", "LongName1.R02"}) c.Write(name, "");
  const fake::HostRun run = fake::RunHostProgram(DOSCMD_BINARY, {"DIR", "/B", "*.R*"},
                                                 {c.path(), {{"DOS_DRIVE_C", c.path()}}, {}});
  EXPECT_EQ(run.status, 0) << run.err;
  // On the host's standard output the lines end with LF, where the interpreter's own text inside
  // ExecTest has CR LF.
  EXPECT_EQ(run.out, "A.R01\nB.R07\n");
}

}  // namespace
}  // namespace platform::shell
