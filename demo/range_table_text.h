// Range tables laid out as TIRAX prints them: a 16-line header, column headings and rules, data
// lines (some marked with "["), page breaks with the headings again, and a closing line.
#pragma once

#include <string>

namespace demo {

struct Load {
  const char* name;   // base of the file name, up to eight characters
  const char* title;  // what the header calls it
  int bulletGrains;
  double ballisticCoefficient;
  int muzzleVelocity;  // ft/s
  double dragPerYard;  // velocity lost per yard, as a fraction
};

struct RangeTableSpec {
  Load load;
  int dataLines = 25;
  double stepYards = 25;
  int zeroYards = 100;
  int linesPerPage = 50;  // data lines between page breaks
};

// The text of one table, lines ending in CR LF.
std::string RangeTableText(const RangeTableSpec& shape);

}  // namespace demo
