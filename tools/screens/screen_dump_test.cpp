/*
 * Checks the parser and the renderer against a dump of two screens, and the parser's messages
 * against damaged copies of its first screen. The fixture's path is relative, so the tests depend
 * on the working directory.
 */
#include "tools/screens/screen_dump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tools/screens/render.h"

namespace screens {
namespace {

// A file that cannot be opened gives an empty string, which shows up in the tests as a failed
// parse.
std::string Fixture() {
  std::ifstream in("testdata/frame-dump.txt", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ScreenDump, ReadsEveryScreenWithGlyphsAttributesAndCursor) {
  std::string error;
  const auto screens = ParseDump(Fixture(), &error);
  ASSERT_TRUE(screens) << error;
  ASSERT_EQ(screens->size(), 2u);
  const Screen& first = (*screens)[0];
  EXPECT_EQ(first.Char(9, 4), 0xC9);  // the frame's corner at column 10, row 5
  EXPECT_EQ(first.Attr(9, 4), 0x1E);
  EXPECT_EQ(first.Char(14, 6), 'A');
  EXPECT_EQ(first.Attr(5, 12), 0x8C);  // blinking
  // The cursor counts from 1, while Char and Attr above take indexes from 0.
  EXPECT_EQ(first.cursorColumn, 20);
  EXPECT_EQ(first.cursorRow, 8);
  EXPECT_TRUE(first.cursorVisible);
  EXPECT_FALSE((*screens)[1].cursorVisible);
  EXPECT_EQ((*screens)[1].Attr(0, 0), 0x20);
}

TEST(ScreenDump, DamageIsReportedWithItsLine) {
  const std::string good = Fixture();
  // Searching from offset 1 skips the marker at the start and finds the second screen's.
  const std::string screen = good.substr(0, good.find("--- screen", 1));
  // Replacing one pair with "0Z" keeps the line at 160 characters, so the hex check fails and not
  // the length check.
  const size_t attrs = screen.find("0707");
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "no screen in the dump"},
      {"hello\n", "line 1: \"--- screen\" expected"},
      {screen.substr(0, screen.find('\n', 300)), "ends early"},
      {screen.substr(0, attrs) + "0Z" + screen.substr(attrs + 2), "an attribute is not hex"},
      {screen.substr(0, screen.rfind("cursor")), "line 52: the cursor line is missing"},
      {screen.substr(0, screen.rfind("cursor")) + "cursor 1 1 shown\n", "line 52: the cursor"},
      {"--- screen\nshort line\n", "line 2: a text line holds 10 characters, not 80"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseDump(c.text, &error)) << c.message;
    // A substring is enough, so a case may leave out the line number.
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(Render, PageHoldsEveryScreenCaptionedWithItsKeyAndEscapesText) {
  const auto screens = ParseDump(Fixture(), nullptr);
  ASSERT_TRUE(screens);
  const std::string page = RenderHtml(*screens, {"<Enter>"}, "a <run> & more");
  EXPECT_NE(page.find("<title>a &lt;run&gt; &amp; more</title>"), std::string::npos);
  // Ids count from 1, so two screens give s2 but no s3.
  EXPECT_NE(page.find("id=\"s2\""), std::string::npos);
  EXPECT_EQ(page.find("id=\"s3\""), std::string::npos);
  // The single key led from the first screen to the second.
  EXPECT_NE(page.find("after <kbd>&lt;Enter&gt;</kbd>"), std::string::npos);
  // Self-contained: nothing is fetched from anywhere.
  EXPECT_EQ(page.find("src="), std::string::npos);
  EXPECT_EQ(page.find("href="), std::string::npos);
  // Text glyphs are escaped in the image: a "<" on the screen is no markup.
  Screen s = (*screens)[1];
  s.chars[0] = '<';
  s.attrs[0] = 0x07;
  EXPECT_NE(RenderSvg(s, "t").find(">&lt;</text>"), std::string::npos);
}

}  // namespace
}  // namespace screens
