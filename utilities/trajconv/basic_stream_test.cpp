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
  EXPECT_EQ(zones.Column(), 30);
  zones.NextZone().Put("Y");
  EXPECT_EQ(zones.Column(), 44);

  LineWriter tab;
  tab.Put("  12.35").Tab(10).Number(35).EndLine();
  EXPECT_EQ(tab.Bytes(), "  12.35   35 \r\n");

  LineWriter wide;
  wide.Put("%1000000.00").Tab(10).Put("Y");
  EXPECT_EQ(wide.Bytes(), "%1000000.00\r\n         Y");
}

}  // namespace
}  // namespace trajconv
