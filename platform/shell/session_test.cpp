// One interpreter, one session: what a batch file sets stays whichever way it was started, the
// DOS environment is the session's own and not the host's, every command refuses a switch it does
// not take, and only programs are run as programs.
#include "platform/shell/session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "platform/dos/host_settings.h"
#include "platform/fake/temp_drive.h"
#include "platform/shell/prompt.h"
#include "platform/shell/shell.h"

namespace platform::shell {
namespace {

using fake::TempDir;

class SessionTest : public ::testing::Test {
 protected:
  SessionTest() {
    env.Set("DOS_DRIVE_C", c.path());
    env.Set("PATH", "/usr/bin:/bin");
    env.Set("AWS_SECRET_ACCESS_KEY", "host only");
    dos = DosFs::FromHost(HostSettingsOrThrow(env, c.path()), env);
  }
  ExecContext Context() {
    return ExecContext{dos, env, nullptr, [this](std::string_view t) { out += t; },
                       [this](std::string_view t) { out += t; }};
  }
  // What one line typed at a prompt session printed.
  std::string Typed(PromptSession& prompt, std::string_view line) {
    out.clear();
    prompt.RunLine(line);
    return out;
  }
  PromptSession Prompt() {
    return PromptSession(dos, env, nullptr, [this](std::string_view t) { out += t; },
                         [this](std::string_view t) { out += t; });
  }

  TempDir c{"session-c"};
  Environment env;
  DosFs dos;
  std::string out;
};

// A batch file's SET, and that of a file it CALLs, are seen by its later lines however the
// batch file was started: at the prompt, as one command line, by the installer's RUN and SHELL.
TEST_F(SessionTest, ABatchFilesSettingsHoldHoweverItWasStarted) {
  c.Write("T.BAT", "@ECHO OFF\r\nSET V1=a\r\nCALL U\r\nECHO [%V1%][%V2%]\r\n");
  c.Write("U.BAT", "SET V2=b\r\n");
  const struct {
    const char* way;
    std::function<void()> run;
  } ways[] = {
      {"typed at the prompt", [this] { Prompt().RunLine("T"); }},
      {"one command line", [this] { RunCommandLine(Context(), "T"); }},
      {"CALL at the prompt", [this] { RunCommandLine(Context(), "CALL T.BAT"); }},
      {"RUN", [this] { RunProgram(Context(), "C:\\T.BAT", ""); }},
      {"SHELL", [this] { RunProgram(Context(), "C:\\COMMAND.COM", "/C T"); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    out.clear();
    way.run();
    EXPECT_EQ(out, "[a][b]\r\n");
  }
  // At the prompt what it set stays in the session for the lines after it.
  PromptSession prompt = Prompt();
  Typed(prompt, "T");
  EXPECT_EQ(Typed(prompt, "ECHO %V1% %V2%"), "%V1% %V2%\r\n");  // no expansion at the prompt
  EXPECT_EQ(env.Get("V1"), "a");
  EXPECT_EQ(env.Get("V2"), "b");
}

// Batch files are read as every DOS file is: a fault of the drive stops them before a line runs.
TEST_F(SessionTest, ABatchFileIsReadThroughTheDosFileLayer) {
  c.Write("T.BAT", "ECHO ran > RAN.TXT\r\n");
  DriveFaults faults;
  faults.failCall = 5;  // its first bytes are looked at (open, read, close), then reading it fails
  faults.failCode = kDosDriveNotReady;
  dos.InjectFaults('C', faults);
  out.clear();
  RunCommandLine(Context(), "T");
  EXPECT_FALSE(c.Exists("RAN.TXT"));
  EXPECT_EQ(out, "Batch file missing\r\n");
  dos.InjectFaults('C', DriveFaults{});
  RunCommandLine(Context(), "T");
  EXPECT_TRUE(c.Exists("RAN.TXT"));
}

// The DOS environment is the session's: COMSPEC, PROMPT, what DOS_PATH and DOS_ENV give it and
// what is set, in the order set. The host's variables are not in it, and nothing set there
// reaches them.
TEST_F(SessionTest, TheDosEnvironmentIsItsOwn) {
  env.Set("DOS_PATH", "C:\\BIN");
  env.Set("TZ", "Europe/Zurich");
  env.Set("LANG", "C.UTF-8");
  env.Set("DOS_ENV", "TZ, LANG NOT_SET");
  PromptSession prompt = Prompt();
  EXPECT_EQ(Typed(prompt, "SET"),
            "COMSPEC=C:\\COMMAND.COM\r\nPATH=C:\\BIN\r\nPROMPT=$P$G\r\nTZ=Europe/Zurich\r\n"
            "LANG=C.UTF-8\r\n");
  Typed(prompt, "SET ZED=1");
  Typed(prompt, "SET ALPHA=2");
  Typed(prompt, "SET TZ=UTC");  // a changed one goes to the end, as on DOS
  Typed(prompt, "SET LANG=");
  EXPECT_EQ(Typed(prompt, "SET"),
            "COMSPEC=C:\\COMMAND.COM\r\nPATH=C:\\BIN\r\nPROMPT=$P$G\r\nZED=1\r\nALPHA=2\r\n"
            "TZ=UTC\r\n");
  // Host settings set from DOS stay DOS variables: the host's are as the session began.
  for (const char* line : {"SET DOS_LPT1=/tmp/owned", "SET DOS_DIRECTORY_FILE=/etc/x",
                           "SET DOS_DRIVE_C=/", "SET HOME=/root", "SET LD_PRELOAD=/tmp/x.so"})
    Typed(prompt, line);
  EXPECT_EQ(env.GetHost("DOS_LPT1"), std::nullopt);
  EXPECT_EQ(env.GetHost("DOS_DRIVE_C"), c.path());
  EXPECT_EQ(env.GetHost("LD_PRELOAD"), std::nullopt);
  EXPECT_NE(env.GetHost("DOS_DIRECTORY_FILE"), "/etc/x");
  EXPECT_EQ(env.Get("DOS_LPT1"), "/tmp/owned");
  EXPECT_EQ(Typed(prompt, "SET").find("AWS_"), std::string::npos);
  EXPECT_EQ(Typed(prompt, "ECHO %COMSPEC%"), "%COMSPEC%\r\n");
}

// A program started from the prompt gets the host variables as the session began, and the DOS
// environment in one variable of its own, which it takes as its DOS environment.
TEST_F(SessionTest, AProgramGetsTheHostSettingsAndTheDosEnvironmentApart) {
  c.Write("SHOW.EXE",
          "#!/bin/sh\nprintf '%s|%s|%s' \"$DOS_LPT1\" \"$HOME\" \"$DOS_ENVIRONMENT\" > SHOW.OUT\n");
  chmod(c.At("SHOW.EXE").c_str(), 0755);
  env.Set("HOME", "/home/user");
  PromptSession prompt = Prompt();
  Typed(prompt, "SET DOS_LPT1=owned.txt");
  Typed(prompt, "SET HOME=C:\\");
  EXPECT_EQ(Typed(prompt, "SHOW"), "");
  EXPECT_EQ(c.Read("SHOW.OUT"),
            "|/home/user|COMSPEC=C:\\COMMAND.COM\nPROMPT=$P$G\nDOS_LPT1=owned.txt\nHOME=C:\\\n");
  Environment child;
  child.Set(kDosEnvironmentSetting, "COMSPEC=D:\\COMMAND.COM\nNAME=caf\xc3\xa9\n");
  child.Set("COMSPEC", "C:\\HOST.COM");  // the host setting does not stand for the handed one
  EXPECT_EQ(child.Get("COMSPEC"), "D:\\COMMAND.COM");
  EXPECT_EQ(child.Get("NAME"), "caf\x82");  // CP437 in the DOS environment
  EXPECT_FALSE(child.Get("PROMPT"));
}

// Every command refuses a switch it does not take, before it changes anything; text commands
// take their rest as text.
TEST_F(SessionTest, AnUnknownSwitchIsRefusedBeforeAnythingChanges) {
  c.Write("C.DAT", "keep");
  c.Write("A.TXT", "text");
  const struct {
    const char* line;
    const char* printed;
  } cases[] = {
      {"DEL /X C.DAT", "Invalid switch - /X\r\n"},
      {"del c.dat /q", "Invalid switch - /Q\r\n"},
      {"ERASE/P/Z C.DAT", "Invalid switch - /Z\r\n"},
      {"COPY /Z C.DAT D.DAT", "Invalid switch - /Z\r\n"},
      {"REN C.DAT D.DAT /Y", "Invalid switch - /Y\r\n"},
      {"MD /S NEW", "Invalid switch - /S\r\n"},
      {"RD /S C.DAT", "Invalid switch - /S\r\n"},
      {"TYPE /P A.TXT", "Invalid switch - /P\r\n"},
      {"CD /D C:\\", "Invalid switch - /D\r\n"},
      {"DIR /Q", "Invalid switch - /Q\r\n"},
      {"VOL /X", "Invalid switch - /X\r\n"},
      {"ECHO /X and /Y", "/X and /Y\r\n"},
      {"TYPE A.TXT", "text"},
  };
  for (const auto& k : cases) {
    out.clear();
    RunCommandLine(Context(), k.line);
    EXPECT_EQ(out, k.printed) << k.line;
    EXPECT_EQ(c.Read("C.DAT"), "keep") << k.line;
    EXPECT_FALSE(c.Exists("D.DAT") || c.Exists("NEW")) << k.line;
  }
}

// Only .COM, .EXE and .BAT files run, and only programs among them; a real DOS executable gets a
// message of its own (here with the emulator turned off, so that what is installed does not
// matter).
TEST_F(SessionTest, ANameThatIsNoProgramIsABadCommand) {
  env.Set("DOS_EMULATOR", "off");
  c.Write("README.TXT", "words");
  c.Write("DATA.EXE", "not a program");
  c.Write("EMPTY.COM", "");
  c.Write("TOOL", "#!/bin/sh\necho ran > TOOL.OUT\n");
  chmod(c.At("TOOL").c_str(), 0755);
  c.Write("RUN.SH", "#!/bin/sh\necho ran > SH.OUT\n");
  chmod(c.At("RUN.SH").c_str(), 0755);
  c.Write("OLD.EXE", std::string("MZ\x90\0", 4) + "dos code");
  c.Write("OLDCOM.COM", "\xb4\x09\xcd\x21");
  c.Write("LOCKED.EXE", "#!/bin/sh\necho ran\n");
  chmod(c.At("LOCKED.EXE").c_str(), 0644);
  const struct {
    const char* line;
    const char* printed;
  } cases[] = {
      {"README.TXT", "Bad command or file name\r\n"},
      {"README", "Bad command or file name\r\n"},
      {"DATA", "Bad command or file name\r\n"},
      {"DATA.EXE", "Bad command or file name\r\n"},
      {"EMPTY", "Bad command or file name\r\n"},
      {"TOOL", "Bad command or file name\r\n"},
      {"RUN.SH", "Bad command or file name\r\n"},
      {"NOSUCH", "Bad command or file name\r\n"},
      {"OLD", "OLD.EXE is a DOS program; it cannot run here (DOS_EMULATOR is off)\r\n"},
      {"oldcom.com", "OLDCOM.COM is a DOS program; it cannot run here (DOS_EMULATOR is off)\r\n"},
      {"LOCKED", "Access denied\r\n"},
  };
  for (const auto& k : cases) {
    out.clear();
    RunCommandLine(Context(), k.line);
    EXPECT_EQ(out, k.printed) << k.line;
  }
  EXPECT_FALSE(c.Exists("TOOL.OUT") || c.Exists("SH.OUT"));
}

}  // namespace
}  // namespace platform::shell
