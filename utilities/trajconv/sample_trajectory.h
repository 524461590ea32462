// A plausible trajectory as TIRAX would save it, for the demo disk and for tests: range positions
// equally spaced from the muzzle to the maximum range, the height rising to its peak and falling.
#pragma once

#include <string>

#include "utilities/trajconv/trajectory.h"

namespace trajconv {

struct SampleShot {
  std::string title = ".308 WIN 168 GR HPBT";
  float maxRange = 500;  // yards
  float peak = 42.5f;    // inches above the line of sight, at mid range
  std::string note = "TEST LOAD";
};

Trajectory SampleTrajectory(TrajectoryForm form, const SampleShot& shot = {});

}  // namespace trajconv
