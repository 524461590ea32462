// Golden screens: screens compared with files in the dump format, one screen per file. With
// UPDATE_GOLDEN=1 in the environment the files are written instead, so a reviewer can read the
// change in the diff. A failing comparison names the first screen, row and column that differ.
// Header-only: only the tests that compare screens need GoogleTest, not the fake machine.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bios/video.h"
#include "platform/fake/host_run.h"
#include "platform/host/headless.h"

namespace platform::fake {

// path is relative to the source tree; the golden holds one screen.
inline ::testing::AssertionResult MatchesGolden(const Video& video, const std::string& path);
inline ::testing::AssertionResult MatchesGoldenText(const std::string& text,
                                                    const std::string& path);

// A dump of several screens against the folder dir (relative to the source tree) that holds them
// one per file, 01.txt, 02.txt, ...
inline ::testing::AssertionResult MatchesGoldenScreens(const std::string& dump,
                                                       const std::string& dir);

// Where two dumps first differ: "screen 2, row 5, column 17: ..." with the row as each has it;
// empty when they are the same.
inline std::string FirstDifference(std::string_view golden, std::string_view actual);

namespace golden_detail {

inline std::string SourcePath(const std::string& path) {
  const char* src = std::getenv("TIRAX_SOURCE_DIR");
  return std::string(src ? src : ".") + "/" + path;
}

inline bool Updating() {
  const char* update = std::getenv("UPDATE_GOLDEN");
  return update && std::string(update) == "1";
}

inline std::optional<std::string> ReadFile(const std::string& full) {
  std::ifstream in(full, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline bool WriteFile(const std::string& full, const std::string& text) {
  std::ofstream out(full, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

inline std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The characters of a row of glyphs (UTF-8), one string each.
inline std::vector<std::string_view> Glyphs(std::string_view row) {
  std::vector<std::string_view> glyphs;
  for (size_t i = 0; i < row.size();) {
    size_t n = 1;
    while (i + n < row.size() && (static_cast<unsigned char>(row[i + n]) & 0xC0) == 0x80) ++n;
    glyphs.push_back(row.substr(i, n));
    i += n;
  }
  return glyphs;
}

// Where one screen first differs from the other: line 1..25 are the characters, 26..50 the
// attributes (two hex digits a cell), then the cursor line.
inline std::string ScreenDifference(int screen, std::string_view golden, std::string_view actual) {
  const auto a = Lines(golden), b = Lines(actual);
  for (size_t i = 1; i < std::max(a.size(), b.size()); ++i) {
    const std::string_view x = i < a.size() ? a[i] : "", y = i < b.size() ? b[i] : "";
    if (x == y) continue;
    std::ostringstream out;
    out << "screen " << screen << ", ";
    const int rows = Video::kRows;
    if (i <= static_cast<size_t>(rows)) {
      const auto gx = Glyphs(x), gy = Glyphs(y);
      size_t c = 0;
      while (c < gx.size() && c < gy.size() && gx[c] == gy[c]) ++c;
      out << "row " << i << ", column " << c + 1 << ": characters";
    } else if (i <= static_cast<size_t>(2 * rows)) {
      size_t c = 0;
      while (c < x.size() && c < y.size() && x[c] == y[c]) ++c;
      out << "row " << i - rows << ", column " << c / 2 + 1 << ": attributes";
    } else {
      out << "the cursor";
    }
    out << "\n  golden: " << x << "\n  now:    " << y;
    return out.str();
  }
  return "";
}

}  // namespace golden_detail

using namespace golden_detail;

inline std::string FirstDifference(std::string_view golden, std::string_view actual) {
  const auto a = DumpScreens(std::string(golden)), b = DumpScreens(std::string(actual));
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    std::string difference = ScreenDifference(static_cast<int>(i) + 1, a[i], b[i]);
    if (!difference.empty()) return difference;
  }
  if (a.size() != b.size())
    return "the golden holds " + std::to_string(a.size()) + " screen(s), the run " +
           std::to_string(b.size());
  if (golden != actual) return "the text outside the screens differs";
  return "";
}

inline ::testing::AssertionResult MatchesGoldenText(const std::string& text,
                                                    const std::string& path) {
  const std::string full = SourcePath(path);
  if (Updating())
    return WriteFile(full, text) ? ::testing::AssertionSuccess()
                                 : ::testing::AssertionFailure() << "cannot write " << full;
  const auto golden = ReadFile(full);
  if (!golden)
    return ::testing::AssertionFailure()
           << "no golden file " << full << " (UPDATE_GOLDEN=1 writes it)";
  if (*golden == text) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the screen differs from " << path << " at " << FirstDifference(*golden, text)
         << "\n(UPDATE_GOLDEN=1 rewrites it)";
}

inline ::testing::AssertionResult MatchesGolden(const Video& video, const std::string& path) {
  return MatchesGoldenText(FormatScreen(video), path);
}

inline ::testing::AssertionResult MatchesGoldenScreens(const std::string& dump,
                                                       const std::string& dir) {
  const auto screens = DumpScreens(dump);
  auto fileOf = [&dir](size_t i) {
    const std::string n = std::to_string(i + 1);
    return dir + "/" + (n.size() < 2 ? "0" : "") + n + ".txt";
  };
  if (Updating()) {
    std::filesystem::create_directories(SourcePath(dir));
    for (size_t i = 0; i < screens.size(); ++i)
      if (!WriteFile(SourcePath(fileOf(i)), std::string(screens[i])))
        return ::testing::AssertionFailure() << "cannot write " << SourcePath(fileOf(i));
    // A screen the run no longer shows is no golden of it.
    for (size_t i = screens.size(); std::filesystem::exists(SourcePath(fileOf(i))); ++i)
      std::filesystem::remove(SourcePath(fileOf(i)));
    return ::testing::AssertionSuccess();
  }
  for (size_t i = 0; i < screens.size(); ++i) {
    const auto golden = ReadFile(SourcePath(fileOf(i)));
    if (!golden)
      return ::testing::AssertionFailure()
             << "the run shows " << screens.size() << " screen(s); there is no golden " << fileOf(i)
             << " (UPDATE_GOLDEN=1 writes it)";
    if (*golden != screens[i]) {
      std::string difference = ScreenDifference(static_cast<int>(i) + 1, *golden, screens[i]);
      if (difference.empty()) difference = FirstDifference(*golden, screens[i]);
      return ::testing::AssertionFailure()
             << fileOf(i) << " differs at " << difference << "\n(UPDATE_GOLDEN=1 rewrites it)";
    }
  }
  if (std::filesystem::exists(SourcePath(fileOf(screens.size()))))
    return ::testing::AssertionFailure() << "the run shows " << screens.size() << " screen(s), but "
                                         << fileOf(screens.size()) << " holds one more";
  return ::testing::AssertionSuccess();
}

}  // namespace platform::fake
