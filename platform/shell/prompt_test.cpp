// The interpreter at its prompt: the prompt's text, settings that stay from one line to the next,
// EXIT, and the drive and directory a program leaves behind.
#include "platform/shell/prompt.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/dos/host_settings.h"
#include "platform/fake/temp_drive.h"

namespace platform::shell {
namespace {

using fake::TempDir;

class Prompt : public ::testing::Test {
 protected:
  Prompt() {
    env.Set("DOS_DRIVE_C", c.path());
    env.Set("DOS_LABEL_C", "WORK DISK");
    env.Set("PATH", "/usr/bin:/bin");
    c.Write("TIRAX/README.TXT", "x");
    dos = DosFs::FromHost(HostSettingsOrThrow(env, c.path()), env);
    session.emplace(
        dos, env, nullptr, [this](std::string_view t) { out += t; },
        [this](std::string_view t) { err += t; });
  }
  // What one line printed, output and messages together.
  std::string Line(std::string_view line) {
    out.clear();
    err.clear();
    session->RunLine(line);
    return out + err;
  }

  TempDir c{"prompt-c"};
  Environment env;
  DosFs dos;
  std::optional<PromptSession> session;
  std::string out, err;
};

TEST(ExpandPrompt, TakesTheDollarCodes) {
  TempDir c("prompt-expand");
  Environment env;
  env.Set("DOS_DRIVE_C", c.path());
  c.Write("TIRAX/A.TXT", "x");
  DosFs dos = DosFs::FromHost(HostSettingsOrThrow(env, c.path()), env);
  ASSERT_EQ(dos.ChangeDirectory("C:\\TIRAX"), kDosOk);
  dos.SetVersion(3, 30);
  struct Case {
    const char* text;
    const char* prompt;
  };
  const Case cases[] = {
      {"", "C:\\TIRAX>"},   {"$P$G", "C:\\TIRAX>"},           {"$n$g", "C>"},
      {"$Q$L$B$$", "=<|$"}, {"[$P]$_$G", "[C:\\TIRAX]\r\n>"}, {"$V", "DOS Version 3.30"},
      {"a$Xb", "ab"},       {"ends in $", "ends in $"},
  };
  for (const Case& k : cases) EXPECT_EQ(ExpandPrompt(k.text, dos), k.prompt) << k.text;

  // The clock's codes, at a time given: the hour without a leading zero, as DOS shows it; $H
  // takes back one character (not a line break), so $T$H$H$H is the time without hundredths;
  // $E is the escape character of an ANSI colour prompt.
  DateTime morning;
  morning.year = 2026, morning.month = 12, morning.day = 21, morning.weekday = 1;
  morning.hour = 9, morning.minute = 5, morning.second = 7, morning.hundredths = 3;
  DateTime evening = morning;
  evening.day = 26, evening.weekday = 6, evening.hour = 23, evening.hundredths = 99;
  const struct {
    const char* text;
    const DateTime& when;
    const char* prompt;
  } clocked[] = {
      {"$T", morning, " 9:05:07.03"},
      {"$T", evening, "23:05:07.99"},
      {"$D", morning, "Mon 12-21-2026"},
      {"$d $t$h$h$h$g", evening, "Sat 12-26-2026 23:05:07>"},
      {"$E[1;33m$P$E[0m$G", morning, "\x1b[1;33mC:\\TIRAX\x1b[0m>"},
      {"ab$H$H$Hc", morning, "c"},
      {"a$_$H$Hb", morning, "a\r\nb"},
  };
  for (const auto& k : clocked) EXPECT_EQ(ExpandPrompt(k.text, dos, &k.when), k.prompt) << k.text;
}

TEST_F(Prompt, SettingsStayFromLineToLineAndReachThePrograms) {
  EXPECT_EQ(Line("SET LOADS=C:\\LOADS"), "");
  EXPECT_NE(Line("SET").find("LOADS=C:\\LOADS\r\n"), std::string::npos);
  EXPECT_EQ(env.Get("LOADS"), "C:\\LOADS");
  EXPECT_EQ(Line("set loads="), "");
  EXPECT_FALSE(env.Get("LOADS"));

  EXPECT_EQ(Line("PATH C:\\BIN;C:\\TIRAX"), "");
  EXPECT_EQ(Line("PATH"), "PATH=C:\\BIN;C:\\TIRAX\r\n");
  EXPECT_EQ(Line("PATH ;"), "");
  EXPECT_EQ(Line("PATH"), "No Path\r\n");

  EXPECT_EQ(Line("PROMPT $N$G"), "");
  EXPECT_EQ(session->PromptText(), "C>");
  EXPECT_EQ(Line("PROMPT"), "");
  EXPECT_EQ(session->PromptText(), "C:\\>");

  EXPECT_EQ(Line("CD TIRAX"), "");
  EXPECT_EQ(session->PromptText(), "C:\\TIRAX>");
  EXPECT_EQ(Line("SET ="), "Syntax error\r\n");
}

// PATH is the DOS programs' own: the host's PATH, which finds host programs and the print command,
// stays as it was for the programs the prompt starts.
TEST_F(Prompt, ThePathCommandLeavesTheHostPathAlone) {
  TempDir host("prompt-host-bin");
  host.Write("lp", "#!/bin/sh\ncat >> " + host.At("printed") + "\n");
  chmod(host.At("lp").c_str(), 0755);
  env.Set("PATH", host.path() + ":/usr/bin:/bin");
  c.Write("BIN/REPORT.EXE",
          "#!/usr/bin/env sh\necho 'to the printer' | lp\necho \"$PATH|$DOS_PATH|$DOS_ENVIRONMENT\" > paths.out\n");
  chmod(c.At("BIN/REPORT.EXE").c_str(), 0755);

  EXPECT_EQ(Line("PATH C:\\BIN"), "");
  EXPECT_EQ(Line("REPORT.EXE"), "");  // found through the DOS PATH
  EXPECT_EQ(host.Read("printed"), "to the printer\n");
  // The DOS PATH reaches it in the DOS environment, not as a host setting.
  EXPECT_EQ(c.Read("paths.out"), host.path() +
                                     ":/usr/bin:/bin||COMSPEC=C:\\COMMAND.COM\nPROMPT=$P$G\n"
                                     "PATH=C:\\BIN\n\n");
  EXPECT_EQ(env.GetHost("PATH"), host.path() + ":/usr/bin:/bin");
  EXPECT_EQ(Line("SET").find("/usr/bin"), std::string::npos);  // SET lists the DOS PATH only
  EXPECT_NE(Line("SET").find("PATH=C:\\BIN\r\n"), std::string::npos);
  EXPECT_EQ(Line("SET PATH=C:\\TOOLS"), "");
  EXPECT_EQ(Line("PATH"), "PATH=C:\\TOOLS\r\n");
  EXPECT_EQ(env.GetHost("PATH"), host.path() + ":/usr/bin:/bin");
}

// ECHO OFF typed at the prompt hides the prompt until ECHO ON, and ECHO alone says which; an @
// before a typed line does nothing.
TEST_F(Prompt, EchoOffHidesThePrompt) {
  EXPECT_EQ(Line("ECHO"), "ECHO is on\r\n");
  EXPECT_EQ(Line("ECHO OFF"), "");
  EXPECT_EQ(session->PromptText(), "");
  EXPECT_EQ(Line("ECHO"), "ECHO is off\r\n");
  EXPECT_EQ(Line("@ECHO hi"), "hi\r\n");
  EXPECT_EQ(Line("@ECHO ON"), "");
  EXPECT_EQ(session->PromptText(), "C:\\>");
}

TEST_F(Prompt, VerVolAndExit) {
  dos.SetVersion(5, 0);
  EXPECT_EQ(Line("VER"), "\r\nDOS Version 5.00\r\n\r\n");
  dos.SetSerialNumber('C', 0x1A2B0C4D);
  EXPECT_EQ(Line("VOL"),
            "\r\n Volume in drive C is WORK DISK\r\n Volume Serial Number is 1A2B-0C4D\r\n");
  EXPECT_EQ(Line("VOL Q:"), "Invalid drive specification\r\n");
  EXPECT_TRUE(session->RunLine("ECHO still here"));
  EXPECT_FALSE(session->RunLine("EXIT"));
}

// A program started from the prompt says where it ended; the prompt goes on from there.
TEST_F(Prompt, AProgramLeavesItsDriveAndDirectoryBehind) {
  const std::optional<std::string> file = env.GetHost(kDirectoryFileSetting);
  ASSERT_TRUE(file);
  c.Write("MOVE.EXE", "#!/bin/sh\nprintf 'C:\\\\TIRAX\\n' > \"$DOS_DIRECTORY_FILE\"\n");
  chmod(c.At("MOVE.EXE").c_str(), 0755);
  EXPECT_EQ(Line("MOVE.EXE"), "");
  EXPECT_EQ(session->PromptText(), "C:\\TIRAX>");
  // The drives the session mapped are the programs' too.
  EXPECT_EQ(env.GetHost("DOS_DRIVE_C"), c.path());
}

// What a batch file started from the prompt sets stays, and its PAUSE waits for a key.
TEST_F(Prompt, ABatchFileSetsTheSessionsEnvironmentAndPauses) {
  c.Write("SETUP.BAT", "@ECHO OFF\r\nSET FROM=batch\r\nPAUSE\r\nECHO %FROM%\r\n");
  int keys = 0;
  session->session().readKey = [&keys] { return ++keys, 13; };
  EXPECT_EQ(Line("SETUP"), "Press any key to continue . . .\r\nbatch\r\n");
  EXPECT_EQ(keys, 1);
  EXPECT_EQ(env.Get("FROM"), "batch");
}

// A batch file shows its lines after the session's prompt; its ECHO OFF ends with it.
TEST_F(Prompt, BatchFilesShowTheirLinesAfterTheSessionsPrompt) {
  c.Write("QUIET.BAT", "ECHO OFF\r\nECHO quiet\r\n");
  c.Write("LOUD.BAT", "ECHO loud\r\n");
  Line("PROMPT [$N]");
  EXPECT_EQ(Line("QUIET"), "\r\n[C]ECHO OFF\r\nquiet\r\n");
  EXPECT_EQ(Line("LOUD"), "\r\n[C]ECHO loud\r\nloud\r\n");
}

TEST_F(Prompt, IfErrorlevelTestsTheLastProgramsStatus) {
  c.Write("FAIL.EXE", "#!/bin/sh\nexit 2\n");
  chmod(c.At("FAIL.EXE").c_str(), 0755);
  Line("FAIL.EXE");
  EXPECT_EQ(Line("IF ERRORLEVEL 2 ECHO two"), "two\r\n");
  // Only programs set it: the commands in between leave it as the program left it.
  EXPECT_EQ(Line("IF ERRORLEVEL 1 ECHO still"), "still\r\n");
  EXPECT_EQ(Line("IF ERRORLEVEL 3 ECHO three"), "");
}

// Ctrl-C while a batch file runs asks whether to end it: Y ends it and the files that called it,
// N goes on with the next line, any other key is not an answer.
TEST_F(Prompt, CtrlCAsksWhetherToEndTheBatchJob) {
  c.Write("LOOP.BAT", "@ECHO OFF\r\n:top\r\nECHO round\r\nGOTO top\r\n");
  c.Write("OUTER.BAT", "@ECHO OFF\r\nCALL INNER\r\nECHO outer goes on\r\n");
  c.Write("INNER.BAT", "@ECHO OFF\r\nECHO inner\r\nECHO inner two\r\n");
  struct Case {
    const char* line;
    int pressedAt;     // the check (one before each line) at which Ctrl-C has been pressed
    const char* keys;  // typed at the question; past the last, no key is left
    const char* printed;
  };
  const Case cases[] = {
      {"LOOP", 6, "y", "round\r\nround\r\n\r\nTerminate batch job (Y/N)? Y\r\n"},
      {"LOOP", 6, "x1Y", "round\r\nround\r\n\r\nTerminate batch job (Y/N)? Y\r\n"},
      {"LOOP", 6, "", "round\r\nround\r\n\r\nTerminate batch job (Y/N)? \r\n"},
      {"OUTER", 5, "Y", "inner\r\n\r\nTerminate batch job (Y/N)? Y\r\n"},
      {"OUTER", 5, "n",
       "inner\r\n\r\nTerminate batch job (Y/N)? N\r\ninner two\r\nouter goes on\r\n"},
  };
  // The question goes with the messages: one sink for both keeps them in order.
  std::string printed;
  const Sink both = [&printed](std::string_view t) { printed += t; };
  PromptSession job(dos, env, nullptr, both, both);
  for (const Case& k : cases) {
    int checks = 0;
    std::string keys = k.keys;
    job.session().interrupted = [&checks, &k] { return ++checks == k.pressedAt; };
    job.session().readKey = [&keys] {
      if (keys.empty()) return -1;
      const int key = keys[0];
      keys.erase(0, 1);
      return key;
    };
    printed.clear();
    job.RunLine(k.line);
    EXPECT_EQ(printed, k.printed) << k.line << " " << k.keys;
    EXPECT_EQ(keys, "") << k.line << " " << k.keys;
  }
  // Ctrl-C that ends a program the batch file started asks too.
  c.Write("BREAK.EXE", "#!/bin/sh\nkill -INT $$\nsleep 5\n");
  chmod(c.At("BREAK.EXE").c_str(), 0755);
  c.Write("BROKEN.BAT", "@ECHO OFF\r\nBREAK.EXE\r\nECHO after the program\r\n");
  for (const char* answer : {"N", "Y"}) {
    std::string keys = answer;
    job.session().interrupted = [] { return false; };
    job.session().readKey = [&keys] {
      const int key = keys.empty() ? -1 : keys[0];
      keys.clear();
      return key;
    };
    printed.clear();
    job.RunLine("BROKEN");
    EXPECT_EQ(printed, std::string("\r\nTerminate batch job (Y/N)? ") + answer + "\r\n" +
                           (answer[0] == 'N' ? "after the program\r\n" : ""));
  }
  // After a job ended by Y, the next batch file runs whole.
  job.session().interrupted = [] { return false; };
  printed.clear();
  job.RunLine("INNER");
  EXPECT_EQ(printed, "inner\r\ninner two\r\n");
}

// CLS clears the screen, typed at the prompt or in a batch file started from it, and says nothing.
TEST_F(Prompt, ClsClearsTheScreen) {
  int cleared = 0;
  session->session().clearScreen = [this, &cleared]() {
    out += "<cleared>";
    ++cleared;
  };
  EXPECT_EQ(Line("CLS"), "<cleared>");
  c.Write("CLEAR.BAT", "@ECHO OFF\r\nECHO before\r\nCLS\r\nECHO after\r\n");
  EXPECT_EQ(Line("CLEAR"), "before\r\n<cleared>after\r\n");
  EXPECT_EQ(cleared, 2);
}

TEST_F(Prompt, HelpListsEveryCommand) {
  const std::string help = Line("HELP");
  for (const char* name :
       {"CD", "CLS", "COPY", "DIR", "EXIT", "PATH", "PROMPT", "SET", "TYPE", "VER", "VOL"})
    EXPECT_NE(help.find(std::string("\r\n") + name + " "), std::string::npos) << name;
}

}  // namespace
}  // namespace platform::shell
