// Trajectory graphics files as TIRAX saves them: three of the CGA form (51 points) and two of the
// EGA form (101 points), so that TRAJCONV has something to translate on either kind of machine.
#include "demo/sample_dir.h"
#include "utilities/trajconv/sample_trajectory.h"

namespace demo {

void WriteTrajectories(SampleDir& dir) {
  using trajconv::TrajectoryForm;
  struct Sample {
    const char* name;
    TrajectoryForm form;
    trajconv::SampleShot shot;
  };
  const Sample samples[] = {
      {"308WIN.CT1", TrajectoryForm::kCga, {".308 WIN 168 GR HPBT", 500, 42.5f, "MATCH LOAD"}},
      {"308WIN.CT2", TrajectoryForm::kCga, {".308 WIN 168 GR HPBT", 800, 181.0f, "MATCH LOAD"}},
      {"223REM.CT3", TrajectoryForm::kCga, {".223 REM 55 GR SP", 400, 21.4f, "VARMINT"}},
      {"270WIN.ET1", TrajectoryForm::kEga, {".270 WIN 130 GR SP", 600, 68.3f, "HUNTING"}},
      {"3006SPR.ET2", TrajectoryForm::kEga, {".30-06 SPRG 150 GR", 700, 104.6f, "HUNTING"}},
  };
  for (const Sample& s : samples)
    dir.Write(s.name, trajconv::FormatTrajectory(trajconv::SampleTrajectory(s.form, s.shot)));
}

}  // namespace demo
