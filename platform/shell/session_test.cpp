// One interpreter, one session: what a batch file sets stays whichever way it was started, the
// DOS environment is the session's own and not the host's, every command refuses a switch it does
// not take, and only programs are run as programs.
#include "platform/shell/session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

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


// A session at the prompt whose keys come from a text (a key an int of it; none left: the end of
// the input), over a drive of small files.
class Questions : public SessionTest {
 protected:
  Questions() {
    for (const char* name : {"A.TXT", "B.TXT", "C.DAT", "SUB/A.TXT", "SUB/B.TXT"})
      c.Write(name, std::string("old ") + name);
  }
  // What the line printed, answered with keys; keysLeft says how many it did not take.
  std::string Answered(const std::string& line, const std::vector<int>& keys,
                       size_t* keysLeft = nullptr) {
    PromptSession prompt = Prompt();
    size_t next = 0;
    prompt.session().readKey = [&] { return next < keys.size() ? keys[next++] : -1; };
    out.clear();
    prompt.RunLine(line);
    if (keysLeft) *keysLeft = keys.size() - next;
    return out;
  }
  std::string Files() {
    std::string all;
    for (const char* name : {"A.TXT", "B.TXT", "C.DAT", "SUB/A.TXT", "SUB/B.TXT", "NEW.TXT"})
      if (c.Exists(name)) all += std::string(name) + "=" + c.Read(name) + ";";
    return all;
  }
  static std::vector<int> Keys(std::string_view text) { return {text.begin(), text.end()}; }
};

constexpr const char* kAll = "A.TXT=old A.TXT;B.TXT=old B.TXT;C.DAT=old C.DAT;"
                             "SUB/A.TXT=old SUB/A.TXT;SUB/B.TXT=old SUB/B.TXT;";

// DEL of every file of a directory asks first; only Y deletes. /P asks for each file.
TEST_F(Questions, DelAsksBeforeItDeletesEveryFile) {
  const std::string sure = "All files in directory will be deleted!\r\nAre you sure (Y/N)?";
  const struct {
    const char* line;
    std::string keys;
    std::string printed;
    std::string left;
  } cases[] = {
      {"DEL *.*", "n", sure + "N\r\n", kAll},
      {"del *.*", "xqN", sure + "N\r\n", kAll},  // other keys are no answer
      {"DEL *.*", "", sure + "\r\n", kAll},      // the end of the input keeps them
      {"DEL *.*", "\x03", sure + "^C\r\n", kAll},
      {"DEL ????????.???", "n", sure + "N\r\n", kAll},
      {"DEL .", "N", sure + "N\r\n", kAll},
      {"DEL \\", "n", sure + "N\r\n", kAll},
      {"DEL SUB", "n", sure + "N\r\n", kAll},
      {"DEL *.*", "y", sure + "Y\r\n", "SUB/A.TXT=old SUB/A.TXT;SUB/B.TXT=old SUB/B.TXT;"},
      {"DEL SUB", "Y", sure + "Y\r\n", "A.TXT=old A.TXT;B.TXT=old B.TXT;C.DAT=old C.DAT;"},
      {"DEL *.TXT", "", "", "C.DAT=old C.DAT;SUB/A.TXT=old SUB/A.TXT;SUB/B.TXT=old SUB/B.TXT;"},
      {"DEL /P *.TXT", "yn",
       "C:\\A.TXT,    Delete (Y/N)?Y\r\nC:\\B.TXT,    Delete (Y/N)?N\r\n",
       "B.TXT=old B.TXT;C.DAT=old C.DAT;SUB/A.TXT=old SUB/A.TXT;SUB/B.TXT=old SUB/B.TXT;"},
      {"DEL /P SUB", "\x03y", "C:\\SUB\\A.TXT,    Delete (Y/N)?^C\r\n", kAll},
      {"DEL /P *.*", "n", "C:\\A.TXT,    Delete (Y/N)?N\r\nC:\\B.TXT,    Delete (Y/N)?\r\n", kAll},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.line) + " answered " + k.keys);
    EXPECT_EQ(Answered(k.line, Keys(k.keys)), k.printed);
    EXPECT_EQ(Files(), k.left);
    for (const char* name : {"A.TXT", "B.TXT", "C.DAT", "SUB/A.TXT", "SUB/B.TXT"})
      c.Write(name, std::string("old ") + name);
  }
  // A batch file's DEL asks as well.
  c.Write("CLEAN.BAT", "@DEL *.*\r\n");
  EXPECT_EQ(Answered("CLEAN", Keys("n")), sure + "N\r\n");
  EXPECT_TRUE(c.Exists("A.TXT"));
}

// COPY typed at the prompt asks before it replaces a file (Yes, No, All); in a batch file it
// does not; /Y, /-Y and COPYCMD choose otherwise.
TEST_F(Questions, CopyAsksBeforeItReplacesAFileAtThePrompt) {
  const std::string copied = "        1 file(s) copied\r\n";
  const struct {
    const char* copycmd;
    const char* line;
    std::string keys;
    std::string printed;
    std::string left;
  } cases[] = {
      {"", "COPY A.TXT B.TXT", "n", "Overwrite B.TXT (Yes/No/All)?N\r\n        0 file(s) copied\r\n",
       kAll},
      {"", "COPY A.TXT B.TXT", "y", "Overwrite B.TXT (Yes/No/All)?Y\r\n" + copied,
       "A.TXT=old A.TXT;B.TXT=old A.TXT;C.DAT=old C.DAT;SUB/A.TXT=old SUB/A.TXT;"
       "SUB/B.TXT=old SUB/B.TXT;"},
      {"", "COPY A.TXT B.TXT", "", "Overwrite B.TXT (Yes/No/All)?\r\n        0 file(s) copied\r\n",
       kAll},
      {"", "COPY A.TXT B.TXT", "\x03",
       "Overwrite B.TXT (Yes/No/All)?^C\r\n        0 file(s) copied\r\n", kAll},
      {"", "COPY A.TXT+C.DAT B.TXT", "n",
       "Overwrite B.TXT (Yes/No/All)?N\r\n        0 file(s) copied\r\n", kAll},
      {"", "COPY *.TXT SUB", "ny",
       "Overwrite A.TXT (Yes/No/All)?N\r\nOverwrite B.TXT (Yes/No/All)?Y\r\nB.TXT\r\n" + copied,
       "A.TXT=old A.TXT;B.TXT=old B.TXT;C.DAT=old C.DAT;SUB/A.TXT=old SUB/A.TXT;"
       "SUB/B.TXT=old B.TXT;"},
      {"", "COPY *.TXT SUB", "a",
       "Overwrite A.TXT (Yes/No/All)?A\r\nA.TXT\r\nB.TXT\r\n        2 file(s) copied\r\n",
       "A.TXT=old A.TXT;B.TXT=old B.TXT;C.DAT=old C.DAT;SUB/A.TXT=old A.TXT;"
       "SUB/B.TXT=old B.TXT;"},
      {"", "COPY /Y C.DAT SUB\\A.TXT", "", copied,
       "A.TXT=old A.TXT;B.TXT=old B.TXT;C.DAT=old C.DAT;SUB/A.TXT=old C.DAT;"
       "SUB/B.TXT=old SUB/B.TXT;"},
      {"/Y", "COPY C.DAT SUB\\A.TXT", "", copied,
       "A.TXT=old A.TXT;B.TXT=old B.TXT;C.DAT=old C.DAT;SUB/A.TXT=old C.DAT;"
       "SUB/B.TXT=old SUB/B.TXT;"},
      {"/Y", "COPY /-Y C.DAT SUB\\A.TXT", "n",
       "Overwrite A.TXT (Yes/No/All)?N\r\n        0 file(s) copied\r\n", kAll},
      {"", "COPY C.DAT NEW.TXT", "", copied, std::string(kAll) + "NEW.TXT=old C.DAT;"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.copycmd) + " " + k.line + " answered " + k.keys);
    env.SetDos("COPYCMD", k.copycmd);
    size_t left = 0;
    EXPECT_EQ(Answered(k.line, Keys(k.keys), &left), k.printed);
    EXPECT_EQ(Files(), k.left);
    EXPECT_EQ(left, 0u);
    for (const char* name : {"A.TXT", "B.TXT", "C.DAT", "SUB/A.TXT", "SUB/B.TXT"})
      c.Write(name, std::string("old ") + name);
    std::remove(c.At("NEW.TXT").c_str());
  }
  env.SetDos("COPYCMD", "");
  // In a batch file it replaces without asking, and takes no key.
  c.Write("SAVE.BAT", "@COPY A.TXT B.TXT\r\n");
  size_t left = 0;
  EXPECT_EQ(Answered("SAVE", Keys("n"), &left), copied);
  EXPECT_EQ(c.Read("B.TXT"), "old A.TXT");
  EXPECT_EQ(left, 1u);
}

// COPY CON writes what is typed up to Ctrl-Z or F6 (or the end of the input); Ctrl-C writes
// nothing.
TEST_F(Questions, CopyConReadsTheKeyboard) {
  const struct {
    const char* what;
    std::vector<int> keys;
    bool made;
    std::string content;
  } cases[] = {
      {"Ctrl-Z", Keys("line one\rline two\r\x1a"), true, "line one\r\nline two\r\n"},
      {"F6", {'h', 'i', kKeyF6}, true, "hi"},
      {"piped lines", Keys("a\nb\r\nc\x1a"), true, "a\r\nb\r\nc"},
      {"Backspace", Keys("ax\x08" "b\x1a"), true, "ab"},
      {"the end of the input", Keys("ab"), true, "ab"},
      {"Ctrl-C", Keys("ab\x03" "cd\x1a"), false, ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    std::remove(c.At("NEW.TXT").c_str());
    const std::string printed = Answered("COPY CON NEW.TXT", k.keys);
    EXPECT_EQ(c.Exists("NEW.TXT"), k.made) << printed;
    EXPECT_EQ(c.Read("NEW.TXT"), k.content);
    EXPECT_NE(printed.find(k.made ? "1 file(s) copied" : "^C"), std::string::npos) << printed;
  }
  // Onto a file that is there: asked first, and No leaves it.
  EXPECT_EQ(Answered("COPY CON A.TXT", Keys("nnew\x1a")),
            "Overwrite A.TXT (Yes/No/All)?N\r\n        0 file(s) copied\r\n");
  EXPECT_EQ(c.Read("A.TXT"), "old A.TXT");
}

}  // namespace
}  // namespace platform::shell
