#include "platform/dos/host_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "platform/dos/dosfs.h"

#include "platform/fake/temp_drive.h"

namespace platform {
namespace {

TEST(HostSettings, GoodValuesAreTakenAndEmptyOnesAreNoSetting) {
  fake::TempDir d("settings");
  d.Write("sub/keep", "");
  Environment env;
  env.Set("HOME", "/home/someone");
  env.Set("DOS_DRIVE_D", d.path());
  env.Set("DOS_DRIVE_E", "sub");  // relative to the working directory
  env.Set("DOS_DRIVE_G", "");
  env.Set("DOS_LABEL_D", "zipped_docs");
  env.Set("DOS_VERSION", "3.3");
  env.Set("DOS_LPT2", "|cat");
  env.Set("DOS_VIDEO_MODE", "7");
  env.Set("DOS_ADAPTER", "vga-mono");
  env.Set("DOS_TIME", "2026-12-20 09:15:00");
  env.Set("DOS_KEYS", "keys.txt");
  std::vector<std::string> errors;
  const HostSettings s = ParseHostSettings(env, d.path(), &errors);
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(s.drives['D' - 'A'], d.path());
  EXPECT_EQ(s.drives['E' - 'A'], d.path() + "/sub");
  EXPECT_EQ(s.drives['G' - 'A'], "");
  EXPECT_EQ(s.labels['D' - 'A'], "zipped_docs");
  EXPECT_FALSE(s.labels['C' - 'A']);
  ASSERT_TRUE(s.version);
  EXPECT_EQ(s.version->major, 3);
  EXPECT_EQ(s.version->minor, 30);
  EXPECT_EQ(s.ports[1], "|cat");
  EXPECT_EQ(s.videoMode, 7);
  EXPECT_EQ(s.adapter, Adapter::kVgaMono);
  ASSERT_TRUE(s.startTime);
  EXPECT_EQ(s.startTime->hour, 9);
  EXPECT_EQ(s.keysPath, "keys.txt");
  EXPECT_FALSE(s.screenPath);
  EXPECT_EQ(s.home, "/home/someone");

  env.Set("DOS_VERSION", "");
  env.Set("DOS_ADAPTER", "");
  const HostSettings unset = ParseHostSettings(env, d.path(), &errors);
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(unset.version);
  EXPECT_FALSE(unset.adapter);
}

TEST(HostSettings, EachBadValueIsOneLineNamingTheSettingItsValueAndWhatIsAllowed) {
  fake::TempDir d("settings-bad");
  d.Write("a-file", "");
  const struct {
    const char* name;
    std::string value;
    std::string message;
  } cases[] = {
      {"DOS_ADAPTER", "XGA",
       "DOS_ADAPTER=XGA: must be MDA, CGA, EGA, EGA-OLD, VGA, VGA-MONO, MCGA or PGA"},
      {"DOS_VERSION", "abc", "DOS_VERSION=abc: must be a DOS version such as 3.30 or 6.22"},
      {"DOS_VERSION", "3.300", "DOS_VERSION=3.300: must be a DOS version such as 3.30 or 6.22"},
      {"DOS_VIDEO_MODE", "9", "DOS_VIDEO_MODE=9: must be 3 (colour) or 7 (monochrome)"},
      {"DOS_VIDEO_MODE", "3x", "DOS_VIDEO_MODE=3x: must be 3 (colour) or 7 (monochrome)"},
      {"DOS_DRIVE_C", d.At("a-file"),
       "DOS_DRIVE_C=" + d.At("a-file") + ": must name a directory, and that is not one"},
      {"DOS_DRIVE_D", "not-made-yet",
       "DOS_DRIVE_D=not-made-yet: must name an existing directory, and " + d.At("not-made-yet") +
           " does not exist"},
      {"DOS_TIME", "tomorrow", "DOS_TIME=tomorrow: must look like 2026-12-20 14:30:00"},
      {"DOS_TIME", "", "DOS_TIME=: must look like 2026-12-20 14:30:00"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Environment env;
    env.Set(k.name, k.value);
    std::vector<std::string> errors;
    const HostSettings s = ParseHostSettings(env, d.path(), &errors);
    EXPECT_EQ(errors, std::vector<std::string>{k.message});
    EXPECT_THROW(HostSettingsOrThrow(env, d.path()), std::invalid_argument);
    // The bad value is not taken.
    EXPECT_FALSE(s.adapter || s.version || s.videoMode || s.startTime);
    EXPECT_EQ(s.drives['C' - 'A'], "");
    EXPECT_EQ(s.drives['D' - 'A'], "");
  }
  // Every bad value is told, not just the first.
  Environment env;
  env.Set("DOS_ADAPTER", "XGA");
  env.Set("DOS_VIDEO_MODE", "9");
  std::vector<std::string> errors;
  ParseHostSettings(env, d.path(), &errors);
  EXPECT_EQ(errors.size(), 2u);
}

// The default C: may be named as well (a profile that spells it out, a prompt that hands it on):
// missing, it is still made when first used, not refused.
TEST(HostSettings, TheDefaultDriveCNamedAndMissingIsMadeOnFirstUse) {
  fake::TempDir home("settings-home");
  for (const std::string& named : {home.At("dos/c"), home.At("dos/c/"), std::string()}) {
    SCOPED_TRACE(named);
    Environment env;
    env.Set("HOME", home.path());
    if (!named.empty()) env.Set("DOS_DRIVE_C", named);
    std::vector<std::string> errors;
    const HostSettings s = ParseHostSettings(env, home.path(), &errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(s.drives['C' - 'A'], "");
    DosFs dos = DosFs::FromHost(s, env);
    EXPECT_TRUE(dos.MadeOnFirstUse('C'));
    int h = -1;
    ASSERT_EQ(dos.Create("C:\\FIRST.TXT", &h), kDosOk);
    dos.Close(h);
    EXPECT_TRUE(home.Exists("dos/c/FIRST.TXT"));
    std::filesystem::remove_all(home.At("dos"));
  }
}

}  // namespace
}  // namespace platform
