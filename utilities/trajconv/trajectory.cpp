/*
 * Turns the bytes of a trajectory file into a Trajectory record and back, and derives one form's
 * points from the other's. ParseTrajectory takes field after field from a FieldReader and stops at
 * the first fault; ConvertTrajectory works on the record alone; FormatTrajectory writes it through
 * a LineWriter. The order of the fields stands twice, in kHeader for reading and in the calls of
 * FormatTrajectory for writing, so a change to one needs the same change in the other.
 */
#include "utilities/trajconv/trajectory.h"

#include <cstdio>

#include "utilities/trajconv/basic_number.h"
#include "utilities/trajconv/basic_stream.h"

namespace trajconv {
namespace {

// The fields in reading order, as (count, kind): numbers n, or one text.
enum class Kind { kText, kNumbers };
// The counts in kHeader below add up to 20 numbers and 3 texts; T4 and T5 follow the points.
// ParseTrajectory indexes the record's arrays by running counters, so these sums must agree with
// the array sizes.
struct Group {
  Kind kind;
  int count;  // numbers in the group; 1 for a text
};
// Lines 1 to 8: T1 / N1 / N2-N8 / N9-N12 / N13, T2 / T3 / N14-N17 / N18-N20.
constexpr Group kHeader[] = {{Kind::kText, 1},    {Kind::kNumbers, 1}, {Kind::kNumbers, 7},
                             {Kind::kNumbers, 4}, {Kind::kNumbers, 1}, {Kind::kText, 1},
                             {Kind::kText, 1},    {Kind::kNumbers, 4}, {Kind::kNumbers, 3}};

std::string Quoted(const std::string& field) {
  std::string shown = field.size() > 20 ? field.substr(0, 20) + "..." : field;
  return "\"" + shown + "\"";
}

bool Fail(const FieldReader& in, FieldReader::Status status, TrajectoryFault& fault) {
  fault.line = in.FieldLine();
  if (status == FieldReader::Status::kPastEnd)
    fault.what = "the file ends too soon";
  else
    fault.what = "text where a number belongs (" + Quoted(in.FieldText()) + ")";
  return false;
}

// The range is rounded to two decimals, so 12.346 is stored as 12.35, while the height keeps the
// general number form.
void WritePoint(LineWriter& out, const TrajectoryPoint& p) {
  out.Put(FormatUsing(p.range, 4, 2)).PadTo(10).Number(p.height).EndLine();
}

std::string TwoDigits(int value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", value % 100);
  return buffer;
}

}  // namespace

std::string_view FormatLetters(TrajectoryForm form) {
  return form == TrajectoryForm::kCga ? "CT" : "ET";
}

// 101 is 2 * 51 - 1: the points of the smaller form and one midpoint in each of their 50 gaps.
int PointCount(TrajectoryForm form) {
  return form == TrajectoryForm::kCga ? 51 : 101;
}

bool ParseTrajectory(std::string_view bytes, TrajectoryForm form, Trajectory& out,
                     TrajectoryFault& fault) {
  FieldReader in(bytes);
  // Filled apart from out, which therefore stays untouched when a fault ends the reading.
  Trajectory t;
  int text = 0, number = 0;
  for (const Group& g : kHeader) {
    if (g.kind == Kind::kText) {
      auto status = in.ReadText(t.texts[text++]);
      if (status != FieldReader::Status::kOk) return Fail(in, status, fault);
      continue;
    }
    for (int i = 0; i < g.count; ++i) {
      auto status = in.ReadNumber(t.numbers[number++]);
      if (status != FieldReader::Status::kOk) return Fail(in, status, fault);
    }
  }
  t.points.resize(PointCount(form));
  for (auto& p : t.points) {
    // A first coordinate too wide for its field was written with "%" in front.
    auto status = in.ReadNumber(p.range, true);
    // The height is read only after a good range, so status and the reader still describe the
    // field that failed first.
    if (status == FieldReader::Status::kOk) status = in.ReadNumber(p.height, true);
    if (status != FieldReader::Status::kOk) return Fail(in, status, fault);
  }
  for (int i = 3; i < 5; ++i) {
    auto status = in.ReadText(t.texts[i]);
    if (status != FieldReader::Status::kOk) return Fail(in, status, fault);
  }
  // Anything after T5 means the file is not of this form: a point too many, or a text too many.
  if (!in.AtEndOfText()) {
    fault.line = in.FieldLine();
    fault.what = "text after the last field (" + Quoted(in.FieldText()) + ")";
    return false;
  }
  out = std::move(t);
  return true;
}

bool BeginsLikeTrajectory(std::string_view head, bool whole) {
  // 0x1A ends a text file under DOS; what follows it is not looked at.
  head = head.substr(0, head.find('\x1a'));
  const size_t first = head.find_first_of("\r\n");
  // A whole file without a line end has no N1; a cut head may still have one further on.
  if (first == std::string_view::npos) return !whole;
  size_t second = first + 1;
  // CR LF counts as one line end, else the LF would make the second line look empty.
  if (head[first] == '\r' && second < head.size() && head[second] == '\n') ++second;
  std::string_view line = head.substr(second);
  const size_t end = line.find_first_of("\r\n");
  // N1 may be cut in the middle here, so it is not judged.
  if (end == std::string_view::npos && !whole) return true;
  line = line.substr(0, end);
  const size_t from = line.find_first_not_of(' ');
  if (from == std::string_view::npos) return false;
  line = line.substr(from, line.find_last_not_of(' ') - from + 1);
  return ParseNumber(line).has_value();
}

std::string FormatTrajectory(const Trajectory& t) {
  LineWriter out;
  const auto& n = t.numbers;
  auto numbers = [&](int first, int count) {
    for (int i = 0; i < count; ++i) {
      if (i > 0) out.NextZone();
      out.Number(n[first + i]);
    }
  };
  out.Text(t.texts[0]).EndLine();
  numbers(0, 1);
  out.EndLine();
  numbers(1, 7);
  out.EndLine();
  numbers(8, 4);
  out.EndLine();
  numbers(12, 1);
  out.NextZone().Text(t.texts[1], true).EndLine();
  out.Text(t.texts[2]).EndLine();
  numbers(13, 4);
  out.EndLine();
  numbers(17, 3);
  out.EndLine();
  for (const auto& p : t.points) WritePoint(out, p);
  out.Text(t.texts[3]).EndLine();
  out.Text(t.texts[4]).EndLine();
  return out.Take();
}

Trajectory ConvertTrajectory(const Trajectory& source, TrajectoryForm sourceForm) {
  Trajectory target = source;
  target.points.clear();
  if (sourceForm == TrajectoryForm::kCga) {
    const auto& p = source.points;
    // Source point k lands at index 2k, with its midpoint to point k - 1 just before it.
    for (size_t k = 0; k < p.size(); ++k) {
      if (k > 0) {
        // The midpoint, summed wide so that no sum of two singles can overflow.
        auto mean = [](float a, float b) {
          return static_cast<float>((static_cast<double>(a) + b) / 2);
        };
        target.points.push_back(
            {mean(p[k - 1].range, p[k].range), mean(p[k - 1].height, p[k].height)});
      }
      target.points.push_back(p[k]);
    }
  } else {
    // Takes indices 0, 2, ... 100; as the count is odd, both end points survive.
    for (size_t k = 0; k < source.points.size(); k += 2) target.points.push_back(source.points[k]);
  }
  return target;
}

std::string TranslationStamp(std::string_view targetName, const platform::DateTime& when) {
  return "[Translated to " + std::string(targetName) + ": " + TwoDigits(when.month) + "-" +
         TwoDigits(when.day) + "-" + std::to_string(when.year) + "/" + TwoDigits(when.hour) + ":" +
         TwoDigits(when.minute) + ":" + TwoDigits(when.second) + "]";
}

}  // namespace trajconv
