// The range tables a TIRAX user has left in the directory: sixty of them, numbered with gaps as
// they are after deleting some, one with a one-digit extension, a short one, one of 25 lines, one
// longer than 5000 lines, and two files of the user's own that only look like tables.
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "demo/range_table_text.h"
#include "demo/sample_dir.h"

namespace demo {
namespace {

constexpr double kGravityFt = 32.174;
constexpr double kSightHeightIn = 1.5;
constexpr double kCrossWindFtS = 10 * 5280.0 / 3600.0;

struct Point {
  double yards, velocity, energy, pathInches, windInches, seconds;
};

// A plain exponential velocity decay is enough for tables that only have to look right.
double TimeOfFlight(const Load& load, double yards) {
  const double k = load.dragPerYard;
  if (yards <= 0) return 0;
  return (std::exp(k * yards) - 1) / (k * load.muzzleVelocity) * 3.0;
}

double Drop(const Load& load, double yards) {
  const double t = TimeOfFlight(load, yards);
  return 0.5 * kGravityFt * t * t * 12.0;
}

Point At(const Load& load, double yards, int zeroYards) {
  Point p;
  p.yards = yards;
  p.velocity = load.muzzleVelocity * std::exp(-load.dragPerYard * yards);
  p.energy = load.bulletGrains * p.velocity * p.velocity / 450436.0;
  const double zeroDrop = Drop(load, zeroYards);
  p.pathInches =
      -Drop(load, yards) + (zeroDrop + kSightHeightIn) * yards / zeroYards - kSightHeightIn;
  p.seconds = TimeOfFlight(load, yards);
  p.windInches = kCrossWindFtS * (p.seconds - yards * 3.0 / load.muzzleVelocity) * 12.0;
  return p;
}

std::string Format(const char* format, auto... values) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, format, values...);
  return buffer;
}

const std::string kRule(72, '-');

void ColumnHeadings(std::string& out) {
  out += "   Range  Velocity    Energy      Path     Drift     Flght\r\n";
  out += kRule + "\r\n";
}

}  // namespace

std::string RangeTableText(const RangeTableSpec& shape) {
  const Load& load = shape.load;
  std::string out;
  // Sixteen header lines; TIRAX's own header lines all carry a marker, so none is paged.
  out += "======================================================================\r\n";
  out += "            TIRAX  Exterior Ballistics  -  Range Table\r\n";
  out += "======================================================================\r\n";
  out += "\r\n";
  out += Format("  Load              = %s\r\n", load.title);
  out += Format("  Bullet weight     = %d gr          Ballistic coeff. = %.3f (G1)\r\n",
                load.bulletGrains, load.ballisticCoefficient);
  out += Format("  Muzzle velocity   = %d ft/s      Sight height     = %.2f in\r\n",
                load.muzzleVelocity, kSightHeightIn);
  out +=
      Format("  Zero              = %d yd         Cross wind       = 10 mph\r\n", shape.zeroYards);
  out += "  Temperature       = 59 F           Altitude         = 0 ft\r\n";
  out += "  Units             = yd, ft/s, ft-lb, in, in, s\r\n";
  out += Format("  Step              = %g yd\r\n", shape.stepYards);
  out += "\r\n";
  out += ">>> Lines marked [ ] are the zero and the end of the point-blank range.\r\n";
  out += "\r\n";
  ColumnHeadings(out);

  // The point-blank range ends where the path first falls 3 inches below the line of sight.
  bool pastPointBlank = false;
  const bool wholeYards = shape.stepYards == std::floor(shape.stepYards);
  for (int i = 0; i < shape.dataLines; ++i) {
    if (i > 0 && shape.linesPerPage > 0 && i % shape.linesPerPage == 0) {
      out += "\f\r\n";
      ColumnHeadings(out);
    }
    const Point p = At(load, i * shape.stepYards, shape.zeroYards);
    std::string range = wholeYards ? Format("%8.0f", p.yards) : Format("%8.2f", p.yards);
    std::string line = range + Format("%10.0f%10.0f%10.2f%10.2f%10.3f", p.velocity, p.energy,
                                      p.pathInches, p.windInches, p.seconds);
    if (std::fabs(p.yards - shape.zeroYards) < shape.stepYards / 2) line += "  [zero]";
    if (!pastPointBlank && p.pathInches < -3.0) {
      pastPointBlank = true;
      line += "  [point-blank]";
    }
    out += line + "\r\n";
  }
  out += kRule + "\r\n";
  out += "End of table\r\n";
  return out;
}

namespace {

constexpr std::array<Load, 6> kLoads = {{
    {"308WIN", ".308 Winchester, 168 gr HPBT Match", 168, 0.462, 2650, 0.00060},
    {"223REM", ".223 Remington, 55 gr FMJ", 55, 0.243, 3240, 0.00110},
    {"65CREED", "6.5 Creedmoor, 140 gr ELD-M", 140, 0.610, 2710, 0.00045},
    {"3006SPR", ".30-06 Springfield, 150 gr SP", 150, 0.415, 2910, 0.00068},
    {"300WINMG", ".300 Win Mag, 190 gr BTHP", 190, 0.533, 2900, 0.00052},
    {"243WIN", ".243 Winchester, 95 gr SST", 95, 0.355, 3100, 0.00080},
}};

constexpr Load kRimfire = {"22LR", ".22 Long Rifle, 40 gr LRN", 40, 0.138, 1080, 0.00150};

}  // namespace

void WriteRangeTables(SampleDir& dir) {
  // The one-digit extension sorts before all others and becomes table 01.
  dir.Write("22LR.R5", RangeTableText({kRimfire, 9, 10, 50, 50}));

  // Numbers 1, 3, 4 and then every number up to 75 that is not a multiple of five.
  std::vector<int> numbers = {1, 3, 4};
  for (int n = 6; numbers.size() < 59; ++n)
    if (n % 5 != 0) numbers.push_back(n);
  for (int number : numbers) {
    // Neighbouring numbers never share a base name, so closing the gaps renames onto no file.
    RangeTableSpec shape{kLoads[static_cast<size_t>(number % 6)]};
    if (number == 1) {
      shape.dataLines = 25;
    } else if (number == 3) {
      shape.dataLines = 6001;  // longer than the 5000 lines an index starts with
      shape.stepYards = 0.25;
    } else {
      shape.dataLines = 30 + (number * 37) % 91;
      shape.stepYards = number % 2 ? 25 : 10;
    }
    char ext[8];
    std::snprintf(ext, sizeof ext, ".R%02d", number);
    dir.Write(std::string(shape.load.name) + ext, RangeTableText(shape));
  }

  // Files of the user's own that the search for tables also finds.
  dir.Write("REPORT.RTF", "{\\rtf1\\ansi Range report of the last season.\\par}\r\n");
  dir.Write("ANALYSIS.R", "drops <- read.table(\"308WIN.R01\")\r\nsummary(drops)\r\n");
}

}  // namespace demo
