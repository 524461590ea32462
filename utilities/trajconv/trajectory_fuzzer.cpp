// Trajectory files are outside input: any bytes must read as a trajectory or as a named fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "utilities/trajconv/trajectory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (auto form : {trajconv::TrajectoryForm::kCga, trajconv::TrajectoryForm::kEga}) {
    trajconv::Trajectory t;
    trajconv::TrajectoryFault fault;
    if (!trajconv::ParseTrajectory(bytes, form, t, fault)) {
      if (fault.what.empty()) __builtin_trap();
      continue;
    }
    if (t.points.size() != static_cast<size_t>(trajconv::PointCount(form))) __builtin_trap();
    trajconv::Trajectory other = trajconv::ConvertTrajectory(t, form);
    (void)trajconv::FormatTrajectory(other);
  }
  return 0;
}
