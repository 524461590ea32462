// A script image attached to the end of the installer's own executable, so that an author's
// installer is one file: the engine runs such an image in place of the one compiled into it.
//
// Layout at the end of the file: the image's 23,709 bytes, then a trailer of 16 bytes: the mark
// "TXIMAGE1", the image size and a checksum of the image, both 32 bits little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "install/script/script_image.h"

namespace script {

inline constexpr std::string_view kAttachedMark = "TXIMAGE1";
inline constexpr size_t kAttachedTrailer = 16;

struct AttachedImage {
  enum class Found { kNone, kImage, kDamaged };
  Found found = Found::kNone;
  std::array<uint8_t, ScriptImage::kSize> bytes{};
  std::string fault;  // for kDamaged: what is wrong with it
};

// Looks at the end of a file's contents (the whole file, or at least its last image and trailer).
// fileSize is the size of the whole file.
AttachedImage FindAttachedImage(std::string_view tail, uint64_t fileSize);

// Reads the end of the file at path. A file that cannot be read has no attached image.
AttachedImage ReadAttachedImage(const std::string& path);

// The executable with the image attached; an image attached to it before is replaced.
std::string AttachImage(std::string_view executable,
                        std::span<const uint8_t, ScriptImage::kSize> image);

// The executable without an attached image (unchanged when it has none).
std::string_view WithoutAttachedImage(std::string_view executable);

}  // namespace script
