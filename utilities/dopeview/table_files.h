// Range table files on disk: closing the gaps in their numbers, indexing the data lines of the
// chosen one, and reading its lines back for the viewer.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dosfs.h"
#include "platform/dos/read_handle.h"
#include "utilities/common/renaming.h"
#include "utilities/dopeview/pager.h"

namespace dopeview {

// Renames the tables of a sorted list so that the table at position i has the number i, in an
// order in which no rename meets an existing name, and leaves each entry holding its file's
// present name. Positions above 99 are never renamed. Stops at the first rename that fails
// (described in *failure) and returns its code; 0 when all went well.
int RenumberRangeTables(platform::DosFs& dos, std::vector<std::string>& names,
                        utilities::RenameFailure* failure);

// Whether a file with a table's name holds a table: text (no NUL or other control bytes but tab,
// line ends, form feed and Ctrl-Z) in its first bytes, and not empty. A file that cannot be read
// counts, so that choosing it says why it cannot be read.
bool LooksLikeRangeTable(platform::DosFs& dos, std::string_view name);

// Where a table's pages start: the byte position of data line 1 and of every stride-th one after
// it (lines 1, 1 + stride, 1 + 2 * stride ...), and how many data lines there are. Whenever the
// positions would pass kMaxStarts, every other one is dropped and the stride doubles, so the index
// stays this small whatever the table's size; a page is read from the position before it.
struct LineIndex {
  static constexpr size_t kMaxStarts = size_t{1} << 16;
  static constexpr int64_t kFirstStride = kPageLines;
  std::vector<int64_t> starts;
  int64_t stride = kFirstStride;
  int64_t lines = 0;

  void Reset();
  // The next data line starts at position.
  void Add(int64_t position);
};

// Reads the whole table once and indexes its data lines. Returns the file layer's code.
int BuildLineIndex(platform::DosFs& dos, std::string_view name, LineIndex& index);

class LineSplitter;

// The chosen table, open for reading while the viewer shows it. A line asked for is read with
// the page from it: from the index's position before it to the page's last line, nothing kept
// but that page. A read that fails calls onError with the code; onError does not return (it ends
// the program with a report).
class TableFile : public PageSource {
 public:
  TableFile(platform::DosFs& dos, const LineIndex& index, std::function<void(int)> onError);
  ~TableFile() override;
  TableFile(const TableFile&) = delete;
  TableFile& operator=(const TableFile&) = delete;

  int Open(std::string_view name);
  void Close();

  // The first count lines of the file, layout lines and empty ones included.
  std::vector<std::string> Header(int count);

  // A table of more data lines than an int counts pages as far as an int reaches.
  int LineCount() const override;
  std::string Line(int number) override;

  // Bytes read from the file since it was opened.
  int64_t BytesRead() const { return bytesRead_; }

 private:
  // Reads the page of data lines from number on into page_.
  void ReadPage(int number);
  // Feeds the file from where it stands to splitter, a chunk at a time, while more() holds, the
  // splitter takes more and the file has more; bytesRead_ counts what was read.
  template <class More, class OnLine>
  void FeedLines(LineSplitter& splitter, std::span<char> chunk, More more, OnLine& onLine);

  platform::DosFs& dos_;
  const LineIndex& index_;
  std::function<void(int)> onError_;
  platform::ReadHandle handle_;
  int64_t bytesRead_ = 0;
  int pageFirst_ = 0;               // the data line page_ starts with; 0: none read
  std::vector<std::string> page_;  // the lines read last
};

}  // namespace dopeview
