// Range table files on disk: closing the gaps in their numbers, indexing the data lines of the
// chosen one, and reading its lines back for the viewer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dosfs.h"
#include "utilities/common/renaming.h"
#include "utilities/dopeview/pager.h"

namespace dopeview {

// Renames the tables of a sorted list so that the table at position i has the number i, in an
// order in which no rename meets an existing name, and leaves each entry holding its file's
// present name. Positions above 99 are never renamed. Stops at the first rename that fails
// (described in *failure) and returns its code; 0 when all went well.
int RenumberRangeTables(platform::DosFs& dos, std::vector<std::string>& names,
                        utilities::RenameFailure* failure);

// Byte positions of a table's data lines; entry k - 1 holds where data line k starts, and where
// it ends (before its line end), so that showing a line reads that line and nothing more. Made
// with room for kInitialIndexLines and grown as far as the table needs.
struct LineIndex {
  static constexpr size_t kInitialIndexLines = 5000;
  std::vector<int32_t> positions;
  std::vector<int32_t> ends;
  void Reset();
};

// Reads the whole table once and indexes its data lines. Returns the file layer's code.
int BuildLineIndex(platform::DosFs& dos, std::string_view name, LineIndex& index);

// The chosen table, open for reading while the viewer shows it. Each line is read from its own
// position to its end. A read that fails calls onError with the code; onError
// does not return (it ends the program with a report).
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

  int LineCount() const override { return static_cast<int>(index_.positions.size()); }
  std::string Line(int number) override;

  // Bytes read from the file since it was opened.
  int64_t BytesRead() const { return bytesRead_; }

 private:
  // The line from position up to its line end, which lies no further than limit bytes on.
  std::string ReadLineAt(int64_t position, int64_t limit);

  platform::DosFs& dos_;
  const LineIndex& index_;
  std::function<void(int)> onError_;
  int handle_ = -1;
  int64_t bytesRead_ = 0;
};

}  // namespace dopeview
