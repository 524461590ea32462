// The text viewer never holds the file: it notes where each page starts while it counts the lines
// and reads a page from there. These runs page from the first page to the last of long files
// (the target: 24,000 lines in at most 50 ms), next to one pass of a search and of a print.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "install/console/text_viewer.h"
#include "install/console/viewer_prompts.h"
#include "platform/exit.h"
#include "platform/fake/fake_machine.h"

namespace {

// Lines of 60 characters or so, as a manual has them.
std::string FileOfLines(int lines) {
  std::string text;
  for (int i = 1; i <= lines; ++i)
    text += "Line " + std::to_string(i) + " of the manual, with words enough to fill a row.\r\n";
  return text;
}

struct Run {
  explicit Run(const std::string& keys, int lines) : fake(keys) {
    const std::string& drive = fake.MapTempDrive('C');
    content = FileOfLines(lines);
    FILE* f = fopen((drive + "/MANUAL.TXT").c_str(), "wb");
    fwrite(content.data(), 1, content.size(), f);
    fclose(f);
  }
  // True when the viewer returned by ESC, as the keys ask.
  bool View() {
    console::ConsoleState state(fake.machine);
    console::EditField field;
    console::ViewerContext context{
        state,  {}, field, console::ViewerPrompt, [](int16_t, std::string_view) { return false; },
        nullptr};
    try {
      console::TextViewer(context, "C:\\MANUAL.TXT");
      return true;
    } catch (const platform::ProgramExit&) {
      return false;
    }
  }
  platform::fake::FakeMachine fake;
  std::string content;
};

std::string Repeat(const std::string& key, int n) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += key;
  return keys;
}

void BM_PageToTheLastPage(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const int pages = (lines + 23) / 24;
  for (auto _ : state) {
    state.PauseTiming();
    Run run(Repeat("<PgDn>", pages - 1) + "<Esc>", lines);
    state.ResumeTiming();
    if (!run.View()) state.SkipWithError("the viewer did not take every key");
    state.PauseTiming();
    if (run.fake.Row(1).find("Line " + std::to_string((pages - 1) * 24 + 1) + " ") != 0)
      state.SkipWithError("not on the last page");
    state.ResumeTiming();
  }
  state.counters["pages"] = pages;
  state.counters["timePerPage"] =
      benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_PageToTheLastPage)->Arg(3048)->Arg(24000)->Unit(benchmark::kMillisecond);

void BM_SearchWithoutHits(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  int64_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Run run("<F4>absent<Enter><Esc>", lines);
    bytes += static_cast<int64_t>(run.content.size());
    state.ResumeTiming();
    if (!run.View()) state.SkipWithError("the viewer did not take every key");
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_SearchWithoutHits)->Arg(3048)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PrintToAPort(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  int64_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Run run("<F8>a<Esc>", lines);
    bytes += static_cast<int64_t>(run.content.size());
    state.ResumeTiming();
    if (!run.View()) state.SkipWithError("the viewer did not take every key");
    state.PauseTiming();
    if (run.fake.DeviceOutput().size() != run.content.size() + 3)
      state.SkipWithError("the printer did not get the whole file");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_PrintToAPort)->Arg(3048)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
