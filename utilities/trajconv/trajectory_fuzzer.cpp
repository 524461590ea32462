// Trajectory files are outside input: any bytes must read as a trajectory or as a named fault,
// and a trajectory read and translated must read back with the same texts.
// Besides the bytes as they come, they are also spliced into a well-formed file, so that the
// reading of the points and the last texts is reached as often as the first lines.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "utilities/trajconv/sample_trajectory.h"
#include "utilities/trajconv/trajectory.h"

namespace {

void Check(std::string_view bytes) {
  for (auto form : {trajconv::TrajectoryForm::kCga, trajconv::TrajectoryForm::kEga}) {
    trajconv::Trajectory t;
    trajconv::TrajectoryFault fault;
    if (!trajconv::ParseTrajectory(bytes, form, t, fault)) {
      if (fault.what.empty() || fault.line < 1) __builtin_trap();
      continue;
    }
    if (t.points.size() != static_cast<size_t>(trajconv::PointCount(form))) __builtin_trap();
    trajconv::Trajectory other = trajconv::ConvertTrajectory(t, form);
    // What is written reads back, every text as it was.
    trajconv::Trajectory back;
    const auto otherForm = form == trajconv::TrajectoryForm::kCga ? trajconv::TrajectoryForm::kEga
                                                                  : trajconv::TrajectoryForm::kCga;
    if (!trajconv::ParseTrajectory(trajconv::FormatTrajectory(other), otherForm, back, fault))
      __builtin_trap();
    if (back.texts != other.texts) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Check(bytes);
  if (size >= 2) {
    static const std::string good =
        trajconv::FormatTrajectory(trajconv::SampleTrajectory(trajconv::TrajectoryForm::kCga));
    std::string spliced = good;
    size_t at = (data[0] | data[1] << 8) % good.size();
    spliced.replace(at, std::min(size - 2, good.size() - at), bytes.substr(2));
    Check(spliced);
  }
  return 0;
}
