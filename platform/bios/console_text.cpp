/*
 * Replays console output on a model of the current line and writes to the host when cells of it
 * have changed. Convert moves column_ or stores cells through Put; Flush turns them into UTF-8 at
 * a line feed, a bell and the end of the input. cells_ and tabs_ grow together, one entry per
 * cell, and the line lives on between calls until StartLine empties it.
 */
#include "platform/bios/console_text.h"

#include <algorithm>

#include "platform/bios/cp437.h"

namespace platform {
namespace {

constexpr size_t kTabStop = 8;

}  // namespace

void ConsoleTextStream::Put(char cell) {
  if (column_ < cells_.size()) {
    cells_[column_] = cell;
    // Text over part of a tab drops that cell's mark, so Flush writes what is left of the tab as
    // blanks.
    tabs_[column_] = 0;
  } else {
    cells_ += cell;
    tabs_ += '\0';
  }
  changedFrom_ = std::min(changedFrom_, column_);
  ++column_;
}

void ConsoleTextStream::Flush(std::string& out) {
  // Cursor moves alone write nothing: the CR of "10%\r" has no effect on the stream until text
  // follows it.
  if (changedFrom_ == std::string::npos) return;
  size_t from = written_;
  if (changedFrom_ < written_) {
    // Cells already out changed: the line once more from its start, over itself.
    out += '\r';
    from = 0;
  }
  for (size_t i = from; i < cells_.size(); ++i) {
    if (tabs_[i] == 'T') {
      size_t end = i + 1;
      while (end < cells_.size() && tabs_[end] == 'C') ++end;
      // A tab begun in column 2 has its stop at (2 / 8 + 1) * 8 = 8, so cells 2 to 7 must all
      // still be marked.
      if (end == (i / kTabStop + 1) * kTabStop) {
        out += '\t';
        i = end - 1;
        continue;
      }
    }
    AppendUtf8(out, Cp437Glyph(static_cast<uint8_t>(cells_[i])));
  }
  written_ = cells_.size();
  changedFrom_ = std::string::npos;
}

std::string ConsoleTextStream::Convert(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 2);
  for (const char c : cp437) {
    switch (c) {
      case '\n':
        Flush(out);
        out += '\n';
        StartLine();
        break;
      case '\r':
        column_ = 0;
        break;
      case '\b':
        if (column_ > 0) --column_;
        break;
      case '\a':
        // Text before the bell goes out first, so that the bell keeps its place in the stream.
        Flush(out);
        if (bell_) out += '\a';
        break;
      case '\t': {
        const size_t start = column_;
        const size_t stop = (column_ / kTabStop + 1) * kTabStop;
        // Only a tab that lengthens the line is written as a tab; over text it is blanks.
        const bool appended = start == cells_.size();
        while (column_ < stop) Put(' ');
        if (appended) {
          // The marks need the entries that Put has just added to tabs_.
          tabs_[start] = 'T';
          for (size_t i = start + 1; i < stop; ++i) tabs_[i] = 'C';
        }
        break;
      }
      default:
        Put(c);
        break;
    }
  }
  Flush(out);
  return out;
}

void ConsoleTextStream::StartLine() {
  cells_.clear();
  tabs_.clear();
  column_ = 0;
  written_ = 0;
  changedFrom_ = std::string::npos;
}

std::string ConsoleTextToHost(std::string_view cp437) {
  return ConsoleTextStream(false).Convert(cp437);
}

}  // namespace platform
