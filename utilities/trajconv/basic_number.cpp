#include "utilities/trajconv/basic_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace trajconv {
namespace {

// The leading significant digits of a positive value and the power of ten of the first one,
// rounded to nearest from the exact binary value.
struct Digits {
  std::string digits;
  int exponent = 0;
};

Digits RoundSignificant(double value, int significant) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific,
                              significant - 1);
  std::string_view text(buffer, result.ptr - buffer);
  Digits d;
  size_t e = text.find('e');
  for (char c : text.substr(0, e))
    if (c != '.') d.digits += c;
  std::string_view exp = text.substr(e + 1);
  bool negative = exp.front() == '-';
  int magnitude = 0;
  std::from_chars(exp.data() + 1, exp.data() + exp.size(), magnitude);
  d.exponent = negative ? -magnitude : magnitude;
  return d;
}

std::string ExponentDigits(int exponent) {
  std::string digits = std::to_string(std::abs(exponent));
  if (digits.size() < 2) digits.insert(0, "0");
  return (exponent < 0 ? "-" : "+") + digits;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::string FormatNumber(float value) {
  // A single cannot overflow in the files; the largest magnitude stands in, as BASIC's overflow.
  if (std::isnan(value)) value = 0;
  if (std::isinf(value)) value = std::copysign(std::numeric_limits<float>::max(), value);
  if (value == 0) return " 0 ";
  std::string out = value < 0 ? "-" : " ";
  Digits d = RoundSignificant(std::fabs(static_cast<double>(value)), 7);
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  const int e = d.exponent;
  const int after = static_cast<int>(d.digits.size()) - 1;  // digits after the first
  if (e > 6 || after - e > 7) {
    out += d.digits[0];
    if (after > 0) out += "." + d.digits.substr(1);
    out += "E" + ExponentDigits(e);
  } else if (e < 0) {
    out += "." + std::string(-e - 1, '0') + d.digits;
  } else {
    std::string whole = d.digits.substr(0, std::min<size_t>(d.digits.size(), e + 1));
    whole.resize(e + 1, '0');
    out += whole;
    if (after > e) out += "." + d.digits.substr(e + 1);
  }
  return out + " ";
}

std::string FormatUsing(float value, int intDigits, int decimals) {
  if (std::isnan(value)) value = 0;
  if (std::isinf(value)) value = std::copysign(std::numeric_limits<float>::max(), value);
  const double magnitude = std::fabs(static_cast<double>(value));
  // A single shows at most seven significant digits: decimal places past those are zeros.
  const int first = magnitude == 0 ? -100 : RoundSignificant(magnitude, 21).exponent;
  const int shown = std::clamp(7 - (first + 1), 0, decimals);
  std::string whole, fraction;
  if (first + 1 <= 7) {
    char buffer[64];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed, shown);
    std::string_view text(buffer, result.ptr - buffer);
    size_t point = text.find('.');
    whole = std::string(text.substr(0, point));
    if (point != std::string_view::npos) fraction = std::string(text.substr(point + 1));
  } else {
    Digits d = RoundSignificant(magnitude, 7);
    whole = d.digits;
    whole.resize(d.exponent + 1, '0');
  }
  fraction.resize(decimals, '0');
  const bool zero = std::all_of(whole.begin(), whole.end(), [](char c) { return c == '0'; }) &&
                    std::all_of(fraction.begin(), fraction.end(), [](char c) { return c == '0'; });
  const std::string sign = value < 0 && !zero ? "-" : "";
  const size_t width = intDigits + (decimals > 0 ? 1 + decimals : 0);
  auto body = [&](const std::string& w) { return sign + w + (decimals > 0 ? "." + fraction : ""); };
  std::string text = body(whole);
  if (text.size() > width && whole == "0" && body("").size() <= width) text = body("");
  if (text.size() > width) return "%" + text;
  return std::string(width - text.size(), ' ') + text;
}

namespace {

bool IsSignAt(const std::string& text, size_t i) {
  return i < text.size() && (text[i] == '+' || text[i] == '-');
}

// The digits from *i on, *i moved past them; how many there were.
size_t SkipDigits(const std::string& text, size_t* i) {
  const size_t from = *i;
  while (*i < text.size() && IsDigit(text[*i])) ++*i;
  return *i - from;
}

// Whether the text is a number as BASIC writes one: a sign, digits with or without a point among
// them, an exponent after E or D. The exponent's letter is made the 'e' from_chars reads.
bool ShapeAsNumber(std::string& text) {
  size_t i = IsSignAt(text, 0) ? 1 : 0;
  size_t mantissaDigits = SkipDigits(text, &i);
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissaDigits += SkipDigits(text, &i);
  }
  if (mantissaDigits == 0) return false;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    text[i] = 'e';
    ++i;
    if (IsSignAt(text, i)) ++i;
    if (SkipDigits(text, &i) == 0) return false;
  }
  return i == text.size();
}

}  // namespace

std::optional<float> ParseNumber(std::string_view field) {
  std::string text(field);
  if (!ShapeAsNumber(text)) return std::nullopt;
  // from_chars takes no leading "+".
  const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
  const char* end = text.data() + text.size();
  float value = 0;
  auto result = std::from_chars(begin, end, value);
  if (result.ec == std::errc() && result.ptr == end) return value;
  if (result.ec == std::errc::result_out_of_range) {
    // Too small for a single reads as zero; too large is no value at all.
    double wide = 0;
    auto again = std::from_chars(begin, end, wide);
    bool small =
        again.ec == std::errc() ? std::fabs(wide) < 1 : text.find("e-") != std::string::npos;
    if (!small) return std::nullopt;
    return text[0] == '-' ? -0.0f : 0.0f;
  }
  return std::nullopt;
}

}  // namespace trajconv
