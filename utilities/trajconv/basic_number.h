// Numbers as TIRAX's BASIC writes and reads them in its trajectory files: single-precision values
// in the general print form (" 123.4567 ", "-.25 ", " 1.234568E+07 "), the PRINT USING field
// "####.##" with its "%" overflow, and the numeric fields INPUT # accepts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trajconv {

// The general form: a blank or "-", at most seven significant digits without trailing zeros, no
// point for whole values, no 0 before the point, exponent form for very large or small magnitudes,
// then one blank.
std::string FormatNumber(float value);

// A PRINT USING field of intDigits "#" before the point and decimals after it ("####.##" is 4, 2).
// A value that does not fit comes out whole with "%" in front.
std::string FormatUsing(float value, int intDigits, int decimals);

// A numeric field as read from a file: optional sign, digits with an optional point, an optional
// exponent (E or D). nullopt for anything else, text included, and for magnitudes beyond a single.
std::optional<float> ParseNumber(std::string_view field);

}  // namespace trajconv
