// The script check: each fault an author makes, in a small script of its own, found on its line;
// and the shipped script and the example disk's script, which have none.
#include "tools/scriptasm/check.h"

#include "install/script/opcodes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace scriptasm {
namespace {

using Severity = Finding::Severity;

// Shared by the tests that start from script text. A source that does not assemble fails the test
// here and gives an empty list, so a test that hopes for no findings cannot pass by mistake.
// EXPECT stands in place of ASSERT because ASSERT returns without a value and would not compile in
// a function that returns a list.
std::vector<Finding> CheckSource(const std::string& source, const Image* stock = nullptr) {
  std::string error;
  std::optional<Assembly> assembly = Assemble(source, &error);
  EXPECT_TRUE(assembly) << error;
  if (!assembly) return {};
  return CheckScript(*assembly, stock);
}

// Writes one line per finding, such as "3:11 error: ...", notes included. An empty list gives an
// empty string, so comparing the result with "" both demands a script without findings and prints
// whatever was found when the comparison fails.
std::string Describe(const std::vector<Finding>& findings) {
  std::string text;
  for (const Finding& f : findings)
    text += std::to_string(f.line) + ":" + std::to_string(f.column) + (f.severity == Severity::kError     ? " error: "
                                                         : f.severity == Severity::kWarning ? " warning: "
                                                                                            : " note: ") +
            f.text + "\n";
  return text;
}

std::string ReadSourceFile(const std::string& relative) {
  // Sources are found through the environment, not the working folder. When the variable is unset
  // the test is already failed, and "." only keeps a null pointer out of the std::string
  // constructor.
  const char* root = std::getenv("TIRAX_SOURCE_DIR");
  EXPECT_NE(root, nullptr);
  // Binary mode leaves line ends as they are in the file. A carriage return would therefore stay
  // on its line and spoil the whole-line comparison in ExpectationsOf.
  std::ifstream in(std::string(root ? root : ".") + "/" + relative, std::ios::binary);
  EXPECT_TRUE(in) << relative;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One row of the table below. A row pins severity, line and part of the text but not the column;
// columns are compared by the fixture test further down.
struct FaultCase {
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // letters, digits and underscores, as GoogleTest demands.
  const char* name;
  const char* source;
  Severity severity;
  int line;
  // A part of the finding's text, chosen to hold the figure that matters. In the "$INPUTRESULT"
  // row, 51 dots and an input of up to 30 characters make the 81 that the finding must name.
  const char* says;
};

// Each script holds one fault; its line is the one the finding must name.
const FaultCase kFaults[] = {
    {"JumpBetweenInstructions",
     ".script\n"
     "    WAITKEY ENTER ESC 0 0\n"
     "    IFKEY ESC 6\n"
     "    END\n",
     Severity::kError, 3, "position 6 is not an instruction's position"},
    {"CallIntoTheFillAfterEnd",
     ".script\n"
     "    CALL 40\n"
     "    END\n",
     Severity::kError, 2, "position 40 holds no instruction"},
    {"JumpPastTheLastSlot",
     ".script\n"
     "    WAITKEY ENTER ESC 0 0\n"
     "    IFKEY ESC 940\n"
     "    END\n",
     Severity::kError, 3, "past the last instruction"},
    {"JumpIntoACopyBlock",
     ".script\n"
     "    WAITKEY ENTER ESC 0 0\n"
     "    IFKEY ESC inside\n"
     "    COPYBLOCK\n"
     "    DESTDIR \"C:\\APP\"\n"
     "inside: COPYFILES \"*.*\"\n"
     "    COPYEND\n"
     "    END\n",
     Severity::kError, 3, "lies inside the COPYBLOCK block of line 4"},
    {"MenuItemIntoAnEditBlock",
     ".script\n"
     "    MENU 10 10 7 1 15 1 1 7 2 1 30\n"
     "    MENUITEM \" GO \" \"\" inside\n"
     "    MENUEND\n"
     "    EDITFILE\n"
     "    EDITTARGET \"C:\\AUTOEXEC.BAT\"\n"
     "inside: EDITBOTTOM \"SET X=1\"\n"
     "    EDITEND\n"
     "    END\n",
     Severity::kError, 3, "lies inside the EDITFILE block of line 5"},
    {"InstructionsNoRoadReaches",
     ".script\n"
     "    END\n"
     "    PRINTAT 1 1 7 0 \"never\"\n"
     "    PRINTAT 1 2 7 0 \"shown\"\n",
     Severity::kWarning, 3, "lines 3 to 4"},
    {"FiveNestedCalls",
     ".script\n"
     "    CALL a\n"
     "    END\n"
     "a:  CALL b\n"
     "    RETURN\n"
     "b:  CALL c\n"
     "    RETURN\n"
     "c:  CALL d\n"
     "    RETURN\n"
     "d:  CALL e\n"
     "    RETURN\n"
     "e:  RETURN\n",
     Severity::kError, 10, "the call stack holds 4"},
    {"SubroutineCallingItself",
     ".script\n"
     "    CALL again\n"
     "    END\n"
     "again: WAITKEY ENTER ESC 0 0\n"
     "    IFKEY ESC back\n"
     "    CALL again\n"
     "back: RETURN\n",
     Severity::kError, 6, "the call stack holds 4"},
    {"SeventhWindowInALoop",
     ".script\n"
     "more: WINDOW 1 1 10 5 7 0 no no \"\" \"\"\n"
     "    WAITKEY ENTER ESC 0 0\n"
     "    IFKEY ENTER more\n"
     "    CLEARSCREEN\n"
     "    END\n",
     Severity::kError, 2, "a seventh window"},
    {"WindowNeverClosed",
     ".script\n"
     "    CLEARSCREEN\n"
     "    WINDOW 1 1 10 5 7 0 no no \"\" \"\"\n"
     "    WAITKEY ENTER 0 0 0\n"
     "    END\n",
     Severity::kWarning, 3, "never closed"},
    {"MenuOfElevenItems",
     ".script\n"
     "    MENU 10 2 7 1 15 1 1 7 1 1 30\n"
     "    MENUITEM \"1\" \"\" none\n"
     "    MENUITEM \"2\" \"\" none\n"
     "    MENUITEM \"3\" \"\" none\n"
     "    MENUITEM \"4\" \"\" none\n"
     "    MENUITEM \"5\" \"\" none\n"
     "    MENUITEM \"6\" \"\" none\n"
     "    MENUITEM \"7\" \"\" none\n"
     "    MENUITEM \"8\" \"\" none\n"
     "    MENUITEM \"9\" \"\" none\n"
     "    MENUITEM \"10\" \"\" none\n"
     "    MENUITEM \"11\" \"\" none\n"
     "    MENUEND\n"
     "    END\n",
     Severity::kError, 2, "the menu has 11 items"},
    {"TextPastEightyWithTheLongestInput",
     ".script\n"
     "    INPUT 10 10 30 15 1 \"C:\\APP\"\n"
     "    PRINTAT 1 1 7 0 51*\".\" + \"$INPUTRESULT\"\n"
     "    END\n",
     Severity::kWarning, 3, "can reach 81"},
    {"TextPastEightyWithAUserVariable",
     ".script\n"
     "    SETVAR1 60*\"x\"\n"
     "    CHDIR \"C:\\$USERVAR1\\$USERVAR1\"\n"
     "    END\n",
     Severity::kWarning, 3, "$USERVAR1 at its longest (60)"},
    {"TextNoInstructionUses",
     ".script\n"
     "    END\n"
     ".texts\n"
     "20: \"left over\"\n",
     Severity::kWarning, 4, "text 20 is used by no instruction"},
    {"CheckspaceWithoutNeedspace",
     ".script\n"
     "    CHECKSPACE \"C:\"\n"
     "    END\n"
     ".messages\n"
     "19: \"Access denied\"\n",
     Severity::kWarning, 2, "no NEEDSPACE"},
    {"MessageNoErrorOfTheScriptShows",
     ".script\n"
     "    END\n"
     ".messages\n"
     "55: \"Our archives are broken\"\n",
     Severity::kWarning, 4, "message line 55 is never shown"},
    {"MessageTheScriptNeedsIsEmpty",
     ".script\n"
     "    NEEDDOS 3 30\n"
     "    END\n"
     ".messages\n"
     "67: \"Incompatible DOS version\"\n"
     "68: \"\"\n",
     Severity::kWarning, 6, "message line 68 is empty"},
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of FaultCase. Without
// it a failing row would be printed as the raw bytes of its pointers.
void PrintTo(const FaultCase& c, std::ostream* out) {
  *out << c.name;
}

class CheckFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(CheckFault, IsFoundOnItsLine) {
  const FaultCase& c = GetParam();
  const std::vector<Finding> findings = CheckSource(c.source);
  bool found = false;
  // One matching finding is enough and others beside it do not fail the row, so a script may draw
  // further findings. Severity, line and text must all match in the same finding.
  for (const Finding& f : findings)
    found = found || (f.severity == c.severity && f.line == c.line &&
                      f.text.find(c.says) != std::string::npos);
  EXPECT_TRUE(found) << "expected on line " << c.line << ": " << c.says << "\ngot:\n"
                     << Describe(findings);
}

// Makes a separate test of each row, named after it, so one fault can be run alone with a filter.
INSTANTIATE_TEST_SUITE_P(Scripts, CheckFault, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Check, ShippedAndExampleScriptsHaveNoFindings) {
  const std::string shipped = ReadSourceFile("install/shipped/shipped_script.tsc");
  // The shipped script serves as its own stock image, so its message lines equal the standard ones
  // and are not reported as unused. The example disk's script is then held against the same image.
  std::optional<Image> stock = AssembleScript(shipped, nullptr);
  ASSERT_TRUE(stock);
  EXPECT_EQ(Describe(CheckSource(shipped, &*stock)), "");
  EXPECT_EQ(Describe(CheckSource(ReadSourceFile("examples/loadbook/install.tsc"), &*stock)), "");
}

// Calls whose target never returns are the way the shipped script goes back to its menu: they
// nest nothing, however often they come round.
TEST(Check, CallsThatNeverReturnAreNotNested) {
  // There is no RETURN here: menu calls work, and work calls menu again. Counted as nesting, this
  // round would soon pass the four places of the call stack. SubroutineCallingItself in the table
  // is the opposite case, where the label does reach a RETURN and the error is due.
  const std::vector<Finding> findings = CheckSource(
      ".script\n"
      "menu: CLEARSCREEN\n"
      "    WAITKEY ENTER ESC 0 0\n"
      "    IFKEY ESC out\n"
      "    CALL work\n"
      "out: END\n"
      "work: PRINTAT 1 1 7 0 \"working\"\n"
      "    CALL menu\n");
  EXPECT_EQ(Describe(findings), "");
}

// A message line kept as the standard table has it is the engine's own text, not the author's.
TEST(Check, StandardMessageLinesAreNotReportedUnused) {
  const std::string source =
      ".script\n"
      "    END\n"
      ".messages\n"
      "55: \"Compressed file error\"\n";
  std::optional<Image> stock = AssembleScript(source, nullptr);
  ASSERT_TRUE(stock);
  EXPECT_EQ(Describe(CheckSource(source, &*stock)), "");
  // The same source without a stock image must be reported, which proves that the silence above
  // comes from the comparison with the standard line and not from a check that was skipped.
  EXPECT_NE(Describe(CheckSource(source)), "");
}

// The mistakes of tools/scriptasm/testdata/mistakes, a file each. Each file says what the check
// must find in it on its first lines: "; expect LINE:COLUMN error|warning: TEXT", or "; expect
// clean" for a script the check must pass as it is.
struct Expected {
  // Compared as text with the finding's numbers, so it must be written without leading zeros.
  std::string place;  // LINE:COLUMN
  Severity severity;
  std::string text;
};

// Reads only the unbroken run of ";" lines at the top of the file; the first other line, even a
// blank one, ends it. Expectations written further down are not seen.
std::vector<Expected> ExpectationsOf(const std::string& source, bool* clean) {
  std::vector<Expected> expected;
  *clean = false;
  std::istringstream lines(source);
  for (std::string line; std::getline(lines, line) && line.starts_with(";");) {
    if (line == "; expect clean") *clean = true;
    // Ordinary comments among the expectations are passed over, and whatever follows "; expect
    // clean" is ignored.
    if (!line.starts_with("; expect ") || *clean) continue;
    // Nine is the length of "; expect ". From "; expect 3:11 error: past the last" the place
    // becomes "3:11", the kind "error:" and the text "past the last".
    std::istringstream words(line.substr(9));
    Expected e;
    std::string kind;
    words >> e.place >> kind;
    // The colon belongs to the word. Any other word than "error:" counts as a warning, so a note
    // cannot be expected.
    e.severity = kind == "error:" ? Severity::kError : Severity::kWarning;
    // Skipping the blank first keeps it out of the text that is searched for. An empty text
    // matches any finding of that place and severity.
    std::getline(words >> std::ws, e.text);
    expected.push_back(e);
  }
  return expected;
}

TEST(Check, EveryMistakeFixtureIsFoundWhereItStands) {
  const char* root = std::getenv("TIRAX_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  const std::filesystem::path folder =
      std::filesystem::path(root) / "tools/scriptasm/testdata/mistakes";
  std::optional<Image> stock =
      AssembleScript(ReadSourceFile("install/shipped/shipped_script.tsc"), nullptr);
  ASSERT_TRUE(stock);
  int files = 0;
  // Every entry of the folder is taken as a fixture, so a new mistake needs only a new file there.
  // The order of entries is unspecified, and no file depends on another.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    const std::string source = ReadSourceFile("tools/scriptasm/testdata/mistakes/" + name);
    bool clean = false;
    const std::vector<Expected> expected = ExpectationsOf(source, &clean);
    // A file with a misspelt or missing header would otherwise pass without testing anything.
    EXPECT_TRUE(clean || !expected.empty()) << name << " says nothing it expects";
    const std::vector<Finding> findings = CheckSource(source, &*stock);
    if (clean) {
      EXPECT_EQ(Describe(findings), "") << name;
    }
    // Findings beyond the expected ones are allowed here; only a clean file must have none at all.
    for (const Expected& e : expected) {
      bool found = false;
      for (const Finding& f : findings)
        found = found || (f.severity == e.severity &&
                          std::to_string(f.line) + ":" + std::to_string(f.column) == e.place &&
                          f.text.find(e.text) != std::string::npos);
      EXPECT_TRUE(found) << name << ": expected at " << e.place << ": " << e.text << "\ngot:\n"
                         << Describe(findings);
    }
    ++files;
  }
  // Guards against an empty folder, where the loop would check nothing and the test would pass.
  EXPECT_GT(files, 0);
}

// Every example of the language reference is a whole script that assembles and passes the check
// with nothing to say; together they show every instruction.
TEST(Check, EveryExampleOfTheReferenceIsCleanAndTheyShowEveryInstruction) {
  const std::string page = ReadSourceFile("docs/man/tirax-script.5.scd");
  std::vector<std::string> examples;
  // The fence is matched as a whole line, five characters with both line ends. In
  // "a\n```\nEND\n```\n" the opening is found at 1, begin is 6 and end is 9, so the example is
  // "END\n" with its last line end kept.
  for (size_t at = page.find("\n```\n"); at != std::string::npos;) {
    const size_t begin = at + 5;
    const size_t end = page.find("\n```\n", begin);
    ASSERT_NE(end, std::string::npos) << "an example without its end";
    examples.push_back(page.substr(begin, end + 1 - begin));
    // The search goes on behind the closing fence, or that fence would be taken for the opening of
    // the next example and the prose between them assembled as a script.
    at = page.find("\n```\n", end + 5);
  }
  ASSERT_FALSE(examples.empty());
  std::set<std::string> shown;
  for (const std::string& example : examples) {
    std::string error;
    std::optional<Assembly> assembly = Assemble(example, &error);
    ASSERT_TRUE(assembly) << error << "\n" << example;
    EXPECT_EQ(Describe(CheckScript(*assembly, &StandardMessages())), "") << example;
    std::istringstream words(example);
    // Splits at blanks only, so an instruction counts as shown when its name stands as a word of
    // its own, wherever in the example that is.
    for (std::string word; words >> word;) shown.insert(word);
  }
  // The counter is an int because a uint8_t would wrap to 0 after 255 and the loop would not end.
  // Values for which FindOpcode gives null are skipped, so a newly added instruction fails this
  // test until the reference has an example of it.
  for (int value = 0; value < 256; ++value) {
    const script::OpcodeInfo* info = script::FindOpcode(static_cast<uint8_t>(value));
    if (!info) continue;
    EXPECT_TRUE(shown.count(std::string(info->name))) << info->name << " has no example";
  }
}

}  // namespace
}  // namespace scriptasm
