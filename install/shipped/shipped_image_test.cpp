// The shipped image against the script it must hold: every instruction, operand byte and text of
// the installation script as listed, the message lines, the layout rules and the fill values.
#include "install/shipped/shipped_image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "install/script/opcodes.h"
#include "install/script/script_image.h"
#include "platform/bios/cp437.h"
#include "tools/scriptasm/scriptasm.h"

namespace shipped {

using script::Opcode;
using script::ScriptImage;
using script::ScriptInstruction;

namespace {

using O = Opcode;

// A listed text: its code page 437 bytes, or nullopt for one of the texts that are ours to design
// (checked by their own tests below).
using Text = std::optional<std::string>;

std::string U(std::string_view utf8) {
  return platform::Utf8ToCp437(utf8);
}
std::string Rep(int count, std::string_view utf8) {
  std::string out;
  for (int k = 0; k < count; ++k) out += U(utf8);
  return out;
}
std::string Blank(int count) {
  return std::string(count, ' ');
}

struct Listed {
  int position;
  Opcode opcode;
  std::vector<int> bytes;  // operand bytes in fetch order
  std::vector<Text> texts;
};

// The script as listed: positions, opcodes, operands (targets as high and low base-250 bytes)
// and texts. Built from the listing, not from the assembler, so that either can catch the other.
std::vector<Listed> Listing() {
  std::vector<Listed> l;
  auto add = [&](int position, Opcode op, std::vector<int> bytes = {},
                 std::vector<Text> texts = {}) {
    l.push_back({position, op, std::move(bytes), std::move(texts)});
  };
  auto printAt = [&](int position, int col, int row, int fg, int bg, Text text) {
    add(position, O::PRINTAT, {col, row, fg, bg}, {std::move(text)});
  };
  // WINDOW col, row, width, height, fill, frame colour, framed, shadow; empty title and footer.
  auto window = [&](int position, int col, int row, int width, int height, int fill, int frame,
                    bool framed) {
    add(position, O::WINDOW, {col, row, width, height, fill, frame, framed ? 1 : 0, 0}, {"", ""});
  };
  auto target = [](int position) {
    return std::vector<int>{script::PositionHigh(position), script::PositionLow(position)};
  };
  auto ifKey = [&](int position, int key, int to) {
    std::vector<int> bytes{key};
    for (int b : target(to)) bytes.push_back(b);
    add(position, O::IFKEY, bytes);
  };
  auto menuItem = [&](int position, int to, std::string label) {
    add(position, O::MENUITEM, target(to), {U(label), ""});
  };
  const std::string topLine =
      "                   TIRAX Small Arms Exterior Ballistics v2.40                   ";
  const std::string arrows = U("      »» Up/Dn arrows to highlight choice, press [ENTER] ««      ");

  // Opening screen, 0 to 196.
  add(0, O::CLEARSCREEN);
  add(4, O::BACKDROP, {1, 1}, {Blank(80)});
  for (int row = 2; row <= 12; ++row) printAt(8 + 4 * (row - 2), 5, row, 0, 1, U("▓"));
  printAt(52, 5, 13, 0, 1, Rep(70, "▓"));
  window(56, 6, 1, 72, 12, 1, 0, false);
  printAt(60, 6, 1, 7, 1, U("╒") + Rep(69, "═") + U("╗"));
  for (int row = 2; row <= 11; ++row)
    printAt(64 + 4 * (row - 2), 6, row, 7, 1, U("│") + Blank(69) + U("║"));
  printAt(104, 6, 12, 7, 1, U("└") + Rep(69, "─") + U("╜"));
  window(108, 10, 2, 60, 10, 1, 0, false);
  for (int row = 2; row <= 8; ++row) printAt(112 + 4 * (row - 2), 10, row, 10, 1, std::nullopt);
  printAt(140, 10, 11, 7, 1, std::nullopt);
  printAt(144, 47, 8, 7, 1, "INSTALL");
  window(148, 16, 9, 48, 2, 7, 0, false);
  printAt(152, 16, 9, 1, 7, " [ Exterior Ballistics for PC's & Compatibles ] ");
  printAt(156, 16, 10, 1, 7, " [ Using G1 Drag Functions  ---  version 2.40 ] ");
  printAt(160, 28, 14, 15, 1, Rep(23, "─"));
  printAt(164, 28, 15, 15, 1, "I N S T A L L A T I O N");
  printAt(168, 28, 16, 15, 1, Rep(23, "─"));
  window(172, 3, 17, 75, 7, 7, 0, false);
  printAt(176, 3, 18, 15, 7, std::nullopt);
  printAt(180, 3, 19, 15, 7, std::nullopt);
  printAt(184, 3, 20, 15, 7, std::nullopt);
  printAt(188, 3, 22, 15, 7,
          U("          ═════» press [ENTER] to continue, [ESC] to quit «═════          "));
  add(192, O::WAITKEY, {13, 27, 0, 0});
  ifKey(196, 27, 644);

  // Options menu, 200 to 276.
  add(200, O::CLEARSCREEN);
  add(204, O::BACKDROP, {1, 1}, {Blank(80)});
  add(208, O::TOPLINE, {15, 7}, {topLine});
  add(212, O::BOTTOMLINE, {0, 7}, {std::nullopt});
  add(216, O::REPAINT);
  window(220, 7, 5, 65, 16, 7, 7, true);
  printAt(224, 7, 5, 15, 7, Blank(10) + Rep(45, "─") + Blank(10));
  printAt(228, 7, 6, 15, 7, "          *** TIRAX v2.40 Installation Options Menu ***          ");
  printAt(232, 7, 7, 15, 7, Blank(10) + Rep(45, "─") + Blank(10));
  printAt(236, 7, 19, 0, 7, arrows);
  printAt(240, 28, 9, 0, 7, "Copy all TIRAX program files to a");
  printAt(244, 28, 10, 0, 7, "user-specified disk/directory.");
  printAt(248, 28, 12, 0, 7, "Print TIRAX documentation on a");
  printAt(252, 28, 13, 0, 7, "printer, odd/even page format.");
  printAt(256, 28, 15, 0, 7, "Quit installation, return to DOS.");
  add(260, O::MENU, {17, 9, 7, 1, 15, 1, 1, 7, 2, 1, 30});
  menuItem(264, 280, "  COPY ");
  menuItem(268, 428, " PRINT");
  menuItem(272, 644, "  EXIT ");
  add(276, O::MENUEND);

  // Copy the program files, 280 to 424.
  add(280, O::REPAINT);
  window(284, 12, 6, 55, 11, 7, 7, true);
  printAt(288, 12, 6, 15, 7, Blank(5) + Rep(44, "─") + Blank(5));
  printAt(292, 12, 7, 15, 7, "     *** Selecting Destination Disk/Directory ***     ");
  printAt(296, 12, 8, 15, 7, Blank(5) + Rep(44, "─") + Blank(5));
  printAt(300, 12, 10, 0, 7, "      What is the destination drive and directory      ");
  printAt(304, 12, 11, 0, 7, "      for the TIRAX program files? (INSTALL will       ");
  printAt(308, 12, 12, 0, 7, "      create the directory if it doesn't exist.)       ");
  printAt(312, 12, 16, 15, 7, U("    »» Press [ENTER] for C:\\TIRAX   [ESC] exits ««    "));
  add(316, O::INPUT, {30, 14, 20, 15, 1}, {"C:\\TIRAX"});
  ifKey(320, 27, 200);
  add(324, O::REPAINT);
  window(328, 12, 6, 55, 9, 7, 7, true);
  printAt(332, 12, 6, 15, 7, Blank(8) + Rep(38, "─") + Blank(8));
  printAt(336, 12, 7, 15, 7, "        *** Installing TIRAX Program Files ***        ");
  printAt(340, 12, 8, 15, 7, Blank(8) + Rep(38, "─") + Blank(8));
  printAt(344, 12, 14, 15, 7, "                         ...please be patient          ");
  printAt(348, 12, 10, 15, 7, "     Copying TIRAX program files to $INPUTRESULT:     ");
  add(352, O::COPYBLOCK);
  add(356, O::DESTDIR, {}, {"$INPUTRESULT"});
  add(360, O::STATUSAT, {34, 12, 15, 1});
  const char* files[] = {"TXREADME.BAT", "TIRAX.EXE", "EGA_SAV1.ET1", "CGA_SAV1.CT1", "AMMO.DAT",
                         "M.NDX",        "D.NDX",     "TRAJCONV.EXE", "DOPEVIEW.EXE"};
  for (int k = 0; k < 9; ++k) add(364 + 4 * k, O::COPYFILES, {}, {files[k]});
  add(400, O::COPYEND);
  printAt(404, 12, 10, 15, 7, "     TIRAX installation to $INPUTRESULT completed.     ");
  printAt(408, 30, 12, 15, 1, "[ All Files Copied ]");
  printAt(412, 12, 14, 15, 7, U("  ═════» press [ENTER] for menu, [ESC] exits «══════  "));
  add(416, O::WAITKEY, {13, 27, 0, 0});
  ifKey(420, 27, 604);
  add(424, O::CALL, target(200));

  // Print menu, 428 to 492.
  add(428, O::CLEARSCREEN);
  add(432, O::BACKDROP, {1, 1}, {Blank(80)});
  add(436, O::TOPLINE, {15, 7}, {topLine});
  add(440, O::BOTTOMLINE, {0, 7}, {std::nullopt});
  window(444, 7, 6, 65, 12, 7, 7, true);
  printAt(448, 7, 6, 15, 7, Blank(12) + Rep(40, "─") + Blank(12));
  printAt(452, 7, 7, 15, 7, "            *** Printing the TIRAX Users' Manual ***            ");
  printAt(456, 7, 8, 15, 7, Blank(12) + Rep(40, "─") + Blank(12));
  printAt(460, 7, 10, 0, 7, "                   Print ODD numbered manual pages              ");
  printAt(464, 7, 12, 0, 7, "                   Print EVEN numbered manual pages             ");
  printAt(468, 7, 14, 0, 7, "                   Return to Options Menu                       ");
  printAt(472, 7, 17, 0, 7, arrows);
  add(476, O::MENU, {18, 10, 6, 1, 15, 1, 1, 7, 1, 1, 30});
  menuItem(480, 496, "  ODD ");
  menuItem(484, 552, " EVEN");
  menuItem(488, 200, " MENU");
  add(492, O::MENUEND);

  // Odd pages, 496 to 548.
  const std::string pressEnter = "    Press [ENTER] to continue, [ESC] to return to print menu    ";
  add(496, O::CLOSEWINDOW);
  window(500, 7, 7, 65, 10, 7, 7, true);
  printAt(504, 10, 8, 0, 7, "First pass (ODD pages):");
  printAt(508, 13, 10, 10, 7, "ENSURE");
  printAt(512, 20, 10, 0, 7, "that your printer is ON, ON-LINE, and that it is");
  printAt(516, 10, 11, 0, 7, "loaded with at least fifty (50) sheets of paper, either as");
  printAt(520, 10, 12, 0, 7, "single sheets, or in fanfold (tractor feed) form.        ");
  printAt(524, 7, 16, 15, 7, pressEnter);
  add(528, O::WAITKEY, {13, 27, 0, 0});
  ifKey(532, 27, 428);
  printAt(536, 7, 16, 15, 7, "       Printing the odd-numbered TIRAX Users' Manual pages       ");
  add(540, O::SHELL, {}, {"copy tiraxodd.doc prn > nul"});
  printAt(544, 7, 16, 15, 7, "     First pass (ODD pages) done. Press [ENTER] to continue     ");
  add(548, O::WAITKEY, {13, 0, 0, 0});

  // Even pages, 552 to 600.
  add(552, O::CLOSEWINDOW);
  window(556, 7, 7, 65, 10, 7, 7, true);
  printAt(560, 10, 8, 0, 7, "Second pass (EVEN pages):");
  printAt(564, 13, 10, 10, 7, "ENSURE");
  printAt(568, 20, 10, 0, 7, "that the first page of the second pass will print");
  printAt(572, 10, 11, 0, 7, "on the back of the TITLE PAGE. (Simply flip the paper over");
  printAt(576, 10, 12, 0, 7, "if you've used fanfold, or reverse the single-sheet order.)");
  printAt(580, 7, 16, 15, 7, pressEnter);
  add(584, O::WAITKEY, {13, 27, 0, 0});
  ifKey(588, 27, 428);
  printAt(592, 7, 16, 15, 7, "      Printing the even-numbered TIRAX Users' Manual pages      ");
  add(596, O::SHELL, {}, {"copy tiraxevn.doc prn > nul"});
  add(600, O::CALL, target(200));

  // Closing screen, 604 to 640.
  add(604, O::CLEARSCREEN);
  window(608, 1, 1, 46, 8, 1, 0, false);
  printAt(612, 1, 2, 15, 1, "      You are now in the                      ");
  printAt(616, 1, 3, 14, 1, "                 $INPUTRESULT                ");
  printAt(620, 1, 4, 15, 1, Blank(6) + "\xFF" + Blank(20) + "directory..." + Blank(7));
  printAt(624, 1, 5, 15, 1, "      Type TIRAX (+[ENTER]) to run TIRAX.     ");
  printAt(628, 1, 6, 15, 1, "      or type TXREADME (+[ENTER]) to read     ");
  printAt(632, 1, 7, 15, 1, "      additional information.                 ");
  printAt(636, 1, 8, 1, 1, Blank(45));
  add(640, O::CALL, target(652));

  // Quit, and leave the user in the destination directory.
  add(644, O::CLEARSCREEN);
  add(648, O::CALL, target(656));
  add(652, O::CHDIR, {}, {"$INPUTRESULT"});
  add(656, O::END);
  return l;
}

const char* const kMessages[79] = {
    " Press: ESC - return, F8 - print file, F4 - search for text.",
    " Press: PgDn - next page, ESC - return, F4 - search, F8 - print",
    " Press: PgUp - previous page, ESC - return, F4 - search, F8 - print",
    " Press: PgUp/PgDn - previous/next page, ESC - return, F8 - print",
    " Please select a printer port:  A=LPT1  B=LPT2  C=LPT3  D=COM1  E=COM2",
    " Enter text to search for: ------------------------------",
    " Press a key to continue display of search results, ESC to stop",
    "Press ENTER to retry operation, ESC to quit",
    "Press ESC to quit",
    "Do you wish to overwrite this file? (Y/N)",
    "Press any key to continue",
    "Cannot locate file:",
    "INSTALL can not find the file shown above. As this file is important",
    "to a successful installation, please press ESC to quit now, check the",
    "files on your installation disk and run INSTALL again.",
    "Path not found",
    "INSTALL cannot find a path that it expected. This could be due to an",
    "improperly entered filespec during the installation. Please quit now,",
    "check your installation instructions, and run INSTALL again.",
    "Access denied",
    "INSTALL cannot gain write access to the disk you are trying to",
    "install to. Please quit now and check your disk permissions, or",
    "run INSTALL again and select a different disk to install to.",
    "Too many files open at once",
    "This is a DOS error that probably means that you need to increase",
    "the number of FILES= in your CONFIG.SYS file. Please quit now and",
    "edit your CONFIG.SYS file to have at least a \"FILES=30\" statement.",
    "This disk is full!",
    "The disk you are installing to does not have enough space to",
    "hold the files necessary for a complete installation. Please",
    "press ESC to quit, free up some disk space, and run INSTALL again.",
    "This disk is write-protected",
    "INSTALL needs to write to this disk and DOS has reported that this",
    "disk is write-protected. Please quit now and remove any protect",
    "tabs. Or, when you run INSTALL again, select a different disk.",
    "Drive is not ready",
    "The disk INSTALL is trying to use is not ready for reading or",
    "writing. Please make sure there is a disk in the drive and press",
    "ENTER to retry, or quit now and select a different disk next time.",
    "Disk Error",
    "DOS has reported that the disk INSTALL is trying to access has",
    "a problem. This could indicate a bad or damaged disk. Please quit",
    "now and try a different disk or a copy of your install disks.",
    "Cannot locate program:",
    "INSTALL is trying to run the external program shown above but",
    "cannot locate the program. Please quit now and check your install",
    "disks for this program and verify you are in the correct directory.",
    "Not enough free space on disk",
    "INSTALL needs the number of bytes shown in the upper right.",
    "Your current disk space is not sufficient for a full installation.",
    "Please quit now, free up some disk space, and run INSTALL again.",
    "Required disk label not found:",
    "The disk INSTALL is trying to access is not labeled ZIPPED_DOCS.",
    "Please verify that the ZIPPED_DOCS disk is in the appropriate drive",
    "and press ENTER to try again, or press ESC to exit to DOS.",
    "Compressed file error",
    "INSTALL has encountered an error with a compressed file that needs",
    "to be decompressed during the installation. Please quit now and",
    "verify that the files on your install disks have not been damaged.",
    "Out of memory",
    "INSTALL needs more memory than is currently available. This can",
    "occur if you are using memory-resident programs. Please quit now,",
    "try to free up some conventional memory, and run INSTALL again.",
    "Unrecognized Error",
    "INSTALL has encountered an error that cannot be handled. Please",
    "quit now, reboot your system, and run INSTALL again. If you",
    "continue to get this error, please contact us for help.",
    "Incompatible DOS version",
    "This product requires a version of DOS newer than what is currently",
    "installed on your system. Please quit now and either update your",
    "DOS or contact us for other options.",
    "File already exists:",
    "INSTALL is trying to copy, create or extract this file from an archive",
    "file. It already exists in the destination location. If you choose",
    "NOT to overwrite, your installation may be incomplete.",
    "Printer error",
    "INSTALL cannot access your printer. Please make sure that you have",
    "selected the correct printer port and the printer is turned on and",
    "ready to print. Press ESC to cancel print.",
};

class ShippedImageTest : public ::testing::Test {
 protected:
  std::span<const uint8_t, ScriptImage::kSize> bytes = ShippedImage();
  ScriptImage image{bytes};

  const uint8_t* Entry(int index) const {
    return bytes.data() + ScriptImage::kTextOffset + index * ScriptImage::kTextEntry;
  }
  // The whole text entry as stored: 80 and the text padded with 0xFE.
  static std::string StoredText(std::string_view text) {
    std::string entry(1, '\x50');
    entry += text;
    entry.resize(ScriptImage::kTextEntry, '\xFE');
    return entry;
  }
  std::string EntryBytes(int index) const {
    return std::string(Entry(index), Entry(index) + ScriptImage::kTextEntry);
  }
  std::string TextOf(int index) const {
    std::string text;
    EXPECT_TRUE(image.TextAt(index, &text));
    return text;
  }
  // Texts of the listing's designed slots, in order: 7 logo rows, the notice line, 3 credit
  // lines, and the two bottom lines.
  std::vector<std::string> DesignedTexts() const {
    std::vector<std::string> designed;
    int textIndex = 0;
    for (const Listed& listed : Listing())
      for (const Text& text : listed.texts) {
        if (!text) designed.push_back(TextOf(textIndex));
        ++textIndex;
      }
    return designed;
  }
};

TEST_F(ShippedImageTest, HoldsTheListedScriptWithUnbrokenSequences) {
  std::vector<Listed> listing = Listing();
  ASSERT_EQ(listing.size(), 165u);
  int operandCursor = 0;
  int textCursor = 0;
  for (size_t k = 0; k < listing.size(); ++k) {
    const Listed& listed = listing[k];
    SCOPED_TRACE("position " + std::to_string(listed.position));
    ASSERT_EQ(listed.position, static_cast<int>(4 * k));
    ScriptInstruction instruction = image.InstructionAt(listed.position);
    EXPECT_EQ(instruction.opcode, static_cast<uint8_t>(listed.opcode));
    // Operands and texts follow the previous instruction's; an instruction without them carries
    // where the next one's begin.
    EXPECT_LT(instruction.operandLow, 250);
    EXPECT_EQ(instruction.OperandPosition(), operandCursor);
    EXPECT_EQ(instruction.textIndex, textCursor);
    for (int expected : listed.bytes) {
      uint8_t value = 0;
      ASSERT_TRUE(image.OperandAt(operandCursor, &value));
      EXPECT_EQ(value, expected) << "operand byte " << operandCursor;
      ++operandCursor;
    }
    for (const Text& text : listed.texts) {
      if (text) {
        EXPECT_EQ(EntryBytes(textCursor), StoredText(*text)) << "text " << textCursor;
      }
      EXPECT_EQ(Entry(textCursor)[0], 80);
      ++textCursor;
    }
  }
  EXPECT_EQ(listing.back().position, 656);
  EXPECT_EQ(listing.back().opcode, Opcode::END);
  EXPECT_EQ(operandCursor, 568);
  EXPECT_EQ(textCursor, 150);
}

TEST_F(ShippedImageTest, EverythingElseIsFill) {
  ASSERT_EQ(bytes.size(), 23709u);
  for (int p = 660; p < ScriptImage::kInstructionBytes; ++p)
    ASSERT_EQ(bytes[ScriptImage::kInstructionOffset + p], 0xFF) << p;
  for (int q = 568; q < ScriptImage::kOperandBytes; ++q)
    ASSERT_EQ(bytes[ScriptImage::kOperandOffset + q], 0xFD) << q;
  for (int t = 150; t < ScriptImage::kTexts; ++t) {
    ASSERT_EQ(EntryBytes(t), StoredText("")) << t;
    EXPECT_EQ(TextOf(t), "");
  }
}

TEST_F(ShippedImageTest, HoldsTheMessageLines) {
  for (int m = 0; m < ScriptImage::kMessages; ++m) {
    SCOPED_TRACE("message " + std::to_string(m));
    const uint8_t* entry =
        bytes.data() + ScriptImage::kMessageOffset + m * ScriptImage::kMessageEntry;
    std::string expected(1, '\x46');
    expected += kMessages[m];
    expected.resize(ScriptImage::kMessageEntry, '\xFE');
    EXPECT_EQ(std::string(entry, entry + ScriptImage::kMessageEntry), expected);
    std::string line;
    ASSERT_TRUE(image.MessageAt(m, &line));
    EXPECT_EQ(line, kMessages[m]);
  }
}

bool OnlyDoubleLineBoxOrBlank(std::string_view text) {
  const std::string allowed = " " + platform::Utf8ToCp437("═║╔╗╚╝╠╣╦╩╬");
  return text.find_first_not_of(allowed) == std::string_view::npos;
}

bool CentredInBlanks(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  size_t trailing = text.size() - 1 - text.find_last_not_of(' ');
  return first == trailing || first + 1 == trailing || trailing + 1 == first;
}

TEST_F(ShippedImageTest, DesignedTextsHaveTheirWidths) {
  std::vector<std::string> designed = DesignedTexts();
  ASSERT_EQ(designed.size(), 13u);
  for (int row = 0; row < 7; ++row) {
    EXPECT_EQ(designed[row].size(), 60u) << "logo row " << row;
    EXPECT_TRUE(OnlyDoubleLineBoxOrBlank(designed[row])) << "logo row " << row;
    EXPECT_NE(designed[row].find_first_not_of(' '), std::string::npos) << "logo row " << row;
  }
  // "INSTALL" is written over the last logo row at columns 47 to 53 (offsets 37 to 43).
  EXPECT_EQ(designed[6].substr(37, 7), Blank(7));
  EXPECT_EQ(designed[7].size(), 60u);
  EXPECT_TRUE(CentredInBlanks(designed[7])) << designed[7];
  for (int k = 8; k < 11; ++k) {
    EXPECT_EQ(designed[k].size(), 75u) << "credit line " << k - 8;
    EXPECT_TRUE(CentredInBlanks(designed[k])) << designed[k];
  }
  EXPECT_EQ(designed[11].size(), 79u);
  EXPECT_TRUE(CentredInBlanks(designed[11])) << designed[11];
  EXPECT_EQ(designed[12], designed[11]) << "both menus' bottom lines are the same notice";
}

TEST_F(ShippedImageTest, DisassemblesAndAssemblesBackToTheSameBytes) {
  std::string listing = scriptasm::DisassembleScript(bytes);
  std::string error;
  std::optional<scriptasm::Image> again = scriptasm::AssembleScript(listing, &error);
  ASSERT_TRUE(again.has_value()) << error;
  EXPECT_TRUE(std::equal(again->begin(), again->end(), bytes.begin()));
  // Nothing in the shipped image needs the raw forms or explicit placement.
  EXPECT_EQ(listing.find(".raw"), std::string::npos);
  EXPECT_EQ(listing.find("@op="), std::string::npos);
  EXPECT_EQ(listing.find("@text="), std::string::npos);
  EXPECT_EQ(listing.find(".texts"), std::string::npos);
  EXPECT_EQ(listing.find(".operands"), std::string::npos);
  EXPECT_NE(listing.find("656: END"), std::string::npos);
}

TEST_F(ShippedImageTest, SourceAssemblesToTheImageAndTheBuildWroteItAsAFile) {
  const char* sourceDir = std::getenv("TIRAX_SOURCE_DIR");
  const char* binaryDir = std::getenv("TIRAX_BINARY_DIR");
  ASSERT_NE(sourceDir, nullptr);
  ASSERT_NE(binaryDir, nullptr);
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  std::string error;
  std::optional<scriptasm::Assembly> assembly = scriptasm::Assemble(
      read(std::string(sourceDir) + "/install/shipped/shipped_script.tsc"), &error);
  ASSERT_TRUE(assembly.has_value()) << error;
  EXPECT_TRUE(std::equal(assembly->image.begin(), assembly->image.end(), bytes.begin()));
  EXPECT_EQ(assembly->labels.at("options"), 200);
  EXPECT_EQ(assembly->labels.at("quit"), 644);

  std::string file = read(std::string(binaryDir) + "/install/engine/tirax-install.img");
  ASSERT_EQ(file.size(), 23709u);
  EXPECT_TRUE(std::equal(file.begin(), file.end(), bytes.begin(),
                         [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }));
}

}  // namespace
}  // namespace shipped
