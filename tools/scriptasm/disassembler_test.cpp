/*
 * Drives script source through assembling, disassembling and assembling again, and requires the
 * second image to equal the first byte for byte. The tests build an image from source or start
 * from an empty script and overwrite its bytes, then hand it to one shared round-trip check. Some
 * also compare the listing's wording, because a listing could restore the bytes and still name
 * targets or explain bad slots wrongly. The C++ rendering of an image is checked as text and is
 * not compiled here.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tools/scriptasm/scriptasm.h"

namespace scriptasm {
namespace {

using script::ScriptImage;

// A failed assembly is recorded with EXPECT, since ASSERT cannot be used in a function that
// returns a value. The caller then carries on with an all-zero image, so later failures in the
// same test may only follow from this one.
Image MustAssemble(std::string_view source) {
  std::string error;
  std::optional<Image> image = AssembleScript(source, &error);
  EXPECT_TRUE(image.has_value()) << error << "\n" << source;
  return image.value_or(Image{});
}

// Disassembling and assembling again must give the same bytes, whatever the image holds.
void ExpectRoundTrip(const Image& image) {
  // The ASSERT macros leave only this helper, not the test that called it; a caller that loops has
  // to ask HasFatalFailure itself.
  std::string listing = DisassembleScript(image);
  std::string error;
  std::optional<Image> again = AssembleScript(listing, &error);
  // This has to stop the helper on failure, because the loop below dereferences the optional.
  ASSERT_TRUE(again.has_value()) << error << "\n" << listing;
  for (int k = 0; k < kImageSize; ++k)
    ASSERT_EQ((*again)[k], image[k]) << "byte " << k << " differs; listing:\n" << listing;
}

// The label top comes back as at_0, since an image holds positions but no label names. The
// summary's operand range adds up as 4 bytes for PRINTAT, 8 for WINDOW, 4 for WAITKEY, 3 for IFKEY
// and 4 for the second PRINTAT: 23 bytes, 0 to 22.
TEST(DisassemblerTest, PrintsAReadableListing) {
  Image image = MustAssemble(R"(
top:  CLEARSCREEN
      PRINTAT col=6 row=1 fg=7 bg=1 "╒" + 69*"═" + "╗"
      WINDOW 7 5 65 16 7 7 yes no "" ""
      WAITKEY ENTER ESC 0 0
      IFKEY ESC top
      COPYBLOCK
      DESTDIR "$INPUTRESULT"
      COPYEND
      PRINTAT 1 4 15 1 6*" " + 255 + "dir ""x""" + 7*" "
      END
.messages
      "Press ESC to quit"
)");
  std::string listing = DisassembleScript(image);
  EXPECT_EQ(listing,
            R"(; Script image: 10 instructions, END at 36, operand bytes 0 to 22, 5 texts.

.script
at_0:
  0: CLEARSCREEN
  4: PRINTAT col=6 row=1 fg=7 bg=1 text="╒" + 69*"═" + "╗"
  8: WINDOW col=7 row=5 width=65 height=16 fill=7 frame=7 framed=yes shadow=no title="" footer=""
 12: WAITKEY ENTER ESC 0 0
 16: IFKEY key=ESC target=at_0
 20: COPYBLOCK
 24:   DESTDIR dir="$INPUTRESULT"
 28:   COPYEND
 32: PRINTAT col=1 row=4 fg=15 bg=1 text=6*" " + 255 + "dir ""x""" + 7*" "
 36: END

.messages
; Lines not given here are those of the standard message table.
 0: "Press ESC to quit"
)");
  ExpectRoundTrip(image);
}

// The source includes forms the listing cannot write plainly: a NEEDSPACE digit of 200 keeps the
// bracketed list, a target with low byte 250 makes no position, and IFKEY's 936 lies past the last
// slot and gets no label. Two PRINTATs share operand bytes at 900. The closing .raw differs from
// fill in one byte, which is enough to make it the last slot.
TEST(DisassemblerTest, RoundTripsEveryOpcodeAndPlacement) {
  ExpectRoundTrip(MustAssemble(R"(
      BACKDROP 80*" " 1 1
      RUN "SETUP.EXE /Q"
      PAUSE 3
      TOPLINE 15 7 "top"
      BOTTOMLINE 0 7 "bottom"
      OPENLOG "INSTALL.LOG"
      NEEDSPACE 1500000
      NEEDSPACE (1 2 3 4 5 6 7 200)
      CHECKSPACE "C:"
      EDITFILE
      EDITTARGET "C:\AUTOEXEC.BAT"
      EDITTOP "SET X=1"
      EDITDISABLE "PATH*"
      EDITBACKUP "AUTOEXEC.OLD"
      EDITBOTTOM "SET Y=2"
      EDITPREFIX "REM "
      EDITPATH "C:\TIRAX"
      EDITEND
      RETURN
      REPAINT
      CHDIR "$INPUTRESULT"
      NEEDDOS 3 30
      COLDBOOT
      WARMBOOT
      VIEWFILE "README.TXT"
      BEEP 2
      FINDBOOT
      WRITEFILE "A.BAT" "one" "two"
      WRITEFILE "EMPTY.BAT"
      CLOSEWINDOW
      INPUT 30 14 20 15 1 "C:\TIRAX"
      COPYBLOCK
      DISKLABEL "ZIPPED_DOCS"
      STATUSAT 34 12 15 1
      COPYFILES "*.EXE"
      EXTRACT "DOCS.ARC"
      COPYEND
      MENU 17 9 7 1 15 1 1 7 2 1 30
      MENUITEM "  COPY " "copy" 0
      MENUITEM "none" "" none
      MENUITEM "odd" "" (251 3)
      MENUITEM "odd low" "" (2 250)
      MENUEND
      SETVAR1 "a"
      SETVAR2 "$USERVAR1\BIN"
      SETVAR3 "c"
      SHELL "copy a prn > nul"
      VIEWTEXTCOLORS 7 0
      VIEWPROMPTCOLORS 0 7
      WAITKEY 'Y' 'N' 250 0
      IFKEY 0 936
      CALL 62999
      CLEARSCREEN @op=900 @text=120
      PRINTAT 1 2 3 4 "after"
      PRINTAT @op=900 @text=120 1 2 3 4 "after"
      PRINTAT @op=900 @text=130 1 2 3 4 "shares the operands"
      .raw 0x4B 1 2 3
      END
      .raw 0xFF 0xFF 0xFF 0xFE
.texts
 190: "unused" + 254 + "x"
 191: length=0 "hidden"
.operands
 950: 1 2 3
)"));
}

Image FillImage() {
  return MustAssemble("");
}

TEST(DisassemblerTest, RoundTripsMalformedImages) {
  // An instruction whose operands run past the area, texts past the table, odd length bytes.
  Image image = FillImage();
  // The offset is a copy that advances with each byte, so one call writes consecutive bytes and
  // the caller's value stays put.
  auto set = [&](int offset, std::initializer_list<int> bytes) {
    for (int b : bytes) image[offset++] = static_cast<uint8_t>(b);
  };
  set(0, {0x3D, 3, 208, 0});  // PRINTAT with operands at 958
  set(4, {0x5A, 0, 0, 199});  // WINDOW with its second text past 199
  set(8, {0x58, 0, 0, 0});    // WRITEFILE counting 5 lines
  set(ScriptImage::kOperandOffset, {5});
  set(12, {0x3D, 0, 1, 10});  // PRINTAT whose text has length byte 3
  set(ScriptImage::kTextOffset + 10 * ScriptImage::kTextEntry, {3, 'a', 'b'});
  set(16, {0x3D, 0, 1, 11});  // its neighbour text: 80 bytes without padding
  // Values 1 to 80 take in control codes, written as numbers, and 0x22, written as a doubled
  // quote. The entry's length byte is left as it was, so the instruction at 16 stays readable.
  for (int k = 1; k <= 80; ++k)
    image[ScriptImage::kTextOffset + 11 * ScriptImage::kTextEntry + k] = k;
  set(20, {0x4D, 0, 250, 0});  // CALL with a low byte of 250
  set(24, {0x00, 0, 0, 0});
  set(ScriptImage::kMessageOffset, {70, 'a', 0xFE, 'b'});
  set(ScriptImage::kMessageOffset + ScriptImage::kMessageEntry, {9, 'x'});
  set(ScriptImage::kMessageOffset + 2 * ScriptImage::kMessageEntry + 1, {0xFF, 0x00, 0x0A, 0x22});
  ExpectRoundTrip(image);
  std::string listing = DisassembleScript(image);
  // Four operand bytes from 958 would end at 961, past the last one at 959.
  EXPECT_NE(listing.find("  0: .raw 0x3D 3 208 0  ; PRINTAT: operands past 959"), std::string::npos)
      << listing;
  // Two texts from 199 would need entry 200, one more than the table has.
  EXPECT_NE(listing.find("  4: .raw 0x5A 0 0 199  ; WINDOW: texts past 199"), std::string::npos);
  EXPECT_NE(listing.find(" 24: .raw 0x00 0 0 0  ; unassigned opcode"), std::string::npos);

  // With every byte zero the slots are unassigned opcodes and the text entries have a length byte
  // of 0; with every byte 0xFF the instruction area is all fill, so the script section is empty.
  Image zeros{};
  ExpectRoundTrip(zeros);
  Image ones;
  ones.fill(0xFF);
  ExpectRoundTrip(ones);
}

TEST(DisassemblerTest, RoundTripsRandomImages) {
  // The fixed seed makes each run produce the same images, so a failing round can be repeated.
  std::mt19937 random(2026);
  for (int round = 0; round < 200; ++round) {
    Image image = FillImage();
    // Sparse damage keeps most of the structure, dense damage none of it.
    int changes = round % 2 ? 40 : kImageSize;
    for (int k = 0; k < changes; ++k) {
      int at = round % 2 ? static_cast<int>(random() % kImageSize) : k;
      // One round in four draws from 0x37 to 0x76, a range that holds opcodes such as 0x3D and
      // 0x5A, so more damaged slots still read as instructions.
      image[at] = static_cast<uint8_t>(round % 4 == 1 ? 0x37 + random() % 0x40 : random());
    }
    ExpectRoundTrip(image);
    if (HasFatalFailure()) return;
  }
}

TEST(DisassemblerTest, ImageAsCppHoldsEveryByte) {
  Image image = MustAssemble("END");
  std::string cpp = ImageAsCpp(image, "shipped::ShippedImage", "install/shipped/shipped_image.h",
                               "shipped_script.tsc");
  EXPECT_NE(cpp.find("#include \"install/shipped/shipped_image.h\""), std::string::npos);
  EXPECT_NE(cpp.find("namespace shipped {"), std::string::npos);
  EXPECT_NE(cpp.find("std::span<const uint8_t, 23709> ShippedImage()"), std::string::npos);
  EXPECT_NE(cpp.find("constexpr uint8_t kImage[23709] = {\n    0xC7, 0x00, 0x00, 0x00, 0xFF,"),
            std::string::npos);
  // Each byte is printed with one 0x, so the count shows a lost or repeated byte. It also covers
  // the short last row: 23709 is 1481 rows of 16 and 13 bytes more.
  size_t count = 0;
  for (size_t at = cpp.find("0x"); at != std::string::npos; at = cpp.find("0x", at + 1)) ++count;
  EXPECT_EQ(count, static_cast<size_t>(kImageSize));
}

// Labels come from menu items' texts and from positions; whichever way two would meet, each
// stays one of its own and the listing assembles back.
TEST(DisassemblerTest, LabelsNamedAfterItemsNeverMeetOthers) {
  const Image image = MustAssemble(R"(
      MENU 10 10 7 1 15 1 1 7 2 1 30
      MENUITEM "AT 8" "" 24
      MENUITEM "sub" "" 16
      MENUITEM " None " "" 16
      MENUITEM "AT 28" "" 4
      MENUEND
      IFKEY ESC 8
      IFKEY ESC 28
      CALL 24
      END
)");
  const std::string listing = DisassembleScript(image);
  ExpectRoundTrip(image);
  // Names are given in order of position. Position 8 gets at_8 first, so the item "AT 8", whose
  // target is 24, has to become at_8_24.
  EXPECT_NE(listing.find("\nat_8:\n  8:"), std::string::npos) << listing;
  EXPECT_NE(listing.find("target=at_8_24"), std::string::npos) << listing;
  // Two items want position 16 with equal rank and the first keeps it; its name sub is reserved,
  // so the position is added.
  EXPECT_NE(listing.find("target=sub_16"), std::string::npos) << listing;
  // Position 4 has already taken at_28 from its item's label, so the jump target at 28 goes from
  // at to at_28 and then to at_28_28.
  EXPECT_NE(listing.find("target=at_28_28"), std::string::npos) << listing;
}

}  // namespace
}  // namespace scriptasm
