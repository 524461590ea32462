/*
 * Assembles short script sources and compares the resulting image byte by byte, or the reported
 * errors, with hand-worked values. The image has four areas: four-byte instruction slots, a pool
 * of operand bytes, fixed-size text entries and a message table. Successful sources mostly go
 * through a helper that records any assembler error, and small readers then cut slots, operand
 * runs and text entries out of the image. Failing sources are checked through the error string or
 * the list of diagnostics. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/scriptasm/scriptasm.h"

namespace scriptasm {
namespace {

using script::ScriptImage;

// A failed assembly is recorded with the assembler's own message, but EXPECT does not stop the
// test. The default image lets the caller's later reads go ahead, so further mismatches after such
// a failure are only its consequences.
Image MustAssemble(std::string_view source) {
  std::string error;
  std::optional<Image> image = AssembleScript(source, &error);
  EXPECT_TRUE(image.has_value()) << error;
  return image.value_or(Image{});
}

// The position is a byte offset, the same unit that labels and jump targets use, so the second
// instruction is at 4 and not at 1. The bytes are the opcode, two for the operand position and one
// for the first text's index.
std::vector<uint8_t> Slot(const Image& image, int position) {
  return {image.begin() + position, image.begin() + position + 4};
}
// Here the start counts from the beginning of the operand area, which is also how a slot refers to
// its operands.
std::vector<uint8_t> Operands(const Image& image, int from, int count) {
  auto begin = image.begin() + ScriptImage::kOperandOffset + from;
  return {begin, begin + count};
}
std::string Entry(const Image& image, int index) {
  auto begin = image.begin() + ScriptImage::kTextOffset + index * ScriptImage::kTextEntry;
  return {begin, begin + ScriptImage::kTextEntry};
}
// An entry starts with a length byte, 0x50 (80) unless the source sets another, and not with the
// real length of the text. The rest is filled with 0xFE, so an empty text is 0x50 followed by
// filler alone.
std::string TextEntryOf(std::string_view text) {
  std::string entry(1, '\x50');
  entry += text;
  entry.resize(ScriptImage::kTextEntry, '\xFE');
  return entry;
}

// Each instruction takes its operands and texts from where the previous one stopped. PRINTAT uses
// operand bytes 0 to 3 and text 0, so BACKDROP's slot says 4 and 1. END takes nothing, yet its
// slot still holds the next free places, 13 and 2. The "20:" prefix asserts a position: five
// instructions of four bytes come before it.
TEST(AssemblerTest, LaysOutInstructionsOperandsAndTextsWithoutGaps) {
  Image image = MustAssemble(R"(; a comment
.script
start:
    CLEARSCREEN
    PRINTAT col=5 row=2 fg=0 bg=1 "▓"
    BACKDROP 3*" " 1 1          ; text first, then the colours
    IFKEY ESC start
    WAITKEY ENTER ESC 0 0
20: END
)");
  EXPECT_EQ(Slot(image, 0), (std::vector<uint8_t>{0x38, 0, 0, 0}));
  EXPECT_EQ(Slot(image, 4), (std::vector<uint8_t>{0x3D, 0, 0, 0}));
  EXPECT_EQ(Slot(image, 8), (std::vector<uint8_t>{0x37, 0, 4, 1}));
  EXPECT_EQ(Slot(image, 12), (std::vector<uint8_t>{0x4F, 0, 6, 2}));
  EXPECT_EQ(Slot(image, 16), (std::vector<uint8_t>{0x3E, 0, 9, 2}));
  EXPECT_EQ(Slot(image, 20), (std::vector<uint8_t>{0xC7, 0, 13, 2}));
  // Unused instruction bytes hold 0xFF, unused operand bytes 0xFD. ASSERT ends the test at the
  // first wrong byte instead of reporting hundreds.
  for (int p = 24; p < ScriptImage::kInstructionBytes; ++p) ASSERT_EQ(image[p], 0xFF) << p;
  EXPECT_EQ(Operands(image, 0, 13),
            (std::vector<uint8_t>{5, 2, 0, 1, 1, 1, 27, 0, 0, 13, 27, 0, 0}));
  for (int q = 13; q < ScriptImage::kOperandBytes; ++q)
    ASSERT_EQ(image[ScriptImage::kOperandOffset + q], 0xFD) << q;
  EXPECT_EQ(Entry(image, 0), TextEntryOf("\xB2"));
  EXPECT_EQ(Entry(image, 1), TextEntryOf("   "));
  for (int t = 2; t < ScriptImage::kTexts; ++t) ASSERT_EQ(Entry(image, t), TextEntryOf("")) << t;
  // A script without a .messages section has the standard table.
  EXPECT_TRUE(std::equal(image.begin() + ScriptImage::kMessageOffset, image.end(),
                         StandardMessages().begin() + ScriptImage::kMessageOffset));
}

TEST(AssemblerTest, NamedOperandsInAnyOrderMatchPositionalOnes) {
  EXPECT_EQ(MustAssemble("PRINTAT text=\"x\" bg=1 fg=0 row=2 col=5"),
            MustAssemble("PRINTAT 5, 2, 0, 1, \"x\""));
  // Positional values fill the operands still open, in order: after col=5, the 2 goes to row and
  // the 0 to fg.
  EXPECT_EQ(MustAssemble("PRINTAT col=5 2 0 bg=1 \"x\""), MustAssemble("PRINTAT 5 2 0 1 \"x\""));
  EXPECT_EQ(MustAssemble("WINDOW 1 1 2 2 7 4 yes no \"\" \"\""),
            MustAssemble("WINDOW 1 1 2 2 7 4 1 0 \"\" \"\""));
  EXPECT_EQ(MustAssemble("IFKEY 'Y' 0"), MustAssemble("IFKEY 89 0"));
  EXPECT_EQ(MustAssemble("IFKEY 0x1B 0"), MustAssemble("IFKEY ESC 0"));
}

TEST(AssemblerTest, ReadsFilesFromAnyEditor) {
  // The source begins with a UTF-8 byte order mark, which has to be skipped before the semicolon
  // can open a comment. CRLF line ends and a leading tab must not change the image either.
  EXPECT_EQ(MustAssemble("\xEF\xBB\xBF; script\r\nCLEARSCREEN\r\n\tEND\r\n"),
            MustAssemble("CLEARSCREEN\nEND"));
}

// A position is stored as two bytes, quotient and remainder by 250: 600 becomes 2, 100 and operand
// position 250 becomes 1, 0. The first MENUITEM continues at 252, stored as 1, 2, and its "none"
// target is the pair 255, 0. Values in parentheses are written as raw bytes, so (251 7) goes in
// unconverted.
TEST(AssemblerTest, PositionsAreBase250) {
  Image image = MustAssemble(R"(
    CALL @op=250 target=600
    MENUITEM "a" "" none
    MENUITEM @op=0 @text=198 "b" "" (251 7)
)");
  EXPECT_EQ(Slot(image, 0), (std::vector<uint8_t>{0x4D, 1, 0, 0}));
  EXPECT_EQ(Operands(image, 250, 4), (std::vector<uint8_t>{2, 100, 255, 0}));
  EXPECT_EQ(Slot(image, 4), (std::vector<uint8_t>{0x69, 1, 2, 0}));
  EXPECT_EQ(Slot(image, 8), (std::vector<uint8_t>{0x69, 0, 0, 198}));
  EXPECT_EQ(Operands(image, 0, 2), (std::vector<uint8_t>{251, 7}));
}

TEST(AssemblerTest, TextNotation) {
  Image image = MustAssemble(R"(
    SHELL "╒" + 69*"═" + "╗"
    SHELL 6*" " + 255 + "x" + 2*0 + "say ""hi"""
    SHELL "C:\TIRAX\$INPUTRESULT"
    SHELL ""
)");
  EXPECT_EQ(Entry(image, 0), TextEntryOf("\xD5" + std::string(69, '\xCD') + "\xBB"));
  // The explicit count of 18 is needed because the text holds two zero bytes, at which a plain
  // literal would be cut off: 6 spaces, 0xFF, x, 2 zeros and the 8 characters of say "hi".
  EXPECT_EQ(Entry(image, 1), TextEntryOf(std::string("      \xFFx\0\0say \"hi\"", 18)));
  EXPECT_EQ(Entry(image, 2), TextEntryOf("C:\\TIRAX\\$INPUTRESULT"));
  EXPECT_EQ(Entry(image, 3), TextEntryOf(""));
}

// WRITEFILE stores how many lines follow the file name, here 2, and 0 when there are none.
// NEEDSPACE stores eight decimal digits, lowest first, so 1500000 becomes 0 0 0 0 0 5 1 0. The
// last WRITEFILE therefore starts at operand 1 + 8 + 8 = 17 and at text 3.
TEST(AssemblerTest, CountsAndDigitsAreDerived) {
  Image image = MustAssemble(R"(
    WRITEFILE "A.BAT" "@echo off" "cd \TIRAX"
    NEEDSPACE 1500000
    NEEDSPACE (1 2 3 4 5 6 7 10)
    WRITEFILE file="B.BAT"
)");
  EXPECT_EQ(Slot(image, 0), (std::vector<uint8_t>{0x58, 0, 0, 0}));
  EXPECT_EQ(Operands(image, 0, 18),
            (std::vector<uint8_t>{2, 0, 0, 0, 0, 0, 5, 1, 0, 1, 2, 3, 4, 5, 6, 7, 10, 0}));
  EXPECT_EQ(Entry(image, 1), TextEntryOf("@echo off"));
  EXPECT_EQ(Entry(image, 2), TextEntryOf("cd \\TIRAX"));
  EXPECT_EQ(Slot(image, 12), (std::vector<uint8_t>{0x58, 0, 17, 3}));
  EXPECT_EQ(Entry(image, 3), TextEntryOf("B.BAT"));
}

// Entries without a number follow the one before, so "seventh" becomes message 6 after "5:".
// Returning to .script continues the instruction count, which puts "tail" at 4. An explicit length
// replaces the default length byte without cutting or padding the text differently.
TEST(AssemblerTest, SectionsForMessagesTextsAndOperands) {
  std::string error;
  std::optional<Assembly> assembly = Assemble(R"(
main:   END
.messages
        "first"
  5:    "sixth"
        "seventh"
  9:    length=12 "odd" + 254 + "x"
.texts
  150:  "spare"
  151:  length=3 "abc"
.operands
  900:  1 2 0xFD 4
.script
tail:   CLEARSCREEN
)",
                                              &error);
  ASSERT_TRUE(assembly) << error;
  const Image& image = assembly->image;
  auto message = [&](int m) {
    auto entry = image.begin() + ScriptImage::kMessageOffset + m * ScriptImage::kMessageEntry;
    return std::string(entry, entry + ScriptImage::kMessageEntry);
  };
  auto standard = [](int m) {
    auto entry =
        StandardMessages().begin() + ScriptImage::kMessageOffset + m * ScriptImage::kMessageEntry;
    return std::string(entry, entry + ScriptImage::kMessageEntry);
  };
  // Message entries are built like text entries, but their default length byte is 70.
  auto padded = [](char length, std::string text) {
    text.insert(text.begin(), length);
    text.resize(ScriptImage::kMessageEntry, '\xFE');
    return text;
  };
  EXPECT_EQ(message(0), padded(70, "first"));
  EXPECT_EQ(message(1), standard(1));
  EXPECT_EQ(message(5), padded(70, "sixth"));
  EXPECT_EQ(message(6), padded(70, "seventh"));
  // With an explicit length a message may contain byte 254, the filler value; the error cases show
  // that it is refused without one.
  EXPECT_EQ(message(9), padded(12, "odd\xFEx"));
  EXPECT_EQ(Entry(image, 150), TextEntryOf("spare"));
  EXPECT_EQ(Entry(image, 151), "\x03" + TextEntryOf("abc").substr(1));
  // The window reaches one byte beyond the data on both sides to show that the neighbours stay
  // unused.
  EXPECT_EQ(Operands(image, 899, 6), (std::vector<uint8_t>{0xFD, 1, 2, 0xFD, 4, 0xFD}));
  EXPECT_EQ(assembly->labels.at("main"), 0);
  EXPECT_EQ(assembly->labels.at("tail"), 4);
  EXPECT_EQ(Slot(image, 4), (std::vector<uint8_t>{0x38, 0, 0, 0}));
}

// The line must bring its own newline, since nothing is added between the copies.
std::string Repeat(std::string_view line, int times) {
  std::string out;
  for (int k = 0; k < times; ++k) out += line;
  return out;
}

TEST(AssemblerTest, ErrorsNameTheLine) {
  struct Case {
    std::string source;
    std::string error;
  };
  // The limit cases sit just past an edge. 119 NEEDSPACE lines take 952 operand bytes and CALL two
  // more, so the next one would need 954 to 961 while the last valid position is 959. Two
  // instructions may share operand bytes only if the values agree: targets 0 and 4 are stored as
  // 0, 0 and 0, 4, so byte 3 passes and byte 4 is the one reported.
  const Case cases[] = {
      {"CLEARSCREEN\n  FOO 1 2\n", "2:3: unknown mnemonic \"FOO\""},
      {Repeat("PRINTAT 1 1 1 1 \"x\"\n", 200) + "SHELL \"y\"\n",
       "201:1: too many texts: SHELL's 1 texts would take entries 200 to 200; the table holds "
       "200 (0 to 199)"},
      {"WINDOW @text=199 1 1 1 1 1 1 no no \"\" \"\"", "1:1: too many texts"},
      {Repeat("NEEDSPACE 0\n", 119) + "CALL 0\nNEEDSPACE 0\n",
       "121:1: operands past 959: NEEDSPACE's 8 operand bytes would take positions 954 to 961"},
      {"PRINTAT @op=957 1 1 1 1 \"x\"", "1:1: operands past 959"},
      {Repeat("END\n", 236), "236:1: too many instructions: the area holds 235"},
      {"CALL nowhere", "1:6: unknown label \"nowhere\""},
      {"a: END\na: END", "2:1: the label \"a\" is defined twice"},
      {"END\n8: END", "2:1: this instruction is at position 4, not 8"},
      {"SHELL 81*\"x\"", "1:7: the text is 81 characters long; at most 80"},
      {"SHELL \"price €\"", "1:7: \"€\" has no code page 437 character"},
      {"SHELL \"x\" + 254", "1:7: a text cannot end in"},
      {"SHELL \"open", "1:7: the text has no closing quote"},
      {"SHELL \"a\tb\"", "1:7: a control character in a text"},
      {"PRINTAT 1 1 1 256 \"x\"", "1:15: PRINTAT bg must be 0 to 255, not 256"},
      {"PRINTAT 1 1 1 \"x\"", "1:15: expected a number for PRINTAT bg"},
      {"PRINTAT 1 1 1 1", "1:16: PRINTAT is missing its operand \"text\""},
      {"CLEARSCREEN 1", "1:13: too many operands for CLEARSCREEN (it takes nothing)"},
      {"PRINTAT 1 1 1 1 \"x\" 5", "1:21: too many operands for PRINTAT (it takes col row fg bg"},
      {"PRINTAT colour=1", "1:9: PRINTAT has no operand \"colour\""},
      {"PRINTAT col=1 col=2", "1:15: PRINTAT col is given twice"},
      {"CALL @op=3 0\nCALL @op=3 4",
       "2:13: operand byte 4 was already given another value on line 1"},
      {".messages\n" + std::string("\"") + std::string(71, 'm') + "\"",
       "2:1: the message is 71 characters long; at most 70"},
      {".messages\n3: \"a\"\n3: \"b\"", "3:4: message 3 is already given on line 2"},
      {".messages\n78: \"a\"\n\"b\"", "3:1: too many messages"},
      {".messages\n\"a\" + 254 + \"b\"", "2:1: a message cannot hold"},
      {".texts\n200: \"x\"", "2:1: a text index must be 0 to 199, not 200"},
      {".operands\n959: 1 2", "2:8: operands past 959"},
      {".stuff", "1:1: unknown section \".stuff\""},
      {".raw 1 2 3", "1:11: expected a number for a byte of a raw slot"},
      {"NEEDSPACE 100000000", "1:11: NEEDSPACE bytes must be 0 to 99999999"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(AssembleScript(c.source, &error).has_value()) << c.source;
    // Only the beginning of the message is compared, so an expected text may stop early, but line
    // and column are always checked.
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.source;
  }
}

// One run names every error of a file, each where it stands; a line with an error does not
// shift the positions of the lines after it.
TEST(AssemblerTest, EveryErrorOfAFileComesInOneRun) {
  std::vector<Diagnostic> errors;
  EXPECT_FALSE(Assemble("CLEARSCREEN\n"
                        "  PRINTAT 1 1 7 0 \"open\n"
                        "  CALL nowhere\n"
                        "12: END\n"
                        "twice: END\n"
                        "twice: END\n"
                        "  SHELL \"€\"\n",
                        &errors));
  std::vector<std::string> got;
  for (const Diagnostic& d : errors)
    got.push_back(std::to_string(d.line) + ":" + std::to_string(d.column) + " " + d.text);
  // No error is expected for "12: END": the faulty PRINTAT and CALL still take slots 4 and 8, so
  // END really is at 12.
  EXPECT_EQ(got, (std::vector<std::string>{
                     "2:19 the text has no closing quote",
                     "3:8 unknown label \"nowhere\"",
                     "6:1 the label \"twice\" is defined twice; the first stands on line 5",
                     "7:9 \"€\" has no code page 437 character",
                 }));
}

TEST(AssemblerTest, MisspeltNamesGetTheNearestOne) {
  struct Case {
    const char* source;
    const char* says;
  };
  // Mnemonics are case-sensitive, so "end" is unknown. An operand name close to a real one gets a
  // suggestion (gb, bg), while a distant one such as "colour" gets the list of operands.
  const Case cases[] = {
      {"end", "unknown mnemonic \"end\"; did you mean END?"},
      {"PRINTTA 1 1 7 0 \"x\"", "did you mean PRINTAT?"},
      {"CLEARSCRN", "did you mean CLEARSCREEN?"},
      {"quit: END\nCALL qiut", "unknown label \"qiut\"; did you mean \"quit\"?"},
      {"PRINTAT 1 1 7 colour=0 \"x\"", "has no operand \"colour\" (it takes"},
      {"PRINTAT 1 1 7 gb=0 \"x\"", "has no operand \"gb\" (did you mean bg?"},
      {".mesages", "unknown section \".mesages\"; did you mean \".messages\"?"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(AssembleScript(c.source, &error).has_value()) << c.source;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.source << "\n" << error;
  }
  std::string error;
  AssembleScript("FROBNICATE", &error);
  // The whole string is compared here, to prove that no suggestion is added when no mnemonic is
  // near.
  EXPECT_EQ(error, "1:1: unknown mnemonic \"FROBNICATE\"");
}

// Every script starts with the standard message table: lines it names replace only those, an
// empty text empties one, and the rest stay as the table has them.
TEST(AssemblerTest, MessagesDefaultToTheStandardTable) {
  const Image& standard = StandardMessages();
  auto line = [](const Image& image, int m) {
    std::string text;
    script::ScriptImage(std::span<const uint8_t, ScriptImage::kSize>(image)).MessageAt(m, &text);
    return text;
  };
  EXPECT_EQ(line(standard, 11), "Cannot locate file:");
  EXPECT_EQ(line(standard, 78), "ready to print. Press ESC to cancel print.");
  // The second line has no number and so becomes message 53, where the empty text must replace the
  // standard one rather than count as not given.
  const Image image = MustAssemble(
      "END\n"
      ".messages\n"
      "52: \"The disk is not labelled MY DISK.\"\n"
      "\"\"\n");
  for (int m = 0; m < ScriptImage::kMessages; ++m) {
    if (m == 52)
      EXPECT_EQ(line(image, m), "The disk is not labelled MY DISK.");
    else if (m == 53)
      EXPECT_EQ(line(image, m), "");
    else
      EXPECT_EQ(line(image, m), line(standard, m)) << m;
  }
}

}  // namespace
}  // namespace scriptasm
