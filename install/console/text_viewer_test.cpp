#include "install/console/text_viewer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <fstream>
#include <vector>

#include "install/console/viewer_prompts.h"
#include "platform/exit.h"
#include "platform/fake/fake_machine.h"
#include "platform/fake/golden.h"

namespace console {
namespace {

using platform::DosDevice;
using platform::fake::FakeMachine;

// "LINE 1" .. "LINE n", CR LF after each.
std::string NumberedLines(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += "LINE " + std::to_string(i) + "\r\n";
  return text;
}

struct Viewer {
  explicit Viewer(std::string_view keys = "")
      : fake(keys),
        state(fake.machine),
        context{state,
                {},
                field,
                ViewerPrompt,
                [this](int16_t error, std::string_view name) {
                  errors.push_back(std::to_string(error) + " " + std::string(name));
                  if (onError) onError();
                  if (answers.empty()) return false;
                  const bool retry = answers.front();
                  answers.pop_front();
                  return retry;
                },
                [this](uint8_t key) { editorKeys.push_back(key); }} {
    drive = fake.MapTempDrive('C');
  }
  void File(const std::string& name, const std::string& content) {
    std::ofstream(drive + "/" + name, std::ios::binary) << content;
  }
  // Runs the viewer; true when it returned by itself, false when it was still waiting for a key
  // once the keys ran out (the screen is then the one it waits on).
  bool View(std::string_view name = "C:\\VIEW.TXT") {
    try {
      TextViewer(context, name);
      return true;
    } catch (const platform::ProgramExit& e) {
      EXPECT_EQ(e.status, 3);
      return false;
    }
  }
  std::string Counter() const { return fake.Row(25).substr(72, 7); }

  FakeMachine fake;
  ConsoleState state;
  EditField field;
  ViewerContext context;
  std::string drive;
  std::vector<std::string> errors;
  std::deque<bool> answers;
  std::function<void()> onError;
  std::vector<uint8_t> editorKeys;
};

// The page prompt as a row shows it: four columns left of centre.
std::string PromptRow(int index) {
  const std::string prompt = kViewerPrompts[index];
  const int c = (79 - static_cast<int>(prompt.size())) / 2;
  return std::string(static_cast<size_t>(c - 4), ' ') + prompt;
}

struct PageCase {
  int lines;
  const char* keys;
  int prompt;
  const char* counter;  // columns 73..79
  const char* firstRow;
};

TEST(TextViewer, PagesPromptsAndCounters) {
  const PageCase cases[] = {
      {24, "", 0, "  1/1  ", "LINE 1"},
      {0, "", 0, "  1/1  ", ""},  // an empty file has one blank page
      {25, "", 1, "  1/2  ", "LINE 1"},
      {25, "<PgDn>", 2, "  2/2  ", "LINE 25"},
      {72, "<PgDn>", 3, "  2/3  ", "LINE 25"},
      {72, "<PgDn><PgDn>", 2, "  3/3  ", "LINE 49"},
      {72, "<PgDn><PgDn><PgDn><PgDn>", 2, "  3/3  ", "LINE 49"},  // nothing past the last page
      {72, "<PgUp><PgUp>", 1, "  1/3  ", "LINE 1"},               // nor before the first
      {72, "<Down><PgDn><Up>", 3, "  2/3  ", "LINE 25"},
      {72, "Q", 3, "  2/3  ", "LINE 25"},  // the characters with the keys' codes act as the keys
      {72, "32", 2, "  3/3  ", "LINE 49"},
      {72, "<PgDn><PgDn>H", 3, "  2/3  ", "LINE 25"},
      {72, "<PgDn><PgDn>98", 1, "  1/3  ", "LINE 1"},
      {72, "<F1><Home>xZ<End>", 1, "  1/3  ", "LINE 1"},  // other keys do nothing
      {288, "<PgDn><PgDn><PgDn><PgDn><PgDn><PgDn><PgDn><PgDn>", 3, "  9/12 ", "LINE 193"},
      {288, "<PgDn><PgDn><PgDn><PgDn><PgDn><PgDn><PgDn><PgDn><PgDn>", 3, "  10/12", "LINE 217"},
      // From 100 pages on the counter is wider than its columns and ends on column 79.
      {2401, "", 1, " 1/101 ", "LINE 1"},
      {2401 + 24 * 99, "", 1, " 1/200 ", "LINE 1"},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines, " + c.keys);
    Viewer v(c.keys);
    v.File("VIEW.TXT", NumberedLines(c.lines));
    EXPECT_FALSE(v.View());
    EXPECT_EQ(v.fake.Row(25).substr(0, PromptRow(c.prompt).size()), PromptRow(c.prompt));
    EXPECT_EQ(v.Counter(), c.counter);
    EXPECT_EQ(v.fake.Row(1), c.firstRow + std::string(80 - strlen(c.firstRow), ' '));
    EXPECT_FALSE(v.fake.machine.keyboard.KeyPressed());
  }
}

// The prompt row is written as console output would write it: the cursor stands after the last
// character written (after the counter on a page), where a script that goes on finds it.
TEST(TextViewer, TheCursorStandsAfterThePromptRowsLastCharacter) {
  const struct {
    int lines;
    const char* keys;
    int column;
  } cases[] = {
      {24, "", 79},  // "1/1 " in columns 75 to 78
      {288, "<PgDn><PgDn><PgDn><PgDn><PgDn><PgDn><PgDn><PgDn><PgDn>", 80},  // "10/12"
      {2401, "", 80},                 // " 1/101 " ends on column 79 as well
      {72, "<F8>", 79},               // the printer prompt, 78 characters
      {72, "<F4>LINE<Enter>", 65},    // the search results prompt and its blank
      {72, "<F4>absent<Enter>", 79},  // no hit: the page again
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Viewer v(c.keys);
    v.File("VIEW.TXT", NumberedLines(c.lines));
    EXPECT_FALSE(v.View());
    EXPECT_EQ(v.fake.machine.console.WhereX(), c.column);
    EXPECT_EQ(v.fake.machine.console.WhereY(), 25);
  }
}

TEST(TextViewer, LastPageShowsItsLinesThenBlankRowsInTheTextColours) {
  Viewer v("<PgDn>");
  v.context.colours = {14, 1, 0, 3};
  v.File("VIEW.TXT", NumberedLines(25));
  EXPECT_FALSE(v.View());
  EXPECT_EQ(v.fake.Row(1).substr(0, 8), "LINE 25 ");
  for (int row = 2; row <= 24; ++row) {
    EXPECT_EQ(v.fake.Row(row), std::string(80, ' ')) << row;
    EXPECT_EQ(v.fake.AttrAt(80, row), 0x1E) << row;
  }
  EXPECT_EQ(v.fake.AttrAt(1, 25), 0x30);
  EXPECT_EQ(v.fake.AttrAt(80, 25), 0x30);  // the last cell too, and nothing scrolled
  EXPECT_TRUE(platform::fake::MatchesGolden(v.fake.machine.video,
                                            "install/console/testdata/viewer-last-page.txt"));
}

TEST(TextViewer, EscLeavesTheLastPageShownAndReadsTheFileReadOnly) {
  Viewer v("<PgDn><Esc>x");
  v.File("VIEW.TXT", NumberedLines(30));
  chmod((v.drive + "/VIEW.TXT").c_str(), 0444);
  EXPECT_TRUE(v.View());
  EXPECT_EQ(v.fake.Row(1).substr(0, 8), "LINE 25 ");
  EXPECT_TRUE(v.fake.machine.keyboard.KeyPressed());  // x is left for the script
  EXPECT_TRUE(v.errors.empty());
}

TEST(TextViewer, LineEndsCutsAndTheEndOfFileMark) {
  Viewer v;
  const std::string hundred = std::string(60, 'a') + std::string(40, 'b');
  // LF alone, CR LF, a lone CR and Ctrl-Z, after which nothing counts.
  v.File("VIEW.TXT", "one\ntwo\r\nthree\rfour\t\x01\r\n" + hundred + "\r\n\x1A" + "five\r\n");
  EXPECT_FALSE(v.View());
  EXPECT_EQ(v.fake.Row(1).substr(0, 4), "one ");
  EXPECT_EQ(v.fake.Row(2).substr(0, 4), "two ");
  EXPECT_EQ(v.fake.Row(3).substr(0, 6), "three ");
  EXPECT_EQ(v.fake.RowBytes(4).substr(0, 7), "four\t\x01 ");  // control characters as glyphs
  EXPECT_EQ(v.fake.RowBytes(5), hundred.substr(0, 80));
  EXPECT_EQ(v.fake.Row(6), std::string(80, ' '));
  EXPECT_EQ(v.Counter(), "  1/1  ");
}

// Pages are read from where they start, not past every line before them: paging on and back
// shows what reading from the file's start shows, across line ends of every kind, lines cut at
// 255 characters, the reader's 4,096-byte blocks and an end-of-file mark.
TEST(TextViewer, PagesOnAndBackShowTheLinesAsReadFromTheStart) {
  std::string text;
  std::vector<std::string> lines;
  const char* ends[] = {"\r\n", "\n", "\r"};
  for (int i = 1; i <= 110; ++i) {
    std::string line = "line " + std::to_string(i) + " " + std::string((i * 37) % 300, 'x');
    text += line + ends[i % 3];
    lines.push_back(line.substr(0, 80));
  }
  text += "\x1A" "after the end\r\n";
  ASSERT_GT(text.size(), 3 * 4096u);
  struct Case {
    const char* keys;
    int page;
  };
  for (const Case& c : {Case{"<PgDn><PgDn><PgDn>", 4}, Case{"<PgDn><PgDn><PgDn><PgDn><PgDn>", 5},
                        Case{"<PgDn><PgDn><PgDn><PgDn><PgUp><PgUp>", 3},
                        Case{"<PgDn><PgUp><PgDn>", 2}, Case{"<PgDn><PgDn><PgUp><PgUp>", 1}}) {
    Viewer v(c.keys);
    v.File("VIEW.TXT", text);
    EXPECT_FALSE(v.View());
    EXPECT_EQ(v.Counter(), "  " + std::to_string(c.page) + "/5  ") << c.keys;
    for (int row = 1; row <= 24; ++row) {
      const size_t index = static_cast<size_t>((c.page - 1) * 24 + row - 1);
      std::string expected = index < lines.size() ? lines[index] : "";
      expected.resize(80, ' ');
      EXPECT_EQ(v.fake.Row(row), expected) << c.keys << ", row " << row;
    }
  }
}

TEST(TextViewer, MissingFileIsErrorTwoWithItsNameAndRetriedOnRequest) {
  {
    Viewer v;
    EXPECT_TRUE(v.View("C:\\DOCS\\MISSING.TXT"));
    EXPECT_EQ(v.errors, std::vector<std::string>{"2 MISSING.TXT"});
  }
  {
    // Retry: the second attempt finds the file the user has put in place meanwhile.
    Viewer v("<Esc>");
    v.answers = {true, true};
    v.onError = [&v] {
      if (v.errors.size() == 2) v.File("LATE.TXT", "here now\r\n");
    };
    EXPECT_TRUE(v.View("C:LATE.TXT"));
    EXPECT_EQ(v.errors, (std::vector<std::string>{"2 LATE.TXT", "2 LATE.TXT"}));
    EXPECT_EQ(v.fake.Row(1).substr(0, 9), "here now ");
  }
}

TEST(TextViewer, PrintSendsWholeLinesAndAFormFeedToTheChosenPort) {
  struct PortCase {
    const char* key;
    DosDevice device;
  };
  const PortCase cases[] = {{"a", DosDevice::kLpt1},
                            {"B", DosDevice::kLpt2},
                            {"c", DosDevice::kLpt3},
                            {"D", DosDevice::kCom1},
                            {"e", DosDevice::kCom2}};
  const std::string longLine = std::string(100, 'x');
  const std::string content = "first\r\n" + longLine + "\r\n" + std::string(300, 'y') + "\r\nlast";
  for (const PortCase& c : cases) {
    SCOPED_TRACE(c.key);
    Viewer v(std::string("<PgDn><F8>") + c.key);
    v.File("VIEW.TXT", NumberedLines(24) + content);
    EXPECT_FALSE(v.View());
    EXPECT_EQ(v.fake.DeviceOutput(c.device), NumberedLines(24) + "first\r\n" + longLine + "\r\n" +
                                                 std::string(255, 'y') + "\r\nlast\r\n\f\r\n");
    EXPECT_EQ(v.Counter(), "  2/2  ");  // the page shown again
    EXPECT_TRUE(v.errors.empty());
  }
}

TEST(TextViewer, PrinterPromptThenNothingForOtherKeys) {
  {
    Viewer v("B");  // B has F8's code
    v.File("VIEW.TXT", NumberedLines(3));
    EXPECT_FALSE(v.View());
    EXPECT_EQ(v.fake.Row(25).substr(0, strlen(kViewerPrompts[4]) + 1),
              kViewerPrompts[4] + std::string(" "));
    EXPECT_TRUE(platform::fake::MatchesGolden(v.fake.machine.video,
                                              "install/console/testdata/viewer-printer.txt"));
  }
  for (const char* keys : {"<F8>x", "<F8><Esc>", "<F8>F", "<F8><F8>"}) {
    SCOPED_TRACE(keys);
    Viewer v(keys);
    v.File("VIEW.TXT", NumberedLines(3));
    EXPECT_FALSE(v.View());
    EXPECT_EQ(v.fake.Row(25).substr(0, PromptRow(0).size()), PromptRow(0));
    for (DosDevice d : {DosDevice::kLpt1, DosDevice::kLpt2, DosDevice::kCom1})
      EXPECT_EQ(v.fake.DeviceOutput(d), "");
  }
}

TEST(TextViewer, PrinterFailures) {
  {
    // A port that cannot be opened: error 160, then the page again.
    Viewer v("<F8>b");
    v.fake.machine.dos.devices().SetTarget(DosDevice::kLpt2, "");
    v.File("VIEW.TXT", NumberedLines(3));
    EXPECT_FALSE(v.View());
    EXPECT_EQ(v.errors, std::vector<std::string>{"160 "});
    EXPECT_EQ(v.fake.Row(25).substr(0, PromptRow(0).size()), PromptRow(0));
  }
  {
    // Every write fails; ESC at the first report abandons the job.
    Viewer v("<F8>a");
    v.fake.machine.dos.devices().SetTarget(DosDevice::kLpt1, "/dev/full");
    v.File("VIEW.TXT", NumberedLines(5));
    EXPECT_FALSE(v.View());
    EXPECT_EQ(v.errors, std::vector<std::string>{"160 "});
  }
  {
    // Any other key goes on with the next line: one report for each line, none more for the
    // form feed.
    Viewer v("<F8>a");
    v.fake.machine.dos.devices().SetTarget(DosDevice::kLpt1, "/dev/full");
    v.answers = {true, true, true, true, true};
    v.File("VIEW.TXT", NumberedLines(5));
    EXPECT_FALSE(v.View());
    EXPECT_EQ(v.errors.size(), 5u);
  }
  {
    // A command that takes the output and fails is told when the port closes.
    Viewer v("<F8>a");
    v.fake.machine.dos.devices().SetTarget(DosDevice::kLpt1, "|cat >/dev/null; exit 1");
    v.File("VIEW.TXT", NumberedLines(5));
    EXPECT_FALSE(v.View());
    EXPECT_EQ(v.errors, std::vector<std::string>{"160 "});
  }
}

std::string PressFile() {
  std::string text;
  for (int i = 1; i <= 30; ++i) {
    if (i % 10 == 3)
      text += "  Press Press twice\r\n";
    else if (i == 26)
      text += std::string(76, '.') + "Press\r\n";  // the hit runs to column 81
    else if (i == 28)
      text += "Press here\r\n";
    else
      text += "line " + std::to_string(i) + "\r\n";
  }
  return text;
}

TEST(TextViewer, SearchMarksTheFirstHitOfEachLineScreenByScreen) {
  Viewer v("<F4>Press<Enter>");
  v.File("VIEW.TXT", PressFile());
  EXPECT_FALSE(v.View());  // waits at the pause after the first screen
  EXPECT_EQ(v.fake.Row(25).substr(0, 64), kViewerPrompts[6] + std::string(" "));
  EXPECT_EQ(v.fake.AttrAt(3, 3), 0x70);  // "Press" in the prompt colours
  EXPECT_EQ(v.fake.AttrAt(7, 3), 0x70);
  EXPECT_EQ(v.fake.AttrAt(8, 3), 0x07);
  EXPECT_EQ(v.fake.AttrAt(9, 3), 0x07);  // the second "Press" is not marked
  EXPECT_EQ(v.fake.AttrAt(3, 13), 0x70);
  EXPECT_EQ(v.fake.AttrAt(3, 4), 0x07);
  EXPECT_EQ(v.editorKeys, std::vector<uint8_t>{13});
  EXPECT_TRUE(platform::fake::MatchesGolden(v.fake.machine.video,
                                            "install/console/testdata/viewer-search.txt"));
}

TEST(TextViewer, SearchGoesOnAfterAKeyAndStopsAtEsc) {
  {
    // A key shows the second screen (lines 25..30, then blank rows); the line cut at 80 does
    // not match.
    Viewer v("<F4>Press<Enter>x");
    v.File("VIEW.TXT", PressFile());
    EXPECT_FALSE(v.View());
    EXPECT_EQ(v.fake.Row(1).substr(0, 8), "line 25 ");
    EXPECT_EQ(v.fake.AttrAt(1, 4), 0x70);  // line 28
    EXPECT_EQ(v.fake.AttrAt(80, 2), 0x07);
    EXPECT_EQ(v.fake.Row(7), std::string(80, ' '));
    EXPECT_EQ(v.fake.Row(25).substr(0, 64), kViewerPrompts[6] + std::string(" "));
  }
  {
    // ESC at the pause: back to the page shown before F4, which the search did not move.
    Viewer v("<PgDn><F4>Press<Enter><Esc>");
    v.File("VIEW.TXT", PressFile());
    EXPECT_FALSE(v.View());
    EXPECT_EQ(v.fake.Row(1).substr(0, 8), "line 25 ");
    EXPECT_EQ(v.Counter(), "  2/2  ");
    EXPECT_EQ(v.fake.AttrAt(1, 1), 0x07);
  }
  {
    // Without hits the screens run past and the page comes back at once; so with no text.
    for (const char* keys : {"<F4>absent<Enter>", "<F4><Enter>", "<F4>press<Enter>"}) {
      SCOPED_TRACE(keys);
      Viewer v(keys);
      v.File("VIEW.TXT", PressFile());
      EXPECT_FALSE(v.View());
      EXPECT_EQ(v.Counter(), "  1/2  ");
      EXPECT_EQ(v.fake.Row(1).substr(0, 7), "line 1 ");
    }
  }
}

TEST(TextViewer, SearchFieldAndEscInIt) {
  {
    Viewer v(">ab");  // > has F4's code
    v.File("VIEW.TXT", NumberedLines(3));
    EXPECT_FALSE(v.View());
    EXPECT_EQ(v.fake.Row(25).substr(0, 27), " Enter text to search for: ");
    EXPECT_EQ(v.field.column, 28);
    EXPECT_EQ(v.field.row, 25);
    EXPECT_EQ(v.field.width, 30);
    EXPECT_EQ(v.fake.AttrAt(28, 25), 0x70);
    EXPECT_EQ(v.fake.AttrAt(57, 25), 0x70);
    EXPECT_EQ(v.fake.machine.console.WhereX(), 30);
  }
  {
    Viewer v("<F4>LINE<Esc>");
    v.File("VIEW.TXT", NumberedLines(3));
    EXPECT_FALSE(v.View());
    EXPECT_EQ(v.editorKeys, std::vector<uint8_t>{27});
    EXPECT_EQ(v.fake.Row(25).substr(0, PromptRow(0).size()), PromptRow(0));
    EXPECT_EQ(v.fake.AttrAt(1, 1), 0x07);  // nothing marked
  }
}

TEST(ViewerLine, PromptRowsNeverTouchTheLastCell) {
  Viewer v;
  v.fake.machine.video.PutCell(24, 79, '#', 0x4E);
  for (ViewerRowKind kind : {ViewerRowKind::kPagePrompt, ViewerRowKind::kPrinterPrompt,
                             ViewerRowKind::kSearchPrompt, ViewerRowKind::kResultsPrompt}) {
    ViewerLine(v.context, 25, 120, 127, "", kind);
    EXPECT_EQ(v.fake.CharAt(80, 25), '#');
    EXPECT_EQ(v.fake.AttrAt(80, 25), 0x4E);
  }
  ViewerLine(v.context, 25, 120, 127, "", ViewerRowKind::kPagePrompt);
  EXPECT_EQ(v.fake.Row(25).substr(72, 7), "120/127");
}

}  // namespace
}  // namespace console
