/*
 * Exercises the field reader and the line writer on short byte strings held in memory. A reader
 * test makes a chain of calls on one FieldReader, so an expectation depends on where the call
 * before it left the position. Writer tests compare the bytes produced or the cursor column, and
 * the last test feeds the writer's bytes to the reader to show that a text survives the round
 * trip.
 */
#include "utilities/trajconv/basic_stream.h"

#include <gtest/gtest.h>

namespace trajconv {
namespace {

using Status = FieldReader::Status;

TEST(FieldReaderTest, FieldsFlowAcrossLines) {
  FieldReader in(" 1             2 \r\n-.25 ,HELLO WORLD  \r\n\"A, B\" , 7\r\n");
  float v = 0;
  std::string t;
  ASSERT_EQ(in.ReadNumber(v), Status::kOk);
  EXPECT_EQ(v, 1.0f);
  ASSERT_EQ(in.ReadNumber(v), Status::kOk);
  EXPECT_EQ(v, 2.0f);
  ASSERT_EQ(in.ReadNumber(v), Status::kOk);
  EXPECT_EQ(v, -0.25f);
  EXPECT_EQ(in.FieldLine(), 2);
  ASSERT_EQ(in.ReadText(t), Status::kOk);
  EXPECT_EQ(t, "HELLO WORLD");
  ASSERT_EQ(in.ReadText(t), Status::kOk);
  // The comma between the quotes is text; the blank and comma behind the closing quote are the
  // separator, which leaves 7 as the next field.
  EXPECT_EQ(t, "A, B");
  EXPECT_EQ(in.FieldLine(), 3);
  ASSERT_EQ(in.ReadNumber(v), Status::kOk);
  EXPECT_EQ(v, 7.0f);
  EXPECT_EQ(in.ReadNumber(v), Status::kPastEnd);
  EXPECT_EQ(in.ReadText(t), Status::kPastEnd);
}

TEST(FieldReaderTest, TextAfterANumberLineStartsOnTheNextLine) {
  // The blank and the line end after a number belong to it, so an empty line is an empty text.
  FieldReader in(" 5 \r\n\r\nNEXT\r\n");
  float v = 0;
  // Not empty at the start, so that the first check fails if ReadText leaves the string untouched.
  std::string t = "x";
  ASSERT_EQ(in.ReadNumber(v), Status::kOk);
  ASSERT_EQ(in.ReadText(t), Status::kOk);
  EXPECT_EQ(t, "");
  ASSERT_EQ(in.ReadText(t), Status::kOk);
  EXPECT_EQ(t, "NEXT");
  EXPECT_EQ(in.FieldLine(), 3);
}

TEST(FieldReaderTest, TextInANumberFieldIsReported) {
  FieldReader in(" 15x \r\nthirteen\r\n");
  float v = 0;
  EXPECT_EQ(in.ReadNumber(v), Status::kNotANumber);
  EXPECT_EQ(in.FieldText(), "15x");
  // The failed read has still moved past its field, or this one would report 15x again.
  EXPECT_EQ(in.ReadNumber(v), Status::kNotANumber);
  EXPECT_EQ(in.FieldText(), "thirteen");
  EXPECT_EQ(in.FieldLine(), 2);
}

TEST(FieldReaderTest, LastFieldWithoutLineEnd) {
  FieldReader in("A\r\nTAIL [X]");
  std::string t;
  ASSERT_EQ(in.ReadText(t), Status::kOk);
  ASSERT_EQ(in.ReadText(t), Status::kOk);
  EXPECT_EQ(t, "TAIL [X]");
}

TEST(LineWriterTest, ZonesTabsAndLineEnds) {
  LineWriter out;
  out.Number(5).NextZone().Put("TEXT").EndLine();
  EXPECT_EQ(out.Bytes(), " 5            TEXT\r\n");

  LineWriter zones;
  // A field that ends exactly on a zone start moves on to the zone after it.
  zones.Put("12345678901234").NextZone().Put("X");
  // 14 characters leave the cursor at column 15, itself a zone start; the next one is 29, and X
  // moves the cursor to 30.
  EXPECT_EQ(zones.Column(), 30);
  zones.NextZone().Put("Y");
  EXPECT_EQ(zones.Column(), 44);

  LineWriter pad;
  pad.Put("  12.35").PadTo(10).Number(35).EndLine();
  EXPECT_EQ(pad.Bytes(), "  12.35   35 \r\n");

  // A field past the column stays on its line, a blank apart from the next.
  LineWriter wide;
  wide.Put("%1000000.00").PadTo(10).Number(-5);
  EXPECT_EQ(wide.Bytes(), "%1000000.00 -5 ");
}

TEST(FieldReaderTest, EveryKindOfLineEndAndCtrlZ) {
  for (const char* end : {"\r\n", "\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(end));
    const std::string e = end;
    // Ctrl-Z directly follows LAST, so that field ends with the data, and the line behind it must
    // not count as text left over.
    const std::string bytes = " 5 " + e + e + "NEXT" + e + "LAST\x1a" + e + "after the end" + e;
    FieldReader in(bytes);
    float v = 0;
    std::string t = "x";
    ASSERT_EQ(in.ReadNumber(v), Status::kOk);
    ASSERT_EQ(in.ReadText(t), Status::kOk);
    EXPECT_EQ(t, "") << "the empty line";
    ASSERT_EQ(in.ReadText(t), Status::kOk);
    EXPECT_EQ(t, "NEXT");
    EXPECT_EQ(in.FieldLine(), 3);
    ASSERT_EQ(in.ReadText(t), Status::kOk);
    EXPECT_EQ(t, "LAST");
    EXPECT_TRUE(in.AtEndOfText());
  }
}

TEST(FieldReaderTest, WhatFollowsTheLastFieldIsNamed) {
  FieldReader in("A\r\n \r\n\r\n  510.00   3 \r\nB\r\n");
  std::string t;
  ASSERT_EQ(in.ReadText(t), Status::kOk);
  EXPECT_FALSE(in.AtEndOfText());
  EXPECT_EQ(in.FieldLine(), 4);
  EXPECT_EQ(in.FieldText(), "510.00   3 ");
  FieldReader blank("A\r\n  \r\n\r\n");
  ASSERT_EQ(blank.ReadText(t), Status::kOk);
  EXPECT_TRUE(blank.AtEndOfText());
}

TEST(FieldReaderTest, AnOverflowMarkIsReadOnlyWhereAskedFor) {
  FieldReader in("%10050.00 %200000.00 %5");
  float v = 0;
  ASSERT_EQ(in.ReadNumber(v, true), Status::kOk);
  EXPECT_EQ(v, 10050.0f);
  ASSERT_EQ(in.ReadNumber(v, true), Status::kOk);
  EXPECT_EQ(v, 200000.0f);
  EXPECT_EQ(in.ReadNumber(v), Status::kNotANumber);
}

TEST(LineWriterTest, TextsThatWouldNotReadBackAreQuoted) {
  const struct {
    std::string text;
    bool afterField;
    std::string written;
  } cases[] = {
      {"MAX ORD 42 IN", false, "MAX ORD 42 IN"},
      {"Wind 10 mph, 90 deg", false, "\"Wind 10 mph, 90 deg\""},
      {"  indented", false, "\"  indented\""},
      {"trailing ", false, "\"trailing \""},
      {"", false, ""},
      {"", true, "\"\""},
      {"IN", true, "IN"},
      {"say \"hi\"", false, "say \"hi\""},
  };
  for (const auto& c : cases) {
    LineWriter out;
    if (c.afterField) out.Number(5).NextZone();
    out.Text(c.text, c.afterField).EndLine();
    const std::string prefix = c.afterField ? " 5" + std::string(12, ' ') : "";
    EXPECT_EQ(out.Bytes(), prefix + c.written + "\r\n") << c.text;
    // And it reads back as itself.
    FieldReader in(out.Bytes());
    float v = 0;
    std::string t;
    if (c.afterField) {
      ASSERT_EQ(in.ReadNumber(v), Status::kOk);
    }
    ASSERT_EQ(in.ReadText(t), Status::kOk);
    EXPECT_EQ(t, c.text);
    // Without its quotes the text with a comma would leave 90 deg unread here.
    EXPECT_TRUE(in.AtEndOfText()) << c.text;
  }
}

}  // namespace
}  // namespace trajconv
