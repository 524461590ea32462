#include "utilities/trajconv/sample_trajectory.h"

#include <cmath>

namespace trajconv {

Trajectory SampleTrajectory(TrajectoryForm form, const SampleShot& shot) {
  Trajectory t;
  t.texts = {shot.title, "IN", "YARDS",
             "MAX ORD " + std::to_string(static_cast<int>(shot.peak)) + " IN", shot.note};
  // Muzzle velocity, ballistic coefficient, sight height, zero range and the like.
  t.numbers = {1,  2650, 0.462f,        1.5f, 100, 59, 29.92f, 78,        0,    10,
               90, 0,    shot.maxRange, 0,    1,   0,  0,      shot.peak, 0.5f, 168};
  const int n = PointCount(form);
  for (int k = 0; k < n; ++k) {
    float x = shot.maxRange * k / (n - 1);
    float u = x / shot.maxRange;
    // Heights to the hundredth, as a table of them would give.
    t.points.push_back({x, std::round(400 * shot.peak * u * (1 - u)) / 100});
  }
  return t;
}

}  // namespace trajconv
