/*
 * Drives the dialog on a fake machine with scripted keys and checks the cells it leaves on the
 * screen. Two patterns recur. With no closing key, Show throws ProgramExit at the read, which
 * leaves the dialog on the screen to be examined. With a closing key, the choice is checked and
 * the screen is compared with a copy taken beforehand. The Quit tests then check the final screen,
 * the exit status and the message.
 */
#include "install/console/error_dialog.h"

#include <gtest/gtest.h>

#include "install/console/windows.h"
#include "install/shipped/shipped_image.h"
#include "platform/exit.h"
#include "platform/fake/fake_machine.h"
#include "platform/fake/golden.h"

namespace console {
namespace {

using platform::fake::FakeMachine;

// The shipped image carries the message table the dialog shows.
struct Dialog {
  // Rows get letters from 'b' (row 1) to 'z' (row 25) and the foreground colour cycles by column,
  // so a row put back in the wrong place shows up. PutCell counts from 0, the loops from 1.
  explicit Dialog(std::string_view keys = "") : fake(keys), image(shipped::ShippedImage()) {
    // Something to cover, so that putting it back is seen.
    for (int row = 1; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column)
        fake.machine.video.PutCell(row - 1, column - 1, static_cast<uint8_t>('a' + row % 26),
                                   static_cast<uint8_t>(0x10 + column % 8));
    // Yellow on blue, a colour the dialog does not set itself, so finding it afterwards proves
    // that it was restored.
    fake.machine.console.attribute = 0x1E;
    fake.machine.console.GotoXY(9, 4);
  }
  // Runs the dialog; the screen is taken while it waits for the last key.
  int Show(int16_t error, std::string_view name = "") { return errors.Show(error, name); }
  // Declaration order matters: console is built from fake.machine, and errors keeps references to
  // console and requiredBytes. Its lambda also holds this, so a Dialog has to stay where it was
  // constructed.
  FakeMachine fake;
  script::ScriptImage image;
  ConsoleState console{fake.machine};
  WindowStack windows;
  int32_t requiredBytes = 0;
  ErrorDialog errors{console,
                     [this](int index) {
                       std::string line;
                       // An index without a message gives an empty line instead of a failure.
                       return image.MessageAt(index, &line) ? line : std::string();
                     },
                     requiredBytes};
};

// Without the blanks and the interior's fill blocks around it.
std::string Trim(std::string s) {
  auto filler = [](char c) { return c == ' ' || c == '\xDB'; };
  while (!s.empty() && filler(s.back())) s.pop_back();
  while (!s.empty() && filler(s.front())) s.erase(0, 1);
  return s;
}

// The dialog's texts as one screen row shows them between the frame's corners.
std::string Inner(const FakeMachine& fake, int row, int from, int to) {
  // Columns count from 1 and both ends are included: 68 to 74 yields seven characters.
  return fake.RowBytes(row).substr(static_cast<size_t>(from - 1),
                                   static_cast<size_t>(to - from + 1));
}

// The firstLine text is only the beginning of the first explanation line; the comparison stops at
// its length.
struct TextCase {
  int16_t error;
  const char* title;
  const char* firstLine;
  const char* prompt;
};

// Several numbers share their texts (5 and 15, 103 and 152, 154 and 158), while 999 and 155 must
// both fall to the unrecognized entry.
TEST(ErrorDialog, EachErrorShowsItsTitleExplanationPromptAndNumber) {
  const TextCase cases[] = {
      {3, "Path not found", "INSTALL cannot find a path that it expected. This could be due to an",
       "Press ESC to quit"},
      {4, "Too many files open at once",
       "This is a DOS error that probably means that you need to increase", "Press ESC to quit"},
      {5, "Access denied", "INSTALL cannot gain write access to the disk you are trying to",
       "Press ESC to quit"},
      {15, "Access denied", "INSTALL cannot gain write access to the disk you are trying to",
       "Press ESC to quit"},
      {101, "This disk is full!", "The disk you are installing to does not have enough space to",
       "Press ESC to quit"},
      {103, "Drive is not ready", "The disk INSTALL is trying to use is not ready for reading or",
       "Press ENTER to retry operation, ESC to quit"},
      {150, "This disk is write-protected",
       "INSTALL needs to write to this disk and DOS has reported that this",
       "Press ENTER to retry operation, ESC to quit"},
      {152, "Drive is not ready", "The disk INSTALL is trying to use is not ready for reading or",
       "Press ENTER to retry operation, ESC to quit"},
      {154, "Disk Error", "DOS has reported that the disk INSTALL is trying to access has",
       "Press ENTER to retry operation, ESC to quit"},
      {158, "Disk Error", "DOS has reported that the disk INSTALL is trying to access has",
       "Press ENTER to retry operation, ESC to quit"},
      {160, "Printer error", "INSTALL cannot access your printer. Please make sure that you have",
       "Press any key to continue"},
      {223, "Compressed file error",
       "INSTALL has encountered an error with a compressed file that needs", "Press ESC to quit"},
      {224, "Out of memory", "INSTALL needs more memory than is currently available. This can",
       "Press ESC to quit"},
      {225, "Incompatible DOS version",
       "This product requires a version of DOS newer than what is currently", "Press ESC to quit"},
      {999, "Unrecognized Error", "INSTALL has encountered an error that cannot be handled. Please",
       "Press ESC to quit"},
      {155, "Unrecognized Error", "INSTALL has encountered an error that cannot be handled. Please",
       "Press ESC to quit"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.error);
    Dialog d;  // no keys: the dialog waits, and the screen is read where it waits
    // The exception skips CloseWindow, so the dialog is still in video memory. The name is passed
    // every time to show that these titles leave it out.
    EXPECT_THROW(d.Show(c.error, "IGNORED.TXT"), platform::ProgramExit);
    EXPECT_EQ(Trim(Inner(d.fake, 17, 2, 78)), c.title);  // the name only with 2, 220, 222, 226
    // The text starts at column 6, so a beginning of 40 characters is read from columns 6 to 45.
    EXPECT_EQ(Inner(d.fake, 19, 6, 5 + static_cast<int>(strlen(c.firstLine))), c.firstLine);
    EXPECT_EQ(Trim(Inner(d.fake, 23, 2, 78)), c.prompt);
    // Three digits fill columns 74 to 76; Trim removes the filler at 77 and any beside a shorter
    // number.
    EXPECT_EQ(Trim(Inner(d.fake, 22, 74, 77)), std::to_string(c.error));
  }
}

struct KeyCase {
  int16_t error;
  const char* keys;
  int choice;
  bool keysLeft;  // the key after the answer is still waiting
};

// Keys the prompt does not take are placed before the answer, so each must be swallowed without
// closing the dialog. If the script ran out first, Show would throw and the case would fail.
TEST(ErrorDialog, OnlyTheKeysOfItsPromptAnswer) {
  const KeyCase cases[] = {
      {2, "<Enter>x", ChoiceRetry, true},
      {2, "x<F1>y<Esc>", ChoiceQuit, false},
      {3, "<Enter>yn<Esc>", ChoiceQuit, false},  // prompt 8: ENTER is ignored
      {221, "<Enter><Esc>", ChoiceQuit, false},
      {226, "<Enter>Y", ChoiceYes, false},  // ENTER does nothing here
      {226, "y", ChoiceYes, false},
      {226, "N", ChoiceNo, false},
      {226, "<F1>n", ChoiceNo, false},
      {226, "<Esc>", ChoiceQuit, false},
      {222, "<Enter>", ChoiceRetry, false},
      {220, "Y<Esc>", ChoiceQuit, false},  // Y and N belong to 226 alone
      {160, "<Esc>", ChoiceQuit, false},
      {160, "x", ChoiceRetry, false},
      {160, "<Enter>", ChoiceRetry, false},
      // An extended key closes it as one key: its scan code is not left for the next reader.
      {160, "<F8>", ChoiceRetry, false},
      {999, "<Enter><Esc>x", ChoiceQuit, true},
      {-5, "<Esc>", ChoiceQuit, false},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.error) + " " + c.keys);
    Dialog d(c.keys);
    const std::string before = d.fake.Screen();
    EXPECT_EQ(d.Show(c.error, "A.TXT"), c.choice);
    // Shows that reading stops at the answer: in "<Enter>x" the x must remain for the next reader.
    EXPECT_EQ(d.fake.machine.keyboard.KeyPressed(), c.keysLeft);
    // The screen, the cursor and the colour are as the dialog found them.
    EXPECT_EQ(d.fake.Screen(), before);
    EXPECT_EQ(d.fake.machine.console.attribute, 0x1E);
  }
}

TEST(ErrorDialog, ErrorZeroShowsNothing) {
  Dialog d("x");
  const std::string before = d.fake.Screen();
  // The zero is ChoiceNone; a waiting key is supplied so that a stray read would be noticed.
  EXPECT_EQ(d.Show(0, "A.TXT"), 0);
  EXPECT_EQ(d.fake.Screen(), before);
  EXPECT_TRUE(d.fake.machine.keyboard.KeyPressed());  // no key was read
}

TEST(ErrorDialog, NameFollowsTheTitleCentredOrCutWithDots) {
  {
    Dialog d;
    EXPECT_THROW(d.Show(2, "C:\\TIRAX\\TIRAX.EXE"), platform::ProgramExit);
    const std::string title = "Cannot locate file: C:\\TIRAX\\TIRAX.EXE";  // 38 characters
    const std::string pad(18, ' ');  // (75 - 38) / 2, on both sides
    // 18 + 38 + 18 is 74 characters, which is exactly columns 2 to 75.
    EXPECT_EQ(Inner(d.fake, 17, 2, 75), pad + title + pad);
    // Column 2 holds a centring blank, so the title's colour covers its padding too.
    EXPECT_EQ(d.fake.AttrAt(2, 17), 0x4F);  // white on the red frame
  }
  {
    // 19 + 1 + 60 = 80 characters: the first 74 and "...", no centring blanks.
    const std::string name(60, 'N');
    Dialog d;
    EXPECT_THROW(d.Show(2, name), platform::ProgramExit);
    // The title and its space take 20 characters, leaving 54 of the name before the cut at 74.
    // With the dots, the 77 characters fill columns 2 to 78.
    EXPECT_EQ(Inner(d.fake, 17, 2, 78), "Cannot locate file: " + name.substr(0, 54) + "...");
  }
  {
    // A name beyond 70 characters is cut to 70 before it joins the title.
    Dialog d;
    EXPECT_THROW(d.Show(226, std::string(69, 'A') + "BCD"), platform::ProgramExit);
    // The title and its space take 21 characters, and 21 + 70 = 91 is over the limit, so 74 - 21 =
    // 53 letters of the name remain.
    EXPECT_EQ(Inner(d.fake, 17, 2, 78), "File already exists: " + std::string(53, 'A') + "...");
  }
  {
    Dialog d;
    EXPECT_THROW(d.Show(222, "ZIPPED_DOCS"), platform::ProgramExit);
    EXPECT_EQ(Trim(Inner(d.fake, 17, 2, 78)), "Required disk label not found: ZIPPED_DOCS");
    EXPECT_TRUE(platform::fake::MatchesGolden(d.fake.machine.video,
                                              "install/console/testdata/error-222.txt"));
  }
}

TEST(ErrorDialog, DiskSpaceShowsRequiredBytesOnTheTopBorder) {
  Dialog d;
  // Set after the dialog was constructed: it is seen only because ErrorDialog keeps a reference
  // and reads it when shown.
  d.requiredBytes = 1234567;
  EXPECT_THROW(d.Show(221), platform::ProgramExit);
  EXPECT_EQ(Inner(d.fake, 17, 68, 74), "1234567");
  EXPECT_EQ(d.fake.AttrAt(68, 17), 0x4F);  // white on red
  EXPECT_EQ(Inner(d.fake, 22, 74, 76), "221");
  EXPECT_EQ(d.fake.AttrAt(74, 22), 0x70);  // black on light grey
  EXPECT_TRUE(platform::fake::MatchesGolden(d.fake.machine.video,
                                            "install/console/testdata/error-221.txt"));
}

// Each number needs two dialogs: shown stays open for its cells to be read, and d is closed with
// ESC to check that the screen comes back.
TEST(ErrorDialog, LongNumbersStayInsideTheFrame) {
  for (int16_t error : {int16_t{-32768}, int16_t{12345}, int16_t{-999}}) {
    SCOPED_TRACE(error);
    Dialog d("<Esc>");
    const std::string before = d.fake.Screen();
    Dialog shown;
    EXPECT_THROW(shown.Show(error), platform::ProgramExit);
    const std::string number = std::to_string(error);
    // Read from column 70, since the longest number, "-32768", already starts at 72.
    EXPECT_EQ(Trim(Inner(shown.fake, 22, 70, 77)), number);
    EXPECT_EQ(shown.fake.CharAt(78, 22), 0xDE);  // the frame's right bar
    EXPECT_EQ(d.Show(error), ChoiceQuit);
    EXPECT_EQ(d.fake.Screen(), before);  // column 79 was never written
  }
}

TEST(ErrorDialog, OpensAboveScriptWindowsAndLeavesThemShown) {
  Dialog d("<Esc>");
  WindowValues v;
  // Rows 15 to 20 overlap the dialog, whose frame begins at row 17, so closing it has to bring
  // back part of this window.
  v.column = 2, v.row = 15, v.width = 60, v.height = 6, v.fillColour = 1, v.frameColour = 15;
  v.framed = true;
  PushWindow(d.console, d.windows, v);
  const std::string before = d.fake.Screen();
  EXPECT_EQ(d.Show(5), ChoiceQuit);
  EXPECT_EQ(d.fake.Screen(), before);
  // The dialog keeps its own WindowRecord and must not add to or take from the script's window
  // stack.
  EXPECT_EQ(d.windows.windowCount, 1);
}

TEST(ErrorDialogQuit, ClearsInLightGreyShowsTheCursorAndEndsWithTheErrorShown) {
  Dialog d("<Esc>");
  WindowValues v;
  v.column = 5, v.row = 5, v.width = 20, v.height = 5, v.fillColour = 1;
  PushWindow(d.console, d.windows, v);
  HideCursor(d.console);
  // Together with the open window and the hidden cursor, this is state Quit must override.
  // Clearing only rows 3 to 20 would leave letters above and below.
  d.fake.machine.console.SetTextWindow(3, 20);
  // Asserted, because the status and message checked below come from the error this call records.
  ASSERT_EQ(d.Show(2, "TIRAXODD.DOC"), ChoiceQuit);
  try {
    d.errors.Quit();
    ADD_FAILURE() << "Quit returned";
  } catch (const platform::ProgramExit& exit) {
    EXPECT_EQ(exit.status, 2);
    // The message carries the title with its name but without the centring blanks, which are added
    // only for the window.
    EXPECT_EQ(exit.message, "ended at error 2: Cannot locate file: TIRAXODD.DOC");
  }
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(d.fake.Row(row), std::string(80, ' ')) << row;
    for (int column = 1; column <= 80; ++column) ASSERT_EQ(d.fake.AttrAt(column, row), 0x07);
  }
  // Bit 0x20 of the cursor start value hides the cursor when set.
  EXPECT_EQ(d.fake.machine.video.CursorStart() & 0x20, 0);  // shown
}

// The pair 255 and 256 marks the edge; a negative number also gives 255, so no error ends with
// status 0.
TEST(ErrorDialogQuit, TheExitStatusIsTheNumberOfTheErrorWhereAStatusCanHoldIt) {
  const struct {
    int error, status;
  } cases[] = {{0, 0},     {2, 2},     {3, 3},     {152, 152}, {160, 160},
               {226, 226}, {255, 255}, {256, 255}, {999, 255}, {-5, 255}};
  for (const auto& c : cases) EXPECT_EQ(ErrorDialog::ExitStatusFor(c.error), c.status) << c.error;
}

}  // namespace
}  // namespace console
