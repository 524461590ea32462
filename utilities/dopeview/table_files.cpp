/*
 * Puts range tables in numbered order on disk and reads their lines without holding a whole file
 * in memory. BuildLineIndex passes over a table once and notes where some of its data lines start;
 * TableFile then seeks to the nearest noted start and reads one page from there. Both use
 * LineSplitter and IsLayoutLine, and they must go on doing so, or line numbers and positions would
 * no longer match. The index has to be built from the same file that is opened.
 */
#include "utilities/dopeview/table_files.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <set>

#include "utilities/common/file_discovery.h"
#include "utilities/dopeview/range_tables.h"

namespace dopeview {
namespace {

// Large reads for the one pass over the whole table; small ones for a page and the header.
constexpr size_t kScanChunk = 64 * 1024;
constexpr size_t kPageChunk = 2048;
constexpr size_t kLineChunk = 128;

}  // namespace

// A table's place in names becomes its number, so the list must be sorted beforehand. Tables past
// the 99th keep their names.
int RenumberRangeTables(platform::DosFs& dos, std::vector<std::string>& names,
                        utilities::RenameFailure* failure) {
  const size_t last = std::min(names.size(), static_cast<size_t>(kMaxTableNumber));
  std::vector<utilities::Rename> wanted;
  for (size_t i = 1; i <= last; ++i) {
    const std::string& name = names[i - 1];
    const int number = static_cast<int>(i);
    // A one-digit table reads as 0 and so is renamed even in its right place: X.R5 in fifth place
    // becomes X.R05.
    if (CurrentTableNumber(name) != number)
      wanted.push_back({name, NumberedTableName(name, number)});
  }
  // No position is 00, so a table that steps aside under it is still a table.
  auto aside = [](const std::string& from) { return NumberedTableName(from, 0); };
  // The order matters: with A.R5 and A.R01 in the list, A.R01 must become A.R02 before A.R5 can
  // take the name A.R01.
  const auto plan = utilities::OrderRenames(
      std::move(wanted), std::set<std::string>(names.begin(), names.end()), aside);
  return utilities::CarryOutRenames(dos, plan, names, failure);
}

bool LooksLikeRangeTable(platform::DosFs& dos, std::string_view name) {
  const std::optional<std::string> head = utilities::FileHead(dos, name);
  // A file without a head result still counts as a table; an empty one does not.
  if (!head) return true;
  if (head->empty()) return false;
  for (const char ch : *head) {
    // As a signed char, codes from 0x80 up would be negative and fail the test below; as unsigned
    // they pass.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1A) return false;
  }
  return true;
}

void LineIndex::Reset() {
  starts.clear();
  starts.shrink_to_fit();
  stride = kFirstStride;
  lines = 0;
}

// Keeps starts[i] as the position of data line i * stride + 1. The stride doubles whenever the
// list is full, so memory stays bounded however long the table is.
void LineIndex::Add(int64_t position) {
  if (lines % stride == 0) {
    if (starts.size() == kMaxStarts) {
      // Full: keep the positions of every second entry, which are those of the doubled stride.
      for (size_t i = 0; 2 * i < starts.size(); ++i) starts[i] = starts[2 * i];
      starts.resize((starts.size() + 1) / 2);
      stride *= 2;
    }
    if (lines % stride == 0) starts.push_back(position);
  }
  ++lines;
}

int BuildLineIndex(platform::DosFs& dos, std::string_view name, LineIndex& index) {
  index.Reset();
  platform::ReadHandle in(dos);
  if (int code = in.Open(name); code != platform::kDosOk) return code;
  std::string buffer(kScanChunk, '\0');
  LineSplitter splitter;
  auto onLine = [&](int64_t start, int64_t, std::string_view line) {
    if (!IsLayoutLine(line)) index.Add(start);
  };
  int result = platform::kDosOk;
  while (!splitter.Ended()) {
    size_t done = 0;
    result = dos.Read(in.get(), buffer.data(), buffer.size(), &done);
    if (result != platform::kDosOk || done == 0) break;
    splitter.Feed(std::string_view(buffer.data(), done), onLine);
  }
  // Counts a last line without a line end, also after a failed read; the caller sees the failure
  // in the result.
  splitter.Finish(onLine);
  index.starts.shrink_to_fit();
  return result;
}

TableFile::TableFile(platform::DosFs& dos, const LineIndex& index, std::function<void(int)> onError)
    : dos_(dos), index_(index), onError_(std::move(onError)), handle_(dos) {}

TableFile::~TableFile() {
  Close();
}

int TableFile::Open(std::string_view name) {
  Close();
  bytesRead_ = 0;
  // 0 means no page is held, as data lines count from 1. Without this reset, lines of the table
  // opened before could be returned.
  pageFirst_ = 0;
  page_.clear();
  return handle_.Open(name);
}

void TableFile::Close() {
  handle_.Close();
}

template <class More, class OnLine>
void TableFile::FeedLines(LineSplitter& splitter, std::span<char> chunk, More more,
                          OnLine& onLine) {
  // more() is asked only between chunks, so onLine may still get lines after enough were found and
  // has to drop them itself.
  while (more() && !splitter.Ended()) {
    size_t done = 0;
    if (int code = dos_.Read(handle_.get(), chunk.data(), chunk.size(), &done);
        code != platform::kDosOk)
      onError_(code);
    bytesRead_ += static_cast<int64_t>(done);
    if (done == 0) break;
    splitter.Feed(std::string_view(chunk.data(), done), onLine);
  }
}

// Fills page_ with up to ten data lines from number on. Line has already checked the number
// against the count, which keeps the entry inside starts.
void TableFile::ReadPage(int number) {
  page_.clear();
  pageFirst_ = number;
  const int64_t entry = (number - 1) / index_.stride;
  if (int code = dos_.Seek(handle_.get(), index_.starts[static_cast<size_t>(entry)],
                           platform::DosSeekFrom::kStart, nullptr);
      code != platform::kDosOk)
    onError_(code);
  // Data lines are counted from the entry's one; those before the page are passed over.
  int64_t at = entry * index_.stride + 1;
  const int64_t last = std::min<int64_t>(int64_t{number} + kPageLines - 1, LineCount());
  LineSplitter splitter;
  auto onLine = [&](int64_t, int64_t, std::string_view line) {
    if (IsLayoutLine(line) || at > last) return;
    if (at >= number) page_.emplace_back(line);
    ++at;
  };
  std::array<char, kPageChunk> chunk;
  auto beforeEnd = [&] { return at <= last; };
  FeedLines(splitter, chunk, beforeEnd, onLine);
  // Still short of lines here means the text has ended, so what the splitter holds is a whole last
  // line and not one cut off by the chunk.
  if (at <= last) splitter.Finish(onLine);
}

// Returns the first count lines of the file, layout lines included. It moves the file position,
// which does no harm to paging because ReadPage seeks first.
std::vector<std::string> TableFile::Header(int count) {
  std::vector<std::string> lines;
  // The header is read the way the index was built, so both agree on where lines end.
  LineSplitter splitter;
  std::array<char, kLineChunk> chunk;
  auto onLine = [&](int64_t, int64_t, std::string_view line) {
    if (static_cast<int>(lines.size()) < count) lines.emplace_back(line);
  };
  if (int code = dos_.Seek(handle_.get(), 0, platform::DosSeekFrom::kStart, nullptr);
      code != platform::kDosOk)
    onError_(code);
  auto wanted = [&] { return static_cast<int>(lines.size()) < count; };
  FeedLines(splitter, chunk, wanted, onLine);
  // Once count lines are found, a line cut off by the chunk may be left over; onLine drops it
  // because the list is full.
  splitter.Finish(onLine);
  return lines;
}

int TableFile::LineCount() const {
  return static_cast<int>(std::min<int64_t>(index_.lines, std::numeric_limits<int>::max()));
}

std::string TableFile::Line(int number) {
  if (number < 1 || number > LineCount()) return {};
  if (pageFirst_ == 0 || number < pageFirst_ ||
      number - pageFirst_ >= static_cast<int>(page_.size()))
    ReadPage(number);
  const size_t k = static_cast<size_t>(number - pageFirst_);
  // A table that changed since it was indexed may hold fewer lines now.
  return k < page_.size() ? page_[k] : std::string();
}

}  // namespace dopeview
