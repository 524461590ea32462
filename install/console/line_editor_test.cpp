#include "install/console/line_editor.h"

#include <gtest/gtest.h>

#include "platform/exit.h"
#include "platform/fake/fake_machine.h"
#include "platform/fake/golden.h"

namespace console {
namespace {

using platform::fake::FakeMachine;

struct EditCase {
  const char* keys;
  int8_t width;
  const char* defaultText;
  uint8_t result;
  std::string text;
};

TEST(LineEditor, KeysAndTheTextTheyLeave) {
  const std::string tirax = "C:\\TIRAX";
  const EditCase cases[] = {
      {"<Enter>", 20, "C:\\TIRAX", 13, tirax + std::string(12, ' ')},
      {"<Esc>", 20, "C:\\TIRAX", 27, tirax + std::string(12, ' ')},
      {"D<Enter>", 20, "C:\\TIRAX", 13, "D:\\TIRAX" + std::string(12, ' ')},
      // Insert mode pushes the rest right; the last blank of the field falls off.
      {"<Ins>D<Enter>", 20, "C:\\TIRAX", 13, "DC:\\TIRAX" + std::string(11, ' ')},
      {"<Ins>DE<Ins>F<Enter>", 20, "C:\\TIRAX", 13, "DEF:\\TIRAX" + std::string(10, ' ')},
      {"<Bksp><Enter>", 20, "C:\\TIRAX", 13, tirax + std::string(12, ' ')},
      // Backspace on position 4 takes the third character and pulls the rest left.
      {"<Right><Right><Right><Bksp><Enter>", 20, "C:\\TIRAX", 13, "C:TIRAX" + std::string(13, ' ')},
      {"<Del><Enter>", 20, "C:\\TIRAX", 13, ":\\TIRAX" + std::string(13, ' ')},
      {"<Right><Right><Home>Z<Enter>", 20, "C:\\TIRAX", 13, "Z:\\TIRAX" + std::string(12, ' ')},
      {"<Right><Left><Left>Q<Enter>", 20, "C:\\TIRAX", 13, "Q:\\TIRAX" + std::string(12, ' ')},
      // Right stops on the last position; typing there keeps replacing the last character.
      {"<Right><Right><Right><Right><Right><Right>XY<Enter>", 5, "ABC", 13, "ABC Y"},
      {"ABCDEFG<Enter>", 5, "", 13, "ABCDG"},
      // Ignored keys: End, Up, Down, F1, Tab, a character above 127.
      {"<End><Up><Down><F1><Tab>\xC3\xA9<PgDn><Enter>", 20, "C:\\TIRAX", 13,
       tirax + std::string(12, ' ')},
      // A default longer than the field stays whole until a character is inserted.
      {"<Enter>", 5, "ABCDEFGH", 13, "ABCDEFGH"},
      {"X<Del><Enter>", 5, "ABCDEFGH", 13, "XCDEFGH "},
      {"<Ins>x<Enter>", 5, "ABCDEFGH", 13, "xABCD"},
      {"<Right><Right><Ins>X<Enter>", 3, "ABC", 13, "ABX"},
      // The user clears the field.
      {"<Del><Del><Del><Del><Del><Del><Del><Del><Enter>", 20, "C:\\TIRAX", 13,
       std::string(20, ' ')},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.keys);
    FakeMachine fake(c.keys);
    ConsoleState state(fake.machine);
    EditField field{30, 14, c.width, 15, 1, c.defaultText};
    EXPECT_EQ(LineEditor(state, field), c.result);
    EXPECT_EQ(field.text, c.text);
    EXPECT_FALSE(fake.machine.keyboard.KeyPressed());
    // What the field shows is the first width characters of the text, in its colours.
    const int width = c.width;
    EXPECT_EQ(fake.RowBytes(14).substr(29, static_cast<size_t>(width)),
              field.text.substr(0, static_cast<size_t>(width)));
    EXPECT_EQ(fake.AttrAt(30, 14), 0x1F);
    EXPECT_EQ(fake.AttrAt(29 + width, 14), 0x1F);
    EXPECT_EQ(fake.AttrAt(30 + width, 14), 0x07);           // nothing beyond the field
    EXPECT_NE(fake.machine.video.CursorStart() & 0x20, 0);  // hidden again
  }
}

TEST(LineEditor, WaitingMidEditShowsTheCursorOnItsPosition) {
  FakeMachine fake("<Ins>D<Right>");
  ConsoleState state(fake.machine);
  HideCursor(state);
  EditField field{30, 14, 20, 15, 1, "C:\\TIRAX"};
  EXPECT_THROW(LineEditor(state, field), platform::ProgramExit);  // waits for the next key
  EXPECT_EQ(fake.machine.console.WhereX(), 32);  // position 3, after D and the Right
  EXPECT_EQ(fake.machine.console.WhereY(), 14);
  EXPECT_EQ(fake.machine.video.CursorStart() & 0x20, 0);  // shown while editing
  EXPECT_TRUE(platform::fake::MatchesGolden(fake.machine.video,
                                            "install/console/testdata/line-editor.txt"));
}

TEST(LineEditor, FieldInTheLastCellNeverScrolls) {
  FakeMachine fake("ABCDEFGHIJ<Ins>Z<Del><Enter>");
  ConsoleState state(fake.machine);
  fake.machine.video.PutCell(0, 0, 'M', 0x07);
  EditField field{71, 25, 10, 0, 7, "12345"};
  EXPECT_EQ(LineEditor(state, field), 13);
  EXPECT_EQ(field.text, "ABCDEFGHI ");
  EXPECT_EQ(fake.Row(25).substr(70), "ABCDEFGHI ");
  EXPECT_EQ(fake.CharAt(1, 1), 'M');  // row 1 has not moved up
}

TEST(LineEditor, WidthOutsideItsRangeIsKeptInsideIt) {
  // Widths the callers never give: 0, and 200 (read back as a signed byte) are held to 1..80.
  for (int8_t width : {int8_t{0}, int8_t{-56}, int8_t{-1}}) {
    SCOPED_TRACE(static_cast<int>(width));
    FakeMachine fake("abc<Right><Bksp><Del><Ins>d<Enter>");
    ConsoleState state(fake.machine);
    EditField field{1, 1, width, 7, 0, "xyz"};
    EXPECT_EQ(LineEditor(state, field), 13);
    EXPECT_EQ(field.text, "d");
  }
  FakeMachine fake("<Enter>");
  ConsoleState state(fake.machine);
  EditField field{-5, 30, 100, 7, 0, std::string(90, 'q')};  // off the screen, text cut to 80
  EXPECT_EQ(LineEditor(state, field), 13);
  EXPECT_EQ(field.text, std::string(80, 'q'));
}

}  // namespace
}  // namespace console
