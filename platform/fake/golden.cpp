/*
 * Compares a screen dump with a stored file byte for byte, or writes the file when UPDATE_GOLDEN
 * is 1. A Video is first formatted as text and then takes the same path.
 */
#include "platform/fake/golden.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/host/headless.h"

namespace platform::fake {

::testing::AssertionResult MatchesGoldenText(const std::string& text, const std::string& path) {
  // When unset, paths start from the working directory: a.txt becomes ./a.txt.
  const char* src = std::getenv("TIRAX_SOURCE_DIR");
  std::string full = std::string(src ? src : ".") + "/" + path;
  const char* update = std::getenv("UPDATE_GOLDEN");
  // Other values, such as 0 or true, still compare.
  if (update && std::string(update) == "1") {
    std::ofstream out(full, std::ios::binary);
    out << text;
    return out ? ::testing::AssertionSuccess()
               : ::testing::AssertionFailure() << "cannot write " << full;
  }
  // Binary mode keeps line ends untranslated, as in the write above.
  std::ifstream in(full, std::ios::binary);
  if (!in)
    return ::testing::AssertionFailure()
           << "no golden file " << full << " (UPDATE_GOLDEN=1 writes it)";
  std::stringstream ss;
  ss << in.rdbuf();
  if (ss.str() == text) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "screen differs from " << path << "; it is:\n" << text;
}

::testing::AssertionResult MatchesGolden(const Video& video, const std::string& path) {
  return MatchesGoldenText(FormatScreen(video), path);
}

}  // namespace platform::fake
