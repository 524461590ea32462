/*
 * Finds the colours by working out from the executable's header where its load image ends and
 * seeking a fixed distance past that. The result starts as a copy of the built-in scheme and is
 * overwritten value by value, so an early return or a short read still gives a complete scheme.
 */
#include "utilities/common/colour_scheme.h"

#include <array>

#include "platform/dos/read_handle.h"
#include "utilities/common/file_discovery.h"

namespace utilities {

uint32_t ExeImageSize(platform::DosFs& dos, int handle) {
  std::array<uint8_t, 6> header{};
  size_t done = 0;
  if (dos.Seek(handle, 0, platform::DosSeekFrom::kStart, nullptr) != platform::kDosOk ||
      dos.Read(handle, header.data(), header.size(), &done) != platform::kDosOk ||
      done < header.size())
    return 0;
  const uint32_t lastPage = header[2] + 256u * header[3];
  uint32_t pages = header[4] + 256u * header[5];
  // A partly used last page is counted in pages, so it is taken off before its bytes are added: 2
  // pages with 100 used give 512 + 100 = 612.
  if (lastPage != 0) pages -= 1;
  return pages * 512u + lastPage;
}

ColourScheme ReadColourScheme(platform::DosFs& dos, const ColourScheme& builtIn) {
  ColourScheme scheme = builtIn;
  if (!FileExists(dos, kTiraxExe)) return scheme;
  platform::ReadHandle exe(dos);
  if (exe.Open(kTiraxExe) != platform::kDosOk) return scheme;
  const int handle = exe.get();
  const uint32_t imageSize = ExeImageSize(dos, handle);
  std::array<uint8_t, 10> values{};
  size_t done = 0;
  if (dos.Seek(handle, int64_t{imageSize} + kColourRecordSkip, platform::DosSeekFrom::kStart,
               nullptr) != platform::kDosOk ||
      dos.Read(handle, values.data(), values.size(), &done) != platform::kDosOk)
    done = 0;
  int16_t* fields[] = {&scheme.normal, &scheme.highlight, &scheme.thirdValue, &scheme.background,
                       &scheme.fifthValue};
  // A value is taken only when both its bytes were read: with done at 3, normal is set and
  // highlight keeps its built-in colour.
  for (size_t i = 0; i < 5 && 2 * i + 1 < done; ++i)
    *fields[i] = static_cast<int16_t>(values[2 * i] | (values[2 * i + 1] << 8));
  return scheme;
}

}  // namespace utilities
