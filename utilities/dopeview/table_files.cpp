#include "utilities/dopeview/table_files.h"

#include <algorithm>
#include <array>
#include <set>

#include "utilities/dopeview/range_tables.h"

namespace dopeview {
namespace {

// Large reads for the one pass over the whole table; small ones for single lines.
constexpr size_t kScanChunk = 64 * 1024;
constexpr size_t kLineChunk = 128;

}  // namespace

int RenumberRangeTables(platform::DosFs& dos, std::vector<std::string>& names,
                        utilities::RenameFailure* failure) {
  const size_t last = std::min(names.size(), static_cast<size_t>(kMaxTableNumber));
  std::vector<utilities::Rename> wanted;
  for (size_t i = 1; i <= last; ++i) {
    const std::string& name = names[i - 1];
    const int number = static_cast<int>(i);
    if (CurrentTableNumber(name) != number)
      wanted.push_back({name, NumberedTableName(name, number)});
  }
  // No position is 00, so a table that steps aside under it is still a table.
  auto aside = [](const std::string& from) { return NumberedTableName(from, 0); };
  const auto plan = utilities::OrderRenames(
      std::move(wanted), std::set<std::string>(names.begin(), names.end()), aside);
  return utilities::CarryOutRenames(dos, plan, names, failure);
}

void LineIndex::Reset() {
  for (auto* v : {&positions, &ends}) {
    v->clear();
    v->shrink_to_fit();
    v->reserve(kInitialIndexLines);
  }
}

int BuildLineIndex(platform::DosFs& dos, std::string_view name, LineIndex& index) {
  index.Reset();
  int handle = -1;
  if (int code = dos.Open(name, platform::DosAccess::kRead, &handle); code != platform::kDosOk)
    return code;
  std::string buffer(kScanChunk, '\0');
  LineSplitter splitter;
  auto onLine = [&](int64_t start, int64_t end, std::string_view line) {
    if (IsLayoutLine(line)) return;
    index.positions.push_back(static_cast<int32_t>(start));
    index.ends.push_back(static_cast<int32_t>(end));
  };
  int result = platform::kDosOk;
  while (!splitter.Ended()) {
    size_t done = 0;
    result = dos.Read(handle, buffer.data(), buffer.size(), &done);
    if (result != platform::kDosOk || done == 0) break;
    splitter.Feed(std::string_view(buffer.data(), done), onLine);
  }
  splitter.Finish(onLine);
  dos.Close(handle);
  index.positions.shrink_to_fit();
  index.ends.shrink_to_fit();
  return result;
}

TableFile::TableFile(platform::DosFs& dos, const LineIndex& index, std::function<void(int)> onError)
    : dos_(dos), index_(index), onError_(std::move(onError)) {}

TableFile::~TableFile() {
  Close();
}

int TableFile::Open(std::string_view name) {
  Close();
  bytesRead_ = 0;
  return dos_.Open(name, platform::DosAccess::kRead, &handle_);
}

void TableFile::Close() {
  if (handle_ < 0) return;
  dos_.Close(handle_);
  handle_ = -1;
}

std::string TableFile::ReadLineAt(int64_t position, int64_t limit) {
  if (int code = dos_.Seek(handle_, position, platform::DosSeekFrom::kStart, nullptr);
      code != platform::kDosOk)
    onError_(code);
  std::string line;
  std::array<char, kLineChunk> chunk;
  for (int64_t left = limit;;) {
    size_t want = chunk.size();
    if (left >= 0) want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(want), left));
    if (want == 0) break;
    size_t done = 0;
    if (int code = dos_.Read(handle_, chunk.data(), want, &done); code != platform::kDosOk)
      onError_(code);
    bytesRead_ += static_cast<int64_t>(done);
    if (done == 0) break;
    std::string_view piece(chunk.data(), done);
    const size_t end = piece.find_first_of("\r\n\x1a");
    const size_t take = std::min(end, piece.size());
    if (line.size() < LineSplitter::kMaxLine)
      line.append(piece.substr(0, std::min(take, LineSplitter::kMaxLine - line.size())));
    if (end != std::string_view::npos) break;
    if (left >= 0) left -= static_cast<int64_t>(done);
  }
  return line;
}

std::vector<std::string> TableFile::Header(int count) {
  std::vector<std::string> lines;
  // The header is read the way the index was built, so both agree on where lines end.
  LineSplitter splitter;
  std::array<char, kLineChunk> chunk;
  auto onLine = [&](int64_t, int64_t, std::string_view line) {
    if (static_cast<int>(lines.size()) < count) lines.emplace_back(line);
  };
  if (int code = dos_.Seek(handle_, 0, platform::DosSeekFrom::kStart, nullptr);
      code != platform::kDosOk)
    onError_(code);
  while (static_cast<int>(lines.size()) < count && !splitter.Ended()) {
    size_t done = 0;
    if (int code = dos_.Read(handle_, chunk.data(), chunk.size(), &done); code != platform::kDosOk)
      onError_(code);
    bytesRead_ += static_cast<int64_t>(done);
    if (done == 0) break;
    splitter.Feed(std::string_view(chunk.data(), done), onLine);
  }
  splitter.Finish(onLine);
  return lines;
}

std::string TableFile::Line(int number) {
  if (number < 1 || number > LineCount()) return {};
  const size_t k = static_cast<size_t>(number - 1);
  const int64_t start = index_.positions[k];
  const int64_t length = std::min<int64_t>(index_.ends[k] - start, LineSplitter::kMaxLine);
  return ReadLineAt(start, length);
}

}  // namespace dopeview
