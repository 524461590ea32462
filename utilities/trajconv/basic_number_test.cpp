/*
 * Checks the number forms against tables of exact strings, blanks included, because the position
 * of the sign and the padding are part of the format. FormatNumber and FormatUsing are tested on
 * their own, and so is ParseNumber with texts it has to take and texts it has to refuse. The last
 * test joins the two directions by parsing what FormatNumber wrote.
 */
#include "utilities/trajconv/basic_number.h"

#include <gtest/gtest.h>

#include <cmath>

namespace trajconv {
namespace {

// The written text includes the sign column in front, blank or "-", and the blank that ends each
// number.
struct GeneralCase {
  float value;
  const char* written;
};

TEST(FormatNumberTest, GeneralForm) {
  // Fixed form needs an exponent of at most 6 and at most seven places after the point. .0123456
  // needs exactly seven; 0.01234567 would need eight and goes to exponent form. 9999999.6f is
  // already 10000000 as a float, before FormatNumber sees it.
  const GeneralCase cases[] = {
      {0.0f, " 0 "},
      {-0.0f, " 0 "},
      {1.0f, " 1 "},
      {-1.0f, "-1 "},
      {0.25f, " .25 "},
      {-0.25f, "-.25 "},
      {0.5f, " .5 "},
      {10.0f, " 10 "},
      {100.0f, " 100 "},
      {123.4567f, " 123.4567 "},
      {-123.4567f, "-123.4567 "},
      {1234567.0f, " 1234567 "},
      {-1234567.0f, "-1234567 "},
      {12345678.0f, " 1.234568E+07 "},
      {-12345678.0f, "-1.234568E+07 "},
      // the last whole value in fixed form, the first in exponent form and the carry between
      {9999999.0f, " 9999999 "},
      {10000000.0f, " 1E+07 "},
      {9999999.6f, " 1E+07 "},
      {10000001.0f, " 1E+07 "},
      {10000010.0f, " 1.000001E+07 "},
      {-10000000.0f, "-1E+07 "},
      {2.5e10f, " 2.5E+10 "},
      {1e20f, " 1E+20 "},
      {3.4e38f, " 3.4E+38 "},
      // near the small threshold: seven places after the point are the most in fixed form
      {0.0123456f, " .0123456 "},
      {0.01234567f, " 1.234567E-02 "},
      {0.1234567f, " .1234567 "},
      {0.001f, " .001 "},
      {1e-7f, " .0000001 "},
      {-1e-7f, "-.0000001 "},
      {1.1e-7f, " 1.1E-07 "},
      {1e-8f, " 1E-08 "},
      {2.5e-20f, " 2.5E-20 "},
      {1.5e-7f, " 1.5E-07 "},
      {0.0000012f, " .0000012 "},
      {0.00000123f, " 1.23E-06 "},
      // rounding to seven digits, and values that round up to a new digit
      {1.2345678f, " 1.234568 "},
      {9.999999f, " 9.999999 "},
      {9.9999999f, " 10 "},
      {9.9999996f, " 10 "},
      {99.999999f, " 100 "},
      {0.99999999f, " 1 "},
      {0.099999999f, " .1 "},
      {-9.9999999f, "-10 "},
      {3.1415927f, " 3.141593 "},
      {250.0f, " 250 "},
      {0.1f, " .1 "},
      {-0.3f, "-.3 "},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.value), c.written) << c.value;
}

TEST(FormatNumberTest, NonFiniteValuesStayReadable) {
  // An infinity is replaced by the largest float, whose seven significant digits are shown here; a
  // NaN is written as zero.
  EXPECT_EQ(FormatNumber(INFINITY), " 3.402823E+38 ");
  EXPECT_EQ(FormatNumber(-INFINITY), "-3.402823E+38 ");
  EXPECT_EQ(FormatNumber(NAN), " 0 ");
}

// The field is intDigits wide, plus one for the point and the decimals if there are any: 4 and 2
// give 7 characters. The sign takes one of them, so -999.99 fits and -9999.99 gets the "%".
struct UsingCase {
  float value;
  int intDigits, decimals;
  const char* written;
};

TEST(FormatUsingTest, FieldsAndOverflow) {
  // 123456.789 has six digits before the point, which leaves one significant decimal: it is
  // rounded to 123456.8 and filled up to 123456.80. Rounding comes before the width check, so
  // 9999.996 becomes 10000.00 and no longer fits.
  const UsingCase cases[] = {
      {12.346f, 4, 2, "  12.35"},
      {0.0f, 4, 2, "   0.00"},
      {0.5f, 4, 2, "   0.50"},
      {0.004f, 4, 2, "   0.00"},
      {0.006f, 4, 2, "   0.01"},
      {5.0f, 4, 2, "   5.00"},
      {500.0f, 4, 2, " 500.00"},
      {9999.99f, 4, 2, "9999.99"},
      {-999.99f, 4, 2, "-999.99"},
      {-12.5f, 4, 2, " -12.50"},
      {-0.5f, 4, 2, "  -0.50"},
      {-9999.99f, 4, 2, "%-9999.99"},
      {12345.678f, 4, 2, "%12345.68"},
      {9999.996f, 4, 2, "%10000.00"},
      {123456.789f, 4, 2, "%123456.80"},
      {1234567.0f, 4, 2, "%1234567.00"},
      {12345678.0f, 4, 2, "%12345680.00"},
      {1e10f, 4, 2, "%10000000000.00"},
      // a 0 before the point only where the field has room for it
      {0.5f, 0, 2, ".50"},
      {-0.5f, 1, 2, "-.50"},
      {9.999f, 1, 2, "%10.00"},
      {7.0f, 3, 0, "  7"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatUsing(c.value, c.intDigits, c.decimals), c.written) << c.value;
}

TEST(ParseNumberTest, AcceptsTheNumericForms) {
  // A D exponent is read like an E. 1E-60 is too small for a float and gives zero rather than
  // nullopt.
  const std::pair<const char*, float> cases[] = {
      {"0", 0.0f},      {"1", 1.0f},      {"-1", -1.0f},           {".25", 0.25f},
      {"-.25", -0.25f}, {"+3", 3.0f},     {"123.4567", 123.4567f}, {"1.234568E+07", 12345680.0f},
      {"1E+07", 1e7f},  {"1e-08", 1e-8f}, {"2.5D+10", 2.5e10f},    {"5.", 5.0f},
      {"1E-60", 0.0f},
  };
  for (const auto& [text, value] : cases) {
    auto parsed = ParseNumber(text);
    ASSERT_TRUE(parsed.has_value()) << text;
    EXPECT_EQ(*parsed, value) << text;
  }
}

TEST(ParseNumberTest, RefusesWhatIsNotWhollyANumber) {
  // "inf" and "nan" are refused by the shape check, though from_chars alone would accept them.
  // "1E+39" has the right shape but exceeds a float. The "%" mark is not ParseNumber's to remove;
  // FieldReader::ReadNumber strips it when asked.
  for (const char* text : {"", "-", ".", "15x", "thirteen", "1E", "1E+", "inf", "nan", "1.2.3",
                           "%12345.68", "0x10", "1E+39", "--1", "1 2"})
    EXPECT_FALSE(ParseNumber(text).has_value()) << text;
}

TEST(ParseNumberTest, WrittenValuesReadBack) {
  for (float v : {0.25f, -123.4567f, 12345678.0f, 1.1e-7f, 9999999.0f, 0.0123456f, 3.0e38f}) {
    std::string written = FormatNumber(v);
    // Drop the sign blank and the trailing blank, as the reader does.
    std::string field = written.substr(written[0] == ' ' ? 1 : 0);
    // ParseNumber accepts no blanks, so the trailing one would make it return nullopt.
    field.pop_back();
    auto back = ParseNumber(field);
    ASSERT_TRUE(back.has_value()) << written;
    // Seven digits hold a single to within half a unit of the seventh.
    EXPECT_NEAR(*back, v, std::fabs(v) * 5e-7) << written;
  }
}

}  // namespace
}  // namespace trajconv
