/*
 * Finds, reads, attaches and removes a script image at the end of an executable. ReadAttachedImage
 * loads just the end of the file and leaves the verdict to FindAttachedImage, which checks mark,
 * size, length and checksum in that order. AttachImage strips an earlier attachment before it
 * appends the image and its trailer, in the layout the search expects.
 */
#include "install/script/attached_image.h"

#include <fstream>

namespace script {
namespace {

constexpr size_t kImageSize = ScriptImage::kSize;

// FNV-1a over the image: enough to tell a cut or changed image from a whole one.
uint32_t Checksum(std::span<const uint8_t> bytes) {
  // The product wraps at 32 bits, as the hash intends; unsigned arithmetic makes that well
  // defined.
  uint32_t hash = 2166136261u;
  for (uint8_t b : bytes) hash = (hash ^ b) * 16777619u;
  return hash;
}

// Goes from the highest byte down: 9D 5C 00 00 gives 5C9Dh, which is 23,709. The caller makes sure
// that four bytes are there.
uint32_t ReadWord(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  for (int k = 3; k >= 0; --k) value = value << 8 | static_cast<uint8_t>(bytes[at + k]);
  return value;
}

void AppendWord(std::string& out, uint32_t value) {
  for (int k = 0; k < 4; ++k) out += static_cast<char>(value >> (8 * k) & 0xFF);
}

bool HasTrailer(std::string_view tail) {
  // The length comes first, since the subtraction below would wrap on a shorter text.
  return tail.size() >= kAttachedTrailer &&
         tail.substr(tail.size() - kAttachedTrailer, kAttachedMark.size()) == kAttachedMark;
}

}  // namespace

AttachedImage FindAttachedImage(std::string_view tail, uint64_t fileSize) {
  AttachedImage result;
  if (!HasTrailer(tail)) return result;
  // From the mark on, every early return means damaged; only the last check passed turns it into
  // an image.
  result.found = AttachedImage::Found::kDamaged;
  const std::string_view trailer = tail.substr(tail.size() - kAttachedTrailer);
  const uint32_t size = ReadWord(trailer, 8);
  if (size != kImageSize) {
    result.fault = "the attached image says it holds " + std::to_string(size) +
                   " bytes; a script image has " + std::to_string(kImageSize);
    return result;
  }
  if (fileSize < kImageSize + kAttachedTrailer || tail.size() < kImageSize + kAttachedTrailer) {
    result.fault = "the attached image is cut short";
    return result;
  }
  const std::string_view image =
      tail.substr(tail.size() - kAttachedTrailer - kImageSize, kImageSize);
  std::copy(image.begin(), image.end(), result.bytes.begin());
  if (Checksum(result.bytes) != ReadWord(trailer, 12)) {
    result.fault = "the attached image does not match its checksum";
    return result;
  }
  result.found = AttachedImage::Found::kImage;
  return result;
}

AttachedImage ReadAttachedImage(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const std::streamoff size = in.tellg();
  if (size < 0) return {};
  // A file shorter than image and trailer is read whole, so that a cut attachment can still be
  // recognised by its mark.
  const std::streamoff wanted =
      std::min<std::streamoff>(size, static_cast<std::streamoff>(kImageSize + kAttachedTrailer));
  std::string tail(static_cast<size_t>(wanted), '\0');
  in.seekg(size - wanted);
  if (!in.read(tail.data(), wanted)) return {};
  return FindAttachedImage(tail, static_cast<uint64_t>(size));
}

std::string_view WithoutAttachedImage(std::string_view executable) {
  if (!HasTrailer(executable)) return executable;
  // Uses the size the trailer states, not kImageSize, and ignores the checksum, so a damaged
  // attachment or one of another size is removed too.
  const uint32_t size = ReadWord(executable, executable.size() - 8);
  // A size larger than what precedes the trailer would wrap the subtraction below.
  if (size > executable.size() - kAttachedTrailer) return executable;
  return executable.substr(0, executable.size() - kAttachedTrailer - size);
}

std::string AttachImage(std::string_view executable,
                        std::span<const uint8_t, ScriptImage::kSize> image) {
  std::string out(WithoutAttachedImage(executable));
  out.append(reinterpret_cast<const char*>(image.data()), image.size());
  out += kAttachedMark;
  AppendWord(out, static_cast<uint32_t>(image.size()));
  AppendWord(out, Checksum(image));
  return out;
}

}  // namespace script
