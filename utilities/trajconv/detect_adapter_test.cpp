#include "utilities/trajconv/detect_adapter.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_machine.h"

namespace trajconv {
namespace {

TEST(DetectAdapterTest, ClassFromTheAdapterSetting) {
  // The setting the user gives, through the machine as main builds it.
  const std::pair<const char*, const char*> cases[] = {
      {"VGA", "VGA"}, {"VGA-MONO", "VGA"}, {"EGA", "EGA"}, {"EGA-OLD", "EGA"},
      {"CGA", "CGA"}, {"MDA", "MDA"},      {"MCGA", ""},   {"PGA", "PGA"},
  };
  for (const auto& [setting, answer] : cases) {
    platform::Environment env;
    env.Set("DOS_ADAPTER", setting);
    platform::fake::FakeMachine pc("", env);
    EXPECT_EQ(DetectAdapter(pc.machine.video), answer) << setting;
  }
}

TEST(DetectAdapterTest, WithoutEitherFunctionTheModeDecides) {
  platform::Video video;
  video.adapter = platform::Adapter::kCga;
  video.mode = 7;
  EXPECT_EQ(DetectAdapter(video), "MDA");
  video.adapter = platform::Adapter::kMda;
  video.mode = 3;
  EXPECT_EQ(DetectAdapter(video), "CGA");
  // An EGA driving a monochrome display is still an EGA.
  video.adapter = platform::Adapter::kEga;
  video.mode = 7;
  EXPECT_EQ(DetectAdapter(video), "EGA");
  video.adapter = platform::Adapter::kEgaOld;
  EXPECT_EQ(DetectAdapter(video), "EGA");
}

}  // namespace
}  // namespace trajconv
