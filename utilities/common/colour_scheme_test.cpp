#include "utilities/common/colour_scheme.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/fake/fake_machine.h"
#include "platform/fake/temp_drive.h"

namespace utilities {
namespace {

constexpr ColourScheme kBuiltIn{15, 10, 7, 1, 7};

// An executable of `size` bytes whose header gives lastPage and pages; every byte past the header
// is 0xEE except the five values written at `at` (as far as the file reaches).
std::string Exe(uint16_t lastPage, uint16_t pages, size_t size, size_t at,
                std::array<int16_t, 5> values) {
  std::string exe(size, '\xEE');
  exe[0] = 'M';
  exe[1] = 'Z';
  exe[2] = static_cast<char>(lastPage & 0xFF);
  exe[3] = static_cast<char>(lastPage >> 8);
  exe[4] = static_cast<char>(pages & 0xFF);
  exe[5] = static_cast<char>(pages >> 8);
  for (size_t i = 0; i < values.size(); ++i)
    for (size_t b = 0; b < 2; ++b)
      if (at + 2 * i + b < size)
        exe[at + 2 * i + b] = static_cast<char>((values[i] >> (8 * b)) & 0xFF);
  return exe;
}

class ColourSchemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fm.machine.dos.MapDrive('C', dir.path());
    fm.machine.dos.SetCurrentPath("C:\\");
  }
  platform::fake::TempDir dir{"colours"};
  platform::fake::FakeMachine fm;
};

TEST_F(ColourSchemeTest, RecordBehindAnImageOfWholePages) {
  // Last-page field 0: the image is all of its 3 pages, 1536 bytes; no page is taken off.
  dir.Write("TIRAX.EXE", Exe(0, 3, 1700, 1536 + 40, {14, 12, 3, 4, 5}));
  EXPECT_EQ(ReadColourScheme(fm.machine.dos, kBuiltIn), (ColourScheme{14, 12, 3, 4, 5}));
}

TEST_F(ColourSchemeTest, RecordBehindAPartlyUsedLastPage) {
  // 300 bytes used of the last of 5 pages: 4 * 512 + 300 = 2348; normal at 2388 and 2389.
  dir.Write("TIRAX.EXE", Exe(300, 5, 3000, 2388, {11, 14, -2, 2, 300}));
  EXPECT_EQ(ReadColourScheme(fm.machine.dos, kBuiltIn), (ColourScheme{11, 14, -2, 2, 300}))
      << "values are taken as they stand";
  int handle = -1;
  ASSERT_EQ(fm.machine.dos.Open("TIRAX.EXE", platform::DosAccess::kRead, &handle), 0);
  EXPECT_EQ(ExeImageSize(fm.machine.dos, handle), 2348u);
  EXPECT_EQ(fm.machine.dos.Close(handle), 0);
}

TEST_F(ColourSchemeTest, BuiltInColoursWithoutTiraxExeHere) {
  EXPECT_EQ(ReadColourScheme(fm.machine.dos, kBuiltIn), kBuiltIn);
  dir.Write("SUB/TIRAX.EXE", Exe(0, 1, 700, 552, {1, 2, 3, 4, 5}));
  EXPECT_EQ(ReadColourScheme(fm.machine.dos, kBuiltIn), kBuiltIn) << "another directory only";
  fm.machine.dos.SetCurrentPath("C:\\SUB");
  EXPECT_EQ(ReadColourScheme(fm.machine.dos, kBuiltIn), (ColourScheme{1, 2, 3, 4, 5}));
}

TEST_F(ColourSchemeTest, ValuesPastTheEndOfTheFileKeepTheirBuiltInValue) {
  // The file ends after normal and the first byte of highlight.
  dir.Write("TIRAX.EXE", Exe(0, 1, 512 + 43, 552, {9, 9, 9, 9, 9}));
  EXPECT_EQ(ReadColourScheme(fm.machine.dos, kBuiltIn), (ColourScheme{9, 10, 7, 1, 7}));
  dir.Write("TIRAX.EXE", "MZ");
  EXPECT_EQ(ReadColourScheme(fm.machine.dos, kBuiltIn), kBuiltIn) << "no whole header";
}

}  // namespace
}  // namespace utilities
