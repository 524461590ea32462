/*
 * Checks how screen dumps are compared, first as plain text, then as files. FormatScreen makes the
 * dumps from Video objects, FirstDifference must name the spot where two of them part, and
 * MatchesGoldenScreens must write or compare files below a temporary source root. The file test
 * steers through process environment variables, so its order matters: the files are written while
 * UPDATE_GOLDEN is set, and the later comparisons read what was left there.
 */
#include "platform/fake/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/fake/temp_drive.h"
#include "platform/host/headless.h"

namespace platform::fake {
namespace {

std::string Dump(const Video& video) {
  return FormatScreen(video);
}

TEST(Golden, TheFirstDifferenceIsNamedByScreenRowAndColumn) {
  Video plain;
  Video character = plain, attribute = plain, cursor = plain, glyph = plain;
  character.PutCell(4, 16, 'X', 0x07);
  character.PutCell(9, 3, 'Y', 0x07);  // a later difference is not the first
  // The highest position expected here: row 24 and column 79, counted from 0, are reported as 25
  // and 80.
  attribute.PutCell(24, 79, ' ', 0x1E);
  cursor.SetCursor(2, 3);
  glyph.PutCell(0, 0, 0xC9, 0x07);  // a glyph of three bytes before the difference
  glyph.PutCell(0, 1, 'Z', 0x07);
  // With the same glyph on both sides the dumps first part at the Z: column 2 in characters,
  // though byte offset 3 in the line.
  Video glyphOnly = plain;
  glyphOnly.PutCell(0, 0, 0xC9, 0x07);
  const struct {
    std::string golden, now;
    std::string starts;
  } cases[] = {
      {Dump(plain), Dump(plain), ""},
      {Dump(plain), Dump(character), "screen 1, row 5, column 17: characters"},
      {Dump(plain), Dump(attribute), "screen 1, row 25, column 80: attributes"},
      {Dump(plain), Dump(cursor), "screen 1, the cursor"},
      {Dump(glyphOnly), Dump(glyph), "screen 1, row 1, column 2: characters"},
      {Dump(plain) + Dump(plain), Dump(plain) + Dump(character),
       "screen 2, row 5, column 17: characters"},
      {Dump(plain), Dump(plain) + Dump(plain), "the golden holds 1 screen(s), the run 2"},
  };
  for (const auto& k : cases) {
    const std::string found = FirstDifference(k.golden, k.now);
    EXPECT_EQ(found.substr(0, k.starts.size()), k.starts) << found;
    // An empty prefix matches whatever was found, so the case without a difference needs this
    // check too.
    EXPECT_EQ(found.empty(), k.starts.empty()) << found;
  }
}

TEST(Golden, ADumpOfSeveralScreensIsKeptOneScreenAFile) {
  TempDir root("golden-root");
  const char* before = std::getenv("TIRAX_SOURCE_DIR");
  const std::string saved = before ? before : "";
  setenv("TIRAX_SOURCE_DIR", root.path().c_str(), 1);
  Video first, second;
  second.PutCell(2, 2, 'B', 0x07);
  const std::string dump = Dump(first) + Dump(second) + Dump(first);

  setenv("UPDATE_GOLDEN", "1", 1);
  EXPECT_TRUE(MatchesGoldenScreens(dump + Dump(second), "g"));
  EXPECT_TRUE(MatchesGoldenScreens(dump, "g"));  // the fourth file goes again
  unsetenv("UPDATE_GOLDEN");
  EXPECT_EQ(root.Read("g/02.txt"), Dump(second));
  EXPECT_FALSE(root.Exists("g/04.txt"));
  EXPECT_TRUE(MatchesGoldenScreens(dump, "g"));

  // Only the second screen differs from its file: the B put at 2, 2 is missing, hence row 3,
  // column 3.
  const auto changed = MatchesGoldenScreens(Dump(first) + Dump(first) + Dump(first), "g");
  EXPECT_FALSE(changed);
  EXPECT_NE(std::string(changed.message()).find("g/02.txt differs at screen 2, row 3, column 3"),
            std::string::npos)
      << changed.message();
  EXPECT_FALSE(MatchesGoldenScreens(Dump(first) + Dump(second), "g"));  // one screen short
  EXPECT_FALSE(MatchesGoldenScreens(dump + Dump(first), "g"));          // one too many
  setenv("TIRAX_SOURCE_DIR", saved.c_str(), 1);
}

}  // namespace
}  // namespace platform::fake
