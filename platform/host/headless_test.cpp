/*
 * Tests the key script parser, its inverse that names keys, the screen dump format, and the
 * scripted backend that feeds a fake machine. The parser tests compare whole key lists, where a
 * plain character and an extended scan code are different events. The last test follows one script
 * through console writes and key reads, then reads the dump file back to see when screens were
 * taken.
 */
#include "platform/host/headless.h"

#include <gtest/gtest.h>

#include "platform/exit.h"
#include "platform/fake/fake_machine.h"
#include "platform/fake/golden.h"

namespace platform {
namespace {

TEST(KeyScript, NamesCharactersAndEscapedAngle) {
  std::string error;
  auto keys =
      ParseKeyScript("<Enter>C:\\TIRAXX<Bksp><Enter>\n<Down><Down><F4>a<<b<Esc>\r\n", &error);
  ASSERT_TRUE(keys) << error;
  std::vector<KeyEvent> expected = {key::Char(13)};
  for (char c : std::string("C:\\TIRAXX")) expected.push_back(key::Char(c));
  // The line ends of the script, both \n and \r\n, give no key: this Enter is followed directly by
  // the first Down.
  expected.push_back(key::Char(8));
  expected.push_back(key::Char(13));
  expected.push_back(key::Extended(80));
  expected.push_back(key::Extended(80));
  expected.push_back(key::Extended(62));
  expected.push_back(key::Char('a'));
  expected.push_back(key::Char('<'));
  expected.push_back(key::Char('b'));
  expected.push_back(key::Char(27));
  EXPECT_EQ(*keys, expected);
}

TEST(KeyScript, EveryNamedKeyAndUtf8Text) {
  auto keys = ParseKeyScript(
      "<Tab><Up><Left><Right><PgUp><PgDn><Home><End><Ins><Del><F1><F10>\u00E9", nullptr);
  ASSERT_TRUE(keys);
  std::vector<KeyEvent> expected = {
      key::Char(9),      key::Extended(72), key::Extended(75), key::Extended(77), key::Extended(73),
      key::Extended(81), key::Extended(71), key::Extended(79), key::Extended(82), key::Extended(83),
      key::Extended(59), key::Extended(68), key::Char(0x82)};
  EXPECT_EQ(*keys, expected);
}

TEST(KeyScript, NamesWrittenBackReadAsTheSameKeys) {
  // Holds no line end, since those give no key and could not be written back.
  const std::string script =
      "<Enter><Esc><Tab><Bksp><Up><Down><Left><Right><PgUp><PgDn><Home>"
      "<End><Ins><Del><F1><F5><F10>a<<Z \u00E9\u2591";
  auto keys = ParseKeyScript(script, nullptr);
  ASSERT_TRUE(keys);
  std::string written;
  for (const KeyEvent& k : *keys) written += KeyScriptName(k);
  EXPECT_EQ(written, script);
  EXPECT_EQ(KeyScriptName(key::Extended(30)), "<scan 30>");  // no name in a key script
}

TEST(KeyScript, UnknownNameIsAnError) {
  // A name not in the list, a bracket never closed, and a known name in the wrong case.
  for (const char* bad : {"<Enter><Foo>", "abc<Enter", "<enter>"}) {
    std::string error;
    EXPECT_FALSE(ParseKeyScript(bad, &error)) << bad;
    EXPECT_NE(error.find("unknown key name"), std::string::npos);
  }
}

TEST(ScreenDump, MatchesTheFormatOfTheSample) {
  Video v;
  const char* hello = "Hello";
  for (int i = 0; i < 5; ++i) v.PutCell(0, i, hello[i], 0x1F);
  const uint8_t box[] = {0xC9, 0xCD, 0xBB};
  for (int i = 0; i < 3; ++i) v.PutCell(0, 6 + i, box[i], 0x1E);
  v.PutCell(0, 9, ' ', 0x07);
  // A control code as a glyph, with the blink bit (0x80) set in its attribute.
  v.PutCell(0, 10, 0x01, 0x8C);
  v.PutCell(24, 79, 0xDB, 0x70);
  v.SetCursor(0, 11);
  v.SetCursorShape(0x20 | 6, 7);
  EXPECT_TRUE(fake::MatchesGolden(v, "platform/host/testdata/screen-dump.txt"));
}

TEST(ScriptedBackend, DumpsBeforeEachKeyOnceAndEndsWithStatus3WhenTheScriptIsUsedUp) {
  std::string path = ::testing::TempDir() + "/dump.txt";
  std::remove(path.c_str());
  fake::FakeMachine fm("<F4>x");
  fm.backend.SetDumpFile(path);
  fm.machine.console.Write("A");
  // An extended key takes two reads: 0 first, then its scan code, 62 for F4.
  EXPECT_EQ(fm.machine.keyboard.ReadKey(), 0);
  // Written between the two halves of F4, so it may show only in the dump taken before x.
  fm.machine.console.Write("B");
  EXPECT_EQ(fm.machine.keyboard.ReadKey(), 62) << "the scan code is not a second key taken";
  EXPECT_EQ(fm.machine.keyboard.ReadKey(), 'x');
  try {
    fm.machine.keyboard.ReadKey();
    FAIL() << "no exit";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 3);
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_TRUE(f);
  std::string text;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  std::fclose(f);
  size_t screens = 0;
  // Stepping p past the match keeps find from returning the same heading forever.
  for (size_t p = 0; (p = text.find("--- screen\n", p)) != std::string::npos; ++p) ++screens;
  EXPECT_EQ(screens, 2u);
  // The heading with its newline is 11 characters, so the top row of the first screen starts at
  // 11.
  EXPECT_EQ(text.substr(11, 2), "A ");
  EXPECT_EQ(text.substr(text.rfind("--- screen\n") + 11, 3), "AB ");
}

}  // namespace
}  // namespace platform
