// DOPEVIEW on a table of 100,000 data lines: indexing it whole, and paging through it from the
// first page to the last. Each page shown reads only its own lines: the counters say how many
// bytes a page read against how many its lines hold.
#include <benchmark/benchmark.h>

#include "demo/range_table_text.h"
#include "platform/fake/fake_machine.h"
#include "platform/fake/temp_drive.h"
#include "utilities/common/basic_screen.h"
#include "utilities/dopeview/dopeview.h"
#include "utilities/dopeview/pager.h"
#include "utilities/dopeview/table_files.h"

namespace {

constexpr int kDataLines = 100000;

class BigTable {
 public:
  BigTable() {
    demo::RangeTableSpec shape{
        {"BIG", ".308 Winchester, 168 gr HPBT Match", 168, 0.462, 2650, 0.00060}};
    shape.dataLines = kDataLines;
    shape.stepYards = 0.01;
    text = demo::RangeTableText(shape);
    dir.Write("BIG.R01", text);
    fm.machine.dos.MapDrive('C', dir.path());
    fm.machine.dos.SetCurrentPath("C:\\");
  }
  platform::fake::TempDir dir{"dopeview-bench"};
  platform::fake::FakeMachine fm;
  std::string text;
};

BigTable& Table() {
  static BigTable table;
  return table;
}

void BM_IndexWholeTable(benchmark::State& state) {
  BigTable& t = Table();
  dopeview::LineIndex index;
  for (auto _ : state) {
    if (dopeview::BuildLineIndex(t.fm.machine.dos, "BIG.R01", index) != 0)
      state.SkipWithError("cannot index");
    benchmark::DoNotOptimize(index.positions.data());
  }
  if (index.positions.size() != kDataLines) state.SkipWithError("wrong number of data lines");
  state.counters["dataLines"] = static_cast<double>(index.positions.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.text.size()));
}
BENCHMARK(BM_IndexWholeTable)->Unit(benchmark::kMillisecond);

void BM_PageDownThroughTable(benchmark::State& state) {
  BigTable& t = Table();
  dopeview::LineIndex index;
  if (dopeview::BuildLineIndex(t.fm.machine.dos, "BIG.R01", index) != 0)
    state.SkipWithError("cannot index");
  utilities::BasicScreen screen(t.fm.machine);
  screen.SetTextWindow(dopeview::kPageTop, dopeview::kPageBottom);
  dopeview::TableFile table(t.fm.machine.dos, index, [](int) { std::abort(); });
  if (table.Open("BIG.R01") != 0) state.SkipWithError("cannot open");
  int64_t pages = 0;
  int64_t shownBytes = 0;
  int64_t worstExcess = 0;
  int firstLine = 1;
  for (auto _ : state) {
    // One page shown: PgDn from wherever the last one was, back to the top after the end.
    firstLine = firstLine >= kDataLines - 9 ? 1 : firstLine + 9;
    const int64_t before = table.BytesRead();
    int shownFrom = firstLine;
    dopeview::ShowPage(screen, dopeview::kBuiltInColours, table, shownFrom);
    const int64_t read = table.BytesRead() - before;
    int64_t lineBytes = 0;
    for (int k = 0; k < 10; ++k) {
      const size_t at =
          static_cast<size_t>(index.positions[static_cast<size_t>(shownFrom - 1 + k)]);
      lineBytes += static_cast<int64_t>(t.text.find("\r\n", at) - at);
    }
    shownBytes += lineBytes;
    worstExcess = std::max(worstExcess, read - lineBytes);
    ++pages;
  }
  state.counters["bytesReadPerPage"] =
      benchmark::Counter(static_cast<double>(table.BytesRead()) / static_cast<double>(pages));
  state.counters["lineBytesPerPage"] =
      benchmark::Counter(static_cast<double>(shownBytes) / static_cast<double>(pages));
  // Most bytes a page read beyond its own lines (0 when it reads exactly what it shows).
  state.counters["worstExcessBytes"] = static_cast<double>(worstExcess);
}
BENCHMARK(BM_PageDownThroughTable)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
