// The batch language, case by case: a batch file on C:, run with its arguments, and what it
// prints.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/dos/host_settings.h"
#include "platform/fake/temp_drive.h"
#include "platform/shell/shell.h"

namespace platform {
namespace {

struct BatchCase {
  const char* name;
  const char* script;  // lines of T.BAT, LF-ended (written with CR LF)
  const char* arguments;
  const char* printed;  // output and messages, in order
};

const BatchCase kCases[] = {
    {"GotoJumpsBothWays",
     "@ECHO OFF\nGOTO two\n:one\nECHO one\nGOTO end\n:two\nECHO two\nGOTO ONE\n:end\nECHO done\n",
     "", "two\r\none\r\ndone\r\n"},
    {"LabelsCompareOnEightCharacters", "GOTO longlabel1\nECHO skipped\n:LONGLABEL2\nECHO here\n",
     "", "here\r\n"},
    {"AMissingLabelStopsTheFile", "ECHO before\nGOTO nowhere\nECHO after\n", "",
     "before\r\nLabel not found\r\n"},
    {"ParametersAndShift", "ECHO %1-%2-%3\nSHIFT\nECHO %1-%2-%3\nSHIFT\nSHIFT\nECHO [%1]\n",
     "a b c", "a-b-c\r\nb-c-\r\n[]\r\n"},
    {"PercentPercentAndEnvironment", "ECHO 100%% %GREETING%, %NOSUCH%done\n", "",
     "100% hi, done\r\n"},
    {"IfExistAndNot",
     "IF EXIST A.TXT ECHO a is there\nIF NOT EXIST Z.TXT ECHO no z\nIF EXIST Z.TXT ECHO wrong\n"
     "IF EXIST *.TXT ECHO some text\n",
     "", "a is there\r\nno z\r\nsome text\r\n"},
    {"IfStringsCompareExactly",
     "IF \"%1\"==\"go\" ECHO went\nIF %1==GO ECHO wrong case\nIF NOT %1==stop ECHO going\n", "go",
     "went\r\ngoing\r\n"},
    {"IfErrorlevelIsAtLeast",
     "FAIL.BAT\nIF ERRORLEVEL 3 ECHO three\nIF ERRORLEVEL 4 ECHO four\n"
     "IF NOT ERRORLEVEL 4 ECHO under four\n",
     "", "three\r\nunder four\r\n"},
    {"IfThenGoto", "IF %1==x GOTO x\nECHO not x\nGOTO end\n:x\nECHO x\n:end\n", "x", "x\r\n"},
    {"ForOverASetAndAPattern", "FOR %%F IN (one two) DO ECHO %%F\nFOR %%F IN (*.TXT) DO TYPE %%F\n",
     "", "one\r\ntwo\r\nfirst\r\nsecond\r\n"},
    {"CallReturnsToTheCaller", "CALL SUB.BAT x\nECHO back\n", "", "sub x\r\nback\r\n"},
    {"ABadIfIsASyntaxError", "IF EXIST\nECHO next\n", "", "Syntax error\r\nnext\r\n"},
    {"PauseSaysSo", "PAUSE\n", "", "Press any key to continue . . .\r\n"},
};

void PrintTo(const BatchCase& c, std::ostream* out) {
  *out << c.name;
}

class BatchLanguage : public ::testing::TestWithParam<BatchCase> {};

TEST_P(BatchLanguage, PrintsWhatDosWould) {
  const BatchCase& k = GetParam();
  fake::TempDir c("batch-c");
  auto crlf = [](std::string text) {
    std::string out;
    for (char ch : text) out += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    return out;
  };
  c.Write("T.BAT", crlf(k.script));
  c.Write("SUB.BAT", crlf("@ECHO sub %1\n"));
  c.Write("FAIL.BAT", "#!/bin/sh\nexit 3\n");
  chmod(c.At("FAIL.BAT").c_str(), 0755);
  c.Write("A.TXT", "first\r\n");
  c.Write("B.TXT", "second\r\n");
  Environment env;
  env.Set("DOS_DRIVE_C", c.path());
  env.Set("PATH", "/usr/bin:/bin");
  env.Set("GREETING", "hi");
  DosFs dos = DosFs::FromHost(HostSettingsOrThrow(env, c.path()), env);
  std::string printed;
  const auto sink = [&printed](std::string_view t) { printed += t; };
  dos.devices().SetConsole(sink);
  ExecContext context{dos, env, nullptr, sink, sink};
  int status = -1;
  ASSERT_EQ(RunProgram(context, "C:\\T.BAT", k.arguments, &status), kDosOk);
  EXPECT_EQ(printed, k.printed);
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchLanguage, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform
