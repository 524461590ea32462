// TIRAX's trajectory graphics files: the record they hold, how it is read and written, and the
// conversion between the CGA form (51 points) and the EGA form (101 points).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bios/clock.h"

namespace trajconv {

enum class TrajectoryForm { kCga, kEga };

// "CT" or "ET": the first two letters of the extension.
std::string_view FormatLetters(TrajectoryForm form);
// 51 or 101.
int PointCount(TrajectoryForm form);

struct TrajectoryPoint {
  float range = 0;   // first coordinate: position along the range
  float height = 0;  // second coordinate
  friend bool operator==(const TrajectoryPoint&, const TrajectoryPoint&) = default;
};

// Everything a file holds. The texts T1 to T5 and the numbers N1 to N20 are TIRAX's own and are
// carried over unchanged.
struct Trajectory {
  std::array<std::string, 5> texts;
  std::array<float, 20> numbers{};
  std::vector<TrajectoryPoint> points;
};

// What is wrong with a file that does not follow the format.
struct TrajectoryFault {
  int line = 0;      // line of the field at fault, from 1
  std::string what;  // e.g. "text where a number belongs (\"ABC\")"
};

// Reads a whole file of the given form. false and the fault when it is short or damaged.
bool ParseTrajectory(std::string_view bytes, TrajectoryForm form, Trajectory& out,
                     TrajectoryFault& fault);

// Whether the first bytes of a file begin as a trajectory does: a line of text, then a line
// holding one number (T1, N1). whole: head is the whole file, so a file that ends before N1 is not
// one. A file of a trajectory's name that begins otherwise (a text of notes named NOTES.ETC) is
// someone else's.
bool BeginsLikeTrajectory(std::string_view head, bool whole);

// The file's bytes, lines ended by CR LF.
std::string FormatTrajectory(const Trajectory& trajectory);

// The other form: 51 points become 101 with the midpoints between them, 101 become 51 by keeping
// points 1, 3, ... 101. Texts and numbers are carried over.
Trajectory ConvertTrajectory(const Trajectory& source, TrajectoryForm sourceForm);

// "[Translated to NAME: mm-dd-yyyy/hh:mm:ss]", appended to T5 of the new file.
std::string TranslationStamp(std::string_view targetName, const platform::DateTime& when);

}  // namespace trajconv
