// Arbitrary bytes as a range table: the index built from the file and every line read back from
// it agree with the lines the splitter finds in memory, in whatever pieces they arrive.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos/dosfs.h"
#include "platform/fake/temp_drive.h"
#include "utilities/dopeview/range_tables.h"
#include "utilities/dopeview/table_files.h"

namespace {

struct Line {
  int64_t start, end;
  std::string text;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::fake::TempDir dir("range-fuzz");
  static platform::DosFs dos = [] {
    platform::DosFs d;
    d.MapDrive('C', dir.path());
    d.SetCurrentPath("C:\\");
    return d;
  }();
  if (size == 0) return 0;
  // The first byte chooses the piece size the splitter is fed in.
  const size_t piece = 1 + data[0] % 64;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  std::vector<Line> dataLines;
  dopeview::LineSplitter splitter;
  int64_t previousEnd = -1;
  auto onLine = [&](int64_t start, int64_t end, std::string_view line) {
    if (start < 0 || end < start || start <= previousEnd || end > static_cast<int64_t>(text.size()))
      std::abort();
    previousEnd = end;
    if (line.size() > dopeview::LineSplitter::kMaxLine) std::abort();
    if (!dopeview::IsLayoutLine(line)) dataLines.push_back({start, end, std::string(line)});
  };
  for (size_t i = 0; i < text.size(); i += piece)
    splitter.Feed(std::string_view(text).substr(i, piece), onLine);
  splitter.Finish(onLine);

  dir.Write("FUZZ.R01", text);
  dopeview::LineIndex index;
  if (dopeview::BuildLineIndex(dos, "FUZZ.R01", index) != 0) std::abort();
  if (index.lines != static_cast<int64_t>(dataLines.size())) std::abort();
  dopeview::TableFile table(dos, index, [](int) { std::abort(); });
  if (table.Open("FUZZ.R01") != 0) std::abort();
  for (size_t k = 0; k < dataLines.size(); ++k) {
    if (k % static_cast<size_t>(index.stride) == 0 &&
        index.starts[k / static_cast<size_t>(index.stride)] != dataLines[k].start)
      std::abort();
    if (table.Line(static_cast<int>(k + 1)) != dataLines[k].text) std::abort();
  }
  table.Header(16);
  return 0;
}
