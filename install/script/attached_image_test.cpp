// Images attached behind the installer's executable: found whole, reported when damaged, and
// replaced when a new one is attached.
#include "install/script/attached_image.h"

#include <gtest/gtest.h>

#include <string>

namespace script {
namespace {

std::array<uint8_t, ScriptImage::kSize> ImageOf(uint8_t fill) {
  std::array<uint8_t, ScriptImage::kSize> image;
  image.fill(fill);
  image[100] = 0x37;
  return image;
}

const std::string kProgram = std::string(
    "\x7F"
    "ELF program bytes",
    18);

AttachedImage Find(const std::string& file) {
  return FindAttachedImage(file, file.size());
}

TEST(AttachedImage, AnAttachedImageIsFoundWhole) {
  const auto image = ImageOf(0xAB);
  const std::string file = AttachImage(kProgram, image);
  const AttachedImage found = Find(file);
  ASSERT_EQ(found.found, AttachedImage::Found::kImage) << found.fault;
  EXPECT_EQ(found.bytes, image);
  EXPECT_EQ(WithoutAttachedImage(file), kProgram);
}

TEST(AttachedImage, AProgramWithoutOneHasNone) {
  EXPECT_EQ(Find(kProgram).found, AttachedImage::Found::kNone);
  EXPECT_EQ(Find("").found, AttachedImage::Found::kNone);
  EXPECT_EQ(WithoutAttachedImage(kProgram), kProgram);
}

TEST(AttachedImage, AttachingAgainReplacesTheImage) {
  const std::string once = AttachImage(kProgram, ImageOf(1));
  const std::string twice = AttachImage(once, ImageOf(2));
  EXPECT_EQ(twice.size(), once.size());
  EXPECT_EQ(Find(twice).bytes, ImageOf(2));
}

TEST(AttachedImage, DamageIsReportedAndNamed) {
  const std::string file = AttachImage(kProgram, ImageOf(0x11));
  struct Case {
    const char* name;
    std::string bytes;
    const char* says;
  };
  std::string changed = file;
  changed[kProgram.size() + 500] ^= 0x40;
  std::string wrongSize = file;
  wrongSize[wrongSize.size() - 8] = 0x10;
  const std::string cut = file.substr(file.size() - kAttachedTrailer - 100);
  const Case cases[] = {
      {"one byte changed", changed, "checksum"},
      {"a size that is not an image's", wrongSize, "holds"},
      {"the image cut short", cut, "cut short"},
  };
  for (const Case& c : cases) {
    const AttachedImage found = Find(c.bytes);
    EXPECT_EQ(found.found, AttachedImage::Found::kDamaged) << c.name;
    EXPECT_NE(found.fault.find(c.says), std::string::npos) << c.name << ": " << found.fault;
  }
}

}  // namespace
}  // namespace script
