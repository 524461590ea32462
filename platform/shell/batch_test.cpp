// The batch language, case by case: a batch file on C:, run with its arguments, and what it
// prints; and what ECHO ON shows of its lines, as DOS shows them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/dos/host_settings.h"
#include "platform/fake/temp_drive.h"
#include "platform/shell/shell.h"

namespace platform::shell {
namespace {

struct BatchCase {
  const char* name;
  const char* script;  // lines of T.BAT, LF-ended (written with CR LF)
  const char* arguments;
  const char* printed;  // output and messages, in order
};

// Run with ECHO OFF, so that only what the commands print is seen.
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
    // Another batch file started without CALL takes over: the caller does not go on.
    {"AChainWithoutCallEndsTheCaller", "ECHO first\nSUB.BAT x\nECHO never\n", "",
     "first\r\nsub x\r\n"},
    {"AChainInsideAnIfEndsTheCallerToo", "IF a==a SUB.BAT y\nECHO never\n", "", "sub y\r\n"},
    // Only programs set ERRORLEVEL: ECHO, SET, CD and IF leave it.
    {"OnlyProgramsSetErrorlevel",
     "FAIL.BAT\nECHO x\nSET V=1\nCD \\\nIF ERRORLEVEL 3 ECHO one\nIF ERRORLEVEL 3 ECHO two\n"
     "TYPE NONE.TXT\nIF ERRORLEVEL 3 ECHO three\n",
     "", "x\r\none\r\ntwo\r\nFile not found - NONE.TXT\r\nthree\r\n"},
    // A device name stands in every directory there is: DIR\NUL is DOS's test for a directory.
    {"IfExistFindsDevices",
     "IF EXIST NUL ECHO nul\nIF EXIST C:\\SUB\\NUL ECHO sub\nIF EXIST SUB\\PRN ECHO prn\n"
     "IF EXIST NODIR\\NUL ECHO wrong\nIF EXIST A.TXT\\NUL ECHO wrong too\n"
     "IF NOT EXIST NODIR\\NUL ECHO no dir\n",
     "", "nul\r\nsub\r\nprn\r\nno dir\r\n"},
    {"GotoTakesTheLabelsFirstWord",
     "GOTO end now\nECHO skipped\n:end\nGOTO two,x\nECHO skipped\n:two\nECHO two\n", "",
     "two\r\n"},
    // Parameters split at blanks, commas, semicolons and equals signs; quotes are ordinary.
    {"ParametersSplitAtDosSeparators", "ECHO [%1][%2][%3][%4][%5][%6][%7]\n",
     "a,b;c=d \"e f\"", "[a][b][c][d][\"e][f\"][]\r\n"},
    {"ZeroIsTheNameAsTyped", "CALL zero\nCALL ZERO.BAT\nCALL C:\\Zero x\n", "",
     "[zero]\r\n[ZERO.BAT]\r\n[C:\\Zero]\r\n"},
    // A % that opens nothing is dropped; a name with blanks is looked up as it stands.
    {"AnUnmatchedPercentIsDropped", "ECHO 50%\nECHO [%GREETING]\n", "", "50\r\n[GREETING]\r\n"},
    {"SetKeepsTheBlanksAroundItsEquals", "SET X = 1\nECHO [%X %][%X%]\n", "", "[ 1][]\r\n"},
    // FOR: a GOTO leaves the loop; %A and %a are two variables; FOR inside FOR is refused.
    {"AGotoLeavesTheFor",
     "FOR %%F IN (GO TWO) DO GOTO %%F\n:GO\nECHO go\nGOTO end\n:TWO\nECHO two\n:end\n", "",
     "go\r\n"},
    {"ForVariablesKeepTheirCase", "FOR %%A IN (x) DO ECHO %%A%%a\n", "", "x%a\r\n"},
    {"ForCannotBeNested", "FOR %%A IN (x) DO FOR %%B IN (y) DO ECHO %%B\nECHO next\n", "",
     "FOR cannot be nested\r\nnext\r\n"},
    // A Ctrl-Z ends the file, as COPY CON and old editors leave one; TYPE stops at one too.
    {"ACtrlZEndsTheFile", "ECHO before\n\x1a\nECHO after\n", "", "before\r\n"},
    {"TypeStopsAtACtrlZ", "TYPE EOF.DOC\nECHO.\n", "", "ab\r\n"},
    // A false IF still makes its redirection's file, as DOS sets the redirection up first.
    {"AFalseIfStillMakesItsFile", "IF a==b ECHO x> MADE.TXT\nIF EXIST MADE.TXT TYPE MADE.TXT\n"
     "IF EXIST MADE.TXT ECHO made\n", "", "made\r\n"},
};

// Run as they stand: ECHO is ON when a batch file starts. C:\SUB is there to change to.
const BatchCase kEchoCases[] = {
    {"EachLineIsShownAfterThePrompt", "ECHO hello\nREM a note\n:label\nTYPE A.TXT\n", "",
     "\r\nC:\\>ECHO hello\r\nhello\r\n\r\nC:\\>REM a note\r\n\r\nC:\\>TYPE A.TXT\r\nfirst\r\n"},
    {"EchoOffIsShownItselfAndHidesTheRest", "ECHO OFF\nECHO quiet\nECHO\nECHO ON\nECHO\n", "",
     "\r\nC:\\>ECHO OFF\r\nquiet\r\nECHO is off\r\n\r\nC:\\>ECHO\r\nECHO is on\r\n"},
    {"AnAtSignHidesItsLine", "@ECHO hidden line\n  @REM also hidden\nECHO shown\n", "",
     "hidden line\r\n\r\nC:\\>ECHO shown\r\nshown\r\n"},
    {"TheLineIsShownWithItsParametersReplaced", "ECHO %1 100%%\n", "x",
     "\r\nC:\\>ECHO x 100%\r\nx 100%\r\n"},
    {"ThePromptFollowsTheDirectory", "CD SUB\nECHO here\n", "",
     "\r\nC:\\>CD SUB\r\n\r\nC:\\SUB>ECHO here\r\nhere\r\n"},
    {"ForShowsEachRoundsCommand", "FOR %%F IN (a b) DO ECHO %%F\n", "",
     "\r\nC:\\>FOR %F IN (a b) DO ECHO %F\r\n\r\nC:\\>ECHO a\r\na\r\n\r\nC:\\>ECHO b\r\nb\r\n"},
    {"ForWithAnAtSignShowsOnlyItsOwnLine", "FOR %%F IN (a b) DO @ECHO %%F\n", "",
     "\r\nC:\\>FOR %F IN (a b) DO @ECHO %F\r\na\r\nb\r\n"},
    {"IfIsShownOnce", "IF EXIST A.TXT ECHO yes\nIF EXIST Z.TXT ECHO no\n", "",
     "\r\nC:\\>IF EXIST A.TXT ECHO yes\r\nyes\r\n\r\nC:\\>IF EXIST Z.TXT ECHO no\r\n"},
    {"GotoIsShownButNotTheLabel", "GOTO end\nECHO skipped\n:end\nECHO done\n", "",
     "\r\nC:\\>GOTO end\r\n\r\nC:\\>ECHO done\r\ndone\r\n"},
    {"EchoOffWithARedirectionStillTurnsEchoOff", "@ECHO OFF > NUL\nECHO quiet\nECHO\n", "",
     "quiet\r\nECHO is off\r\n"},
};

void PrintTo(const BatchCase& c, std::ostream* out) {
  *out << c.name;
}

// T.BAT made of the script's lines, run on a fresh C:; what it printed.
std::string RunScript(const std::string& script, const char* arguments) {
  fake::TempDir c("batch-c");
  auto crlf = [](std::string text) {
    std::string out;
    for (char ch : text) out += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    return out;
  };
  c.Write("T.BAT", crlf(script));
  c.Write("SUB.BAT", crlf("@ECHO sub %1\n"));
  c.Write("ZERO.BAT", crlf("@ECHO [%0]\n"));
  c.Write("EOF.DOC", "ab\x1a" "cd");
  c.Write("FAIL.BAT", "#!/bin/sh\nexit 3\n");
  chmod(c.At("FAIL.BAT").c_str(), 0755);
  c.Write("A.TXT", "first\r\n");
  c.Write("B.TXT", "second\r\n");
  c.Write("SUB/C.TXT", "third\r\n");
  Environment env;
  env.Set("DOS_DRIVE_C", c.path());
  env.Set("PATH", "/usr/bin:/bin");
  env.SetDos("GREETING", "hi");
  DosFs dos = DosFs::FromHost(HostSettingsOrThrow(env, c.path()), env);
  std::string printed;
  const auto sink = [&printed](std::string_view t) { printed += t; };
  dos.devices().SetConsole(sink);
  ExecContext context{dos, env, nullptr, sink, sink};
  int status = -1;
  EXPECT_EQ(RunProgram(context, "C:\\T.BAT", arguments, &status), kDosOk);
  return printed;
}

class BatchLanguage : public ::testing::TestWithParam<BatchCase> {};

TEST_P(BatchLanguage, PrintsWhatDosWould) {
  const BatchCase& k = GetParam();
  EXPECT_EQ(RunScript(std::string("@ECHO OFF\n") + k.script, k.arguments), k.printed);
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchLanguage, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class BatchEcho : public ::testing::TestWithParam<BatchCase> {};

TEST_P(BatchEcho, ShowsEachLineAsDosWould) {
  const BatchCase& k = GetParam();
  EXPECT_EQ(RunScript(k.script, k.arguments), k.printed);
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchEcho, ::testing::ValuesIn(kEchoCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform::shell
