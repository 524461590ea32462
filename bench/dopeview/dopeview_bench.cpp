// DOPEVIEW on a table of 100,000 data lines: indexing it whole, and paging through it from the
// first page to the last. Each page shown reads from the index's entry before it to its last
// line: the counters say how many bytes a page read against how many its lines hold. And the
// memory figure: a table of 300 MB of short lines (50 million of them) indexed and paged through
// in a child process, whose peak resident memory above its start is told against the table's
// size.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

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
    benchmark::DoNotOptimize(index.starts.data());
  }
  if (index.lines != kDataLines) state.SkipWithError("wrong number of data lines");
  state.counters["dataLines"] = static_cast<double>(index.lines);
  state.counters["indexBytes"] = static_cast<double>(index.starts.capacity() * sizeof(int64_t));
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
    // The page's lines come from what was read for it: asking again reads nothing.
    for (int k = 0; k < 10; ++k)
      lineBytes += static_cast<int64_t>(table.Line(shownFrom + k).size()) + 2;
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

// A /proc/self/status figure in KiB (VmRSS, VmHWM).
int64_t StatusKiB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::atoll(line.c_str() + std::strlen(field) + 1);
  return -1;
}

void BM_MemoryOnALargeTable(benchmark::State& state) {
  constexpr int64_t kLines = 50'000'000;  // "NNNN\r\n": 300 MB
  platform::fake::TempDir dir("dopeview-memory");
  {
    std::ofstream out(dir.At("HUGE.R01"), std::ios::binary);
    out << "Range\r\n-----\r\n";
    std::string block;
    for (int64_t i = 0; i < kLines; ++i) {
      char line[8];
      std::snprintf(line, sizeof line, "%04d\r\n", static_cast<int>(i % 10000));
      block += line;
      if (block.size() >= (1 << 20)) {
        out << block;
        block.clear();
      }
    }
    out << block;
  }
  const double tableBytes = static_cast<double>(std::filesystem::file_size(dir.At("HUGE.R01")));
  for (auto _ : state) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) state.SkipWithError("no pipe");
    const pid_t child = fork();
    if (child == 0) {
      close(pipeFds[0]);
      const int64_t start = StatusKiB("VmRSS:");
      platform::fake::FakeMachine fm;
      fm.machine.dos.MapDrive('C', dir.path());
      fm.machine.dos.SetCurrentPath("C:\\");
      dopeview::LineIndex index;
      int64_t result[3] = {0, 0, 0};
      if (dopeview::BuildLineIndex(fm.machine.dos, "HUGE.R01", index) == 0) {
        dopeview::TableFile table(fm.machine.dos, index, [](int) { std::abort(); });
        if (table.Open("HUGE.R01") == 0) {
          // The first page, the last, and a page every fifth of the way.
          for (int64_t k = 0; k <= 5; ++k)
            benchmark::DoNotOptimize(table.Line(static_cast<int>(
                std::max<int64_t>(1, std::min<int64_t>(k * index.lines / 5, index.lines - 9)))));
        }
        result[1] = index.lines;
        result[2] = static_cast<int64_t>(index.starts.capacity() * sizeof(int64_t));
      }
      result[0] = StatusKiB("VmHWM:") - start;
      (void)!write(pipeFds[1], result, sizeof result);
      _exit(0);
    }
    close(pipeFds[1]);
    int64_t result[3] = {-1, 0, 0};
    if (read(pipeFds[0], result, sizeof result) != sizeof result) state.SkipWithError("no answer");
    close(pipeFds[0]);
    waitpid(child, nullptr, 0);
    if (result[1] != kLines) state.SkipWithError("wrong number of data lines");
    state.counters["tableMiB"] = tableBytes / (1 << 20);
    state.counters["peakGrowthMiB"] = static_cast<double>(result[0]) / 1024;
    state.counters["indexKiB"] = static_cast<double>(result[2]) / 1024;
  }
}
BENCHMARK(BM_MemoryOnALargeTable)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
