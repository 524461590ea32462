// The decoder alone, in memory: a member's code stream through the buffered sink the installer
// uses, its blocks going nowhere. The whole-process race against gzip is compare.py.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "lzw/archive_buffers.h"
#include "lzw/lzw_decoder.h"
#include "tools/lzw/lzw_encoder.h"

namespace {

std::vector<uint8_t> Text(std::size_t size) {
  std::mt19937 random(3);
  std::vector<std::string> words;
  for (int i = 0; i < 3000; ++i) {
    std::string word;
    for (int n = 2 + static_cast<int>(random() % 9); n > 0; --n)
      word += "etaoinshrdlcumwfgypb"[random() % 20];
    words.push_back(word + " ");
  }
  std::vector<uint8_t> text;
  while (text.size() < size) {
    // Small ranks far more often than large ones.
    const std::string& word = words[(random() % 3000) * (random() % 3000) / 3000];
    text.insert(text.end(), word.begin(), word.end());
    if (random() % 12 == 0) text.insert(text.end(), {'.', '\r', '\n'});
  }
  text.resize(size);
  return text;
}

std::vector<uint8_t> Binary(std::size_t size) {
  std::mt19937 random(4);
  std::vector<uint8_t> bytes;
  while (bytes.size() < size) {
    const uint32_t value = 1000 + random() % 300;
    for (uint8_t b : {uint8_t(value), uint8_t(value >> 8), uint8_t(random() % 4), uint8_t(0)}) {
      bytes.push_back(b);
    }
    if (random() % 50 == 0) bytes.insert(bytes.end(), random() % 200, 0);
  }
  bytes.resize(size);
  return bytes;
}

// The code stream in memory, lent to the decoder whole, as a buffered reader lends its block.
struct InMemory {
  const uint8_t* at;
  const uint8_t* end;
  std::pair<const uint8_t*, const uint8_t*> Window() const { return {at, end}; }
  void Take(std::size_t n) { at += n; }
};

void Decode(benchmark::State& state, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> stream;
  lzw::AppendCodeStream(data, 14, stream);
  lzw::OwnedDecoder decoder;
  if (decoder.Init(14) != lzw::kDecodeOk) state.SkipWithError("no dictionary");
  std::size_t written = 0;
  lzw::MemberWriter writer([&written](const uint8_t*, int size) {
    written += static_cast<std::size_t>(size);
    return 0;
  });
  for (auto _ : state) {
    InMemory source{stream.data(), stream.data() + stream.size()};
    const int result = lzw::DecodeStream(decoder.Get(), source, writer);
    writer.Flush();
    if (result != lzw::kStreamEnded) state.SkipWithError("damaged");
  }
  if (written != data.size() * state.iterations()) state.SkipWithError("short");
  state.SetBytesProcessed(static_cast<int64_t>(written));
}

void BM_DecodeText(benchmark::State& state) {
  static const std::vector<uint8_t> data = Text(10'000'000);
  Decode(state, data);
}
void BM_DecodeBinary(benchmark::State& state) {
  static const std::vector<uint8_t> data = Binary(10'000'000);
  Decode(state, data);
}
BENCHMARK(BM_DecodeText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBinary)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
