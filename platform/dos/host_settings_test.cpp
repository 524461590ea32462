/*
 * Checks how environment variables become a HostSettings record, and how that record sets up drive
 * C:. The tests fill an Environment, run it through ParseHostSettings with a temporary directory
 * as the working directory, and compare both the fields and the error lines. Refused values are
 * also run through HostSettingsOrThrow, which has to throw for the same input. The last test
 * carries the record on into DosFs::FromHost and creates a file, so that the default C: is seen to
 * appear on the host.
 */
#include "platform/dos/host_settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

#include "platform/dos/dosfs.h"

#include "platform/fake/temp_drive.h"

namespace platform {
namespace {

TEST(HostSettings, GoodValuesAreTakenAndEmptyOnesAreNoSetting) {
  fake::TempDir d("settings");
  // A drive root has to exist already, so this file is there to bring the directory "sub" into
  // being for DOS_DRIVE_E.
  d.Write("sub/keep", "");
  d.Write("keys.txt", "<Esc>");
  Environment env;
  env.Set("HOME", "/home/someone");
  env.Set("DOS_DRIVE_D", d.path());
  env.Set("DOS_DRIVE_E", "sub");  // relative to the working directory
  env.Set("DOS_DRIVE_G", "");
  env.Set("DOS_LABEL_D", "zipped_docs");
  env.Set("DOS_SERIAL_D", "1a2B-00fF");
  env.Set("DOS_VERSION", "3.3");
  env.Set("DOS_LPT2", "|cat");
  env.Set("DOS_VIDEO_MODE", "7");
  env.Set("DOS_ADAPTER", "vga-mono");
  env.Set("DOS_TIME", "2026-12-20 09:15:00");
  env.Set("DOS_KEYS", "keys.txt");
  std::vector<std::string> errors;
  const HostSettings s = ParseHostSettings(env, d.path(), &errors);
  // The message part runs only when the check fails, so front() is not called on an empty vector.
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(s.drives['D' - 'A'], d.path());
  EXPECT_EQ(s.drives['E' - 'A'], d.path() + "/sub");
  EXPECT_EQ(s.drives['G' - 'A'], "");
  EXPECT_EQ(s.labels['D' - 'A'], "zipped_docs");
  EXPECT_FALSE(s.labels['C' - 'A']);
  // Hex digits are taken in either case, and the first group is the high half: 1a2B and 00fF give
  // 0x1A2B00FF.
  EXPECT_EQ(s.serials['D' - 'A'], 0x1A2B00FFu);
  EXPECT_FALSE(s.serials['C' - 'A']);
  ASSERT_TRUE(s.version);
  EXPECT_EQ(s.version->major, 3);
  // A single digit after the point counts as tens, so "3.3" is version 3.30 and not 3.03.
  EXPECT_EQ(s.version->minor, 30);
  // Ports are indexed in the order of kPortSettings, so 1 is DOS_LPT2.
  EXPECT_EQ(s.ports[1], "|cat");
  EXPECT_EQ(s.videoMode, 7);
  EXPECT_EQ(s.adapter, Adapter::kVgaMono);
  ASSERT_TRUE(s.startTime);
  EXPECT_EQ(s.startTime->hour, 9);
  // The path stays as it was given, unlike a relative drive root, which is made absolute.
  EXPECT_EQ(s.keysPath, "keys.txt");
  EXPECT_FALSE(s.screenPath);
  EXPECT_EQ(s.home, "/home/someone");

  // Setting the names again with empty values replaces 3.3 and vga-mono; both fields must then be
  // unset without an error line.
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
  // Opening a FIFO for writing without waiting fails with ENXIO while nobody reads it; that is the
  // system text the DOS_SCREEN case below expects.
  ASSERT_EQ(mkfifo(d.At("fifo").c_str(), 0600), 0);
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
      {"DOS_SERIAL_C", "1A2B3C4D",
       "DOS_SERIAL_C=1A2B3C4D: must be a volume serial number: two groups of 4 hexadecimal "
       "digits, 1A2B-3C4D"},
      {"DOS_SERIAL_Z", "1A2B-3C4G",
       "DOS_SERIAL_Z=1A2B-3C4G: must be a volume serial number: two groups of 4 hexadecimal "
       "digits, 1A2B-3C4D"},
      {"DOS_VIDEO_MODE", "3x", "DOS_VIDEO_MODE=3x: must be 3 (colour) or 7 (monochrome)"},
      {"DOS_DRIVE_C", d.At("a-file"),
       "DOS_DRIVE_C=" + d.At("a-file") + ": must name a directory, and that is not one"},
      {"DOS_DRIVE_D", "not-made-yet",
       "DOS_DRIVE_D=not-made-yet: must name an existing directory, and " + d.At("not-made-yet") +
           " does not exist"},
      {"DOS_KEYS", d.path(),
       "DOS_KEYS=" + d.path() + ": must name a key script file, and that is a directory"},
      {"DOS_KEYS", d.At("no-such-keys"),
       "DOS_KEYS=" + d.At("no-such-keys") + ": must name a key script file (No such file or "
                                             "directory)"},
      {"DOS_KEYS", "", "DOS_KEYS=: must name a key script file"},
      {"DOS_SCREEN", d.path(),
       "DOS_SCREEN=" + d.path() +
           ": must name a file the screens are appended to, and that is a directory"},
      {"DOS_SCREEN", d.At("gone/dump.txt"),
       "DOS_SCREEN=" + d.At("gone/dump.txt") + ": must name a file in a directory that exists"},
      {"DOS_SCREEN", d.At("a-file/dump.txt"),
       "DOS_SCREEN=" + d.At("a-file/dump.txt") +
           ": must name a file that can be written (Not a directory)"},
      // A FIFO nobody reads would hold the run at its first screen.
      {"DOS_SCREEN", d.At("fifo"),
       "DOS_SCREEN=" + d.At("fifo") +
           ": must name a file that can be written (No such device or address)"},
      {"DOS_SCREEN", "", "DOS_SCREEN=: must name a file the screens are appended to"},
  };
  // Each case gets an environment of its own, so comparing the whole vector proves that exactly
  // one line was added, with nothing from a neighbouring case.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Environment env;
    env.Set(k.name, k.value);
    std::vector<std::string> errors;
    const HostSettings s = ParseHostSettings(env, d.path(), &errors);
    EXPECT_EQ(errors, std::vector<std::string>{k.message});
    EXPECT_THROW(HostSettingsOrThrow(env, d.path()), std::invalid_argument);
    // The bad value is not taken.
    EXPECT_FALSE(s.adapter || s.version || s.videoMode || s.startTime || s.keysPath ||
                 s.screenPath);
    // Drive roots are plain strings, so a refused one shows as empty. C and D are the letters the
    // cases above give bad roots.
    EXPECT_EQ(s.drives['C' - 'A'], "");
    EXPECT_EQ(s.drives['D' - 'A'], "");
  }
  // DOS_TIME: real dates of the range DOS holds, and nothing after them.
  const std::string kTimeAllowed =
      ": must be a date and time from 1980-01-01 00:00:00 to 2107-12-31 23:59:59, such as "
      "2026-12-20 14:30:00";
  // Among these, 2026 is no leap year, and 2100 is none either, being divisible by 100 but not by
  // 400. A time needs its seconds, signs and surrounding blanks are refused, and a field may not
  // have extra digits ("012"). The empty string is an error here too, not a missing setting.
  for (const char* bad :
       {"tomorrow", "", "2026-02-30", "2026-02-29 12:00:00", "2100-02-29", "2026-04-31",
        "2026-12-20 14:30:00x", "2026-12-20 14:30:00 ", " 2026-12-20", "2026-12-20 14:30",
        "1979-12-31 23:59:59", "2108-01-01", "2026-13-01", "2026-12-20 24:00:00",
        "2026-12-20 14:60:00", "2026-12-20 14:30:60", "+2026-12-20", "2026-+1-20",
        "20260-12-20", "2026-012-20"}) {
    SCOPED_TRACE(bad);
    Environment env;
    env.Set("DOS_TIME", bad);
    std::vector<std::string> errors;
    EXPECT_FALSE(ParseHostSettings(env, d.path(), &errors).startTime);
    EXPECT_EQ(errors, std::vector<std::string>{"DOS_TIME=" + std::string(bad) + kTimeAllowed});
  }
  {
    // The value is repeated with its control bytes escaped.
    Environment env;
    env.Set("DOS_TIME", "2026-12-20\n\x1B[2J");
    std::vector<std::string> errors;
    ParseHostSettings(env, d.path(), &errors);
    // The doubled backslashes stand for one each: the newline is expected as the four characters
    // \x0A, which keeps the message on one line.
    EXPECT_EQ(errors, std::vector<std::string>{"DOS_TIME=2026-12-20\\x0A\\x1B[2J" + kTimeAllowed});
  }
  // The weekday is not in the text and has to be worked out from the date, with 0 for Sunday:
  // 1980-01-01 was a Tuesday, 2. A date alone means midnight, "T" may stand for the blank, and
  // month, day and hour may have one digit.
  const struct {
    const char* text;
    int year, month, day, hour, minute, second, weekday;
  } good[] = {
      {"2107-12-31 23:59:59", 2107, 12, 31, 23, 59, 59, 6},
      {"1980-01-01 00:00:00", 1980, 1, 1, 0, 0, 0, 2},
      {"2024-02-29T08:05:09", 2024, 2, 29, 8, 5, 9, 4},
      {"2000-02-29", 2000, 2, 29, 0, 0, 0, 2},
      {"2026-1-5 9:15:00", 2026, 1, 5, 9, 15, 0, 1},
  };
  for (const auto& g : good) {
    SCOPED_TRACE(g.text);
    Environment env;
    env.Set("DOS_TIME", g.text);
    std::vector<std::string> errors;
    const auto t = ParseHostSettings(env, d.path(), &errors).startTime;
    EXPECT_TRUE(errors.empty());
    // Stops here when nothing was parsed, since the next line dereferences the optional.
    ASSERT_TRUE(t);
    // The extra parentheses are needed: the preprocessor does not group by braces and would split
    // the macro's arguments at the commas.
    EXPECT_EQ((DateTime{g.year, g.month, g.day, g.hour, g.minute, g.second, 0, g.weekday}), *t);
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
  // Three ways to the same drive: the default path spelled out, the same with a trailing slash,
  // and an empty string, which here means that DOS_DRIVE_C is not set.
  for (const std::string& named : {home.At("dos/c"), home.At("dos/c/"), std::string()}) {
    SCOPED_TRACE(named);
    Environment env;
    env.Set("HOME", home.path());
    if (!named.empty()) env.Set("DOS_DRIVE_C", named);
    std::vector<std::string> errors;
    const HostSettings s = ParseHostSettings(env, home.path(), &errors);
    EXPECT_TRUE(errors.empty());
    // Even when named, the default is left empty in the record, which marks C: as the default
    // drive instead of a mapped directory that must exist.
    EXPECT_EQ(s.drives['C' - 'A'], "");
    DosFs dos = DosFs::FromHost(s, env);
    EXPECT_TRUE(dos.MadeOnFirstUse('C'));
    int h = -1;
    // Resolving the first path on C: goes through Ready, where MakeDirs makes "dos" and then
    // "dos/c" below the home directory.
    ASSERT_EQ(dos.Create("C:\\FIRST.TXT", &h), kDosOk);
    EXPECT_EQ(dos.Close(h), kDosOk);
    EXPECT_TRUE(home.Exists("dos/c/FIRST.TXT"));
    // Takes the directory away again, so that the next spelling also starts with it missing.
    std::filesystem::remove_all(home.At("dos"));
  }
}

}  // namespace
}  // namespace platform
