#include "install/console/text_viewer.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "platform/bios/ascii.h"
#include "platform/bios/keys.h"
#include "platform/dos/dosfs.h"
#include "platform/dos/read_handle.h"

namespace console {
namespace {

constexpr int kPageRows = 24;
constexpr int kPromptRow = 25;
constexpr size_t kLineLimit = 255;
constexpr size_t kRowWidth = 80;
constexpr size_t kPromptWidth = 79;  // the last cell of row 25 is never written by the console

constexpr int kPromptSinglePage = 0;
constexpr int kPromptFirstPage = 1;
constexpr int kPromptLastPage = 2;
constexpr int kPromptMiddlePage = 3;
constexpr int kPromptPrinter = 4;
constexpr int kPromptSearch = 5;
constexpr int kPromptResults = 6;

constexpr uint8_t kCtrlZ = 0x1A;

// The lines of a DOS text file read through a handle, one at a time. A line ends at CR LF, at LF
// or at a lone CR; Ctrl-Z ends the file. A read error counts as the end: paging, search and print
// report none. The handle goes with the reader.
class TextLines {
 public:
  TextLines(platform::DosFs& dos, platform::ReadHandle handle)
      : dos_(dos), handle_(std::move(handle)) {}
  TextLines(const TextLines&) = delete;
  TextLines& operator=(const TextLines&) = delete;

  void Rewind() { SeekTo(0); }
  // Where the next line starts, counted in bytes from the file's start.
  int64_t Tell() const { return bufferAt_ + static_cast<int64_t>(next_); }
  // Goes on reading from a place Tell gave.
  void SeekTo(int64_t at) {
    // A place Tell gave is in the file; what goes wrong after shows as a read error: the end.
    static_cast<void>(dos_.Seek(handle_.get(), at, platform::DosSeekFrom::kStart, nullptr));
    bufferAt_ = at;
    next_ = filled_ = 0;
    ended_ = false;
  }
  bool AtEnd() { return Peek() < 0; }
  // The next line without its line end, cut to 255 characters; empty once the end is reached.
  std::string Next() {
    std::string line;
    for (int c = Get(); c >= 0; c = Get()) {
      if (c == '\n') break;
      if (c == '\r') {
        if (Peek() == '\n') Get();
        break;
      }
      if (line.size() < kLineLimit) line += static_cast<char>(c);
    }
    return line;
  }

 private:
  int Peek() {
    if (next_ == filled_ && !ended_) {
      bufferAt_ += static_cast<int64_t>(filled_);
      size_t done = 0;
      if (dos_.Read(handle_.get(), buffer_.data(), buffer_.size(), &done) != 0) done = 0;
      next_ = 0;
      filled_ = done;
      ended_ = done == 0;
    }
    if (next_ == filled_) return -1;
    const uint8_t c = buffer_[next_];
    if (c == kCtrlZ) {
      ended_ = true;
      next_ = filled_;
      return -1;
    }
    return c;
  }
  int Get() {
    const int c = Peek();
    if (c >= 0) ++next_;
    return c;
  }

  platform::DosFs& dos_;
  platform::ReadHandle handle_;
  std::array<uint8_t, 4096> buffer_{};
  int64_t bufferAt_ = 0;  // the file position of buffer_[0]
  size_t next_ = 0, filled_ = 0;
  bool ended_ = false;
};

// Puts text into the cells of row from column on, in the current attribute, and leaves the cursor
// where writing it as console output would: after its last character, on the next row's first
// column once a whole row is written. Cells are set directly: control characters show as their
// glyphs, and nothing wraps or scrolls.
void PutCells(ConsoleState& console, int column, int row, std::string_view text) {
  auto& video = console.machine.video;
  const uint8_t attribute = console.machine.console.attribute;
  for (size_t i = 0; i < text.size(); ++i) {
    const int c = column + static_cast<int>(i);
    if (c < 1 || c > platform::Video::kColumns) continue;
    video.PutCell(row - 1, c - 1, static_cast<uint8_t>(text[i]), attribute);
  }
  const int after = column + static_cast<int>(text.size());
  if (after <= platform::Video::kColumns)
    console.machine.console.GotoXY(after, row);
  else if (row < platform::Video::kRows)
    console.machine.console.GotoXY(1, row + 1);
}

void SetPromptColours(ViewerContext& v) {
  SetColour(v.console, v.colours.promptForeground, v.colours.promptBackground);
}

// A prompt four columns left of the centre of 79.
std::string Composed(const std::string& prompt) {
  const int c = CentrePad(static_cast<int8_t>(kPromptWidth), prompt);
  std::string row(static_cast<size_t>(std::max(c - 4, 0)), ' ');
  row += prompt;
  row.append(static_cast<size_t>(std::max(c, 0) + 4), ' ');
  return row.substr(0, kPromptWidth);
}

std::string BaseName(std::string_view path) {
  const size_t cut = path.find_last_of("\\:");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string CutToRow(std::string line) {
  if (line.size() > kRowWidth) line.resize(kRowWidth);
  return line;
}

// pageStarts holds where each page's first line starts, from the count of the lines: a page is
// read from there instead of from the file's start past all the lines before it.
void ShowPage(ViewerContext& v, TextLines& file, const std::vector<int64_t>& pageStarts, int page,
              int pages) {
  file.SeekTo(page - 1 < static_cast<int>(pageStarts.size()) ? pageStarts[page - 1] : 0);
  for (int row = 1; row <= kPageRows; ++row)
    ViewerLine(v, row, page, pages, CutToRow(file.Next()), ViewerRowKind::kText);
  ViewerLine(v, kPromptRow, page, pages, "", ViewerRowKind::kPagePrompt);
}

void Search(ViewerContext& v, TextLines& file, int page, int pages) {
  ViewerLine(v, kPromptRow, page, pages, "", ViewerRowKind::kSearchPrompt);
  const uint8_t key = LineEditor(v.console, v.editField);
  if (v.editorEnded) v.editorEnded(key);
  if (key == platform::key::kEsc) return;
  std::string needle = v.editField.text;
  needle.erase(needle.find_last_not_of(' ') + 1);

  file.Rewind();
  bool stopped = false;
  while (!stopped && !file.AtEnd()) {
    bool hit = false;
    for (int row = 1; row <= kPageRows; ++row) {
      const std::string line = CutToRow(file.Next());
      ViewerLine(v, row, page, pages, line, ViewerRowKind::kText);
      if (needle.empty()) continue;  // an empty text has no hits
      const std::string padded = line + std::string(kRowWidth - line.size(), ' ');
      const size_t at = padded.find(needle);
      if (at == std::string::npos) continue;
      SetPromptColours(v);
      PutCells(v.console, static_cast<int>(at) + 1, row, padded.substr(at, needle.size()));
      hit = true;
    }
    if (hit) {
      ViewerLine(v, kPromptRow, page, pages, "", ViewerRowKind::kResultsPrompt);
      // The whole key: an extended key's scan code is not left for the page loop to act on.
      if (v.console.machine.keyboard.ReadEvent().ch == platform::key::kEsc) stopped = true;
      SetPromptColours(v);
    }
    PutCells(v.console, 1, kPromptRow, std::string(kPromptWidth, ' '));
  }
}

void Print(ViewerContext& v, TextLines& file, int page, int pages) {
  static constexpr const char* kPorts[] = {"LPT1", "LPT2", "LPT3", "COM1", "COM2"};
  ViewerLine(v, kPromptRow, page, pages, "", ViewerRowKind::kPrinterPrompt);
  // 0 for an extended key
  const uint8_t choice =
      static_cast<uint8_t>(platform::AsciiUpperKey(v.console.machine.keyboard.ReadEvent().ch));
  if (choice < 'A' || choice > 'E') return;
  auto& dos = v.console.machine.dos;
  int device = -1;
  if (dos.Open(kPorts[choice - 'A'], platform::DosAccess::kWrite, &device) != 0) {
    v.askRetry(160, "");
    return;
  }
  bool reported = false;  // one report is enough for a port that has failed
  auto send = [&](const std::string& text) {
    size_t done = 0;
    if (dos.Write(device, text.data(), text.size(), &done) == 0) return true;
    reported = true;
    return v.askRetry(160, "");
  };
  file.Rewind();
  while (!file.AtEnd()) {
    if (!send(file.Next() + "\r\n")) break;  // ESC abandons the job; the form feed still goes
  }
  size_t done = 0;
  const std::string formFeed = "\f\r\n";
  const bool fed = dos.Write(device, formFeed.data(), formFeed.size(), &done) == 0;
  // A piped port reports its command's failure only when it is closed; the user hears of it.
  const bool closed = dos.Close(device) == 0;
  if ((!fed || !closed) && !reported) v.askRetry(160, "");
}

}  // namespace

void ViewerLine(ViewerContext& v, int row, int page, int pages, std::string_view text,
                ViewerRowKind kind) {
  SetPromptColours(v);
  if (kind == ViewerRowKind::kText) {
    SetColour(v.console, v.colours.textForeground, v.colours.textBackground);
    std::string line(text.substr(0, kRowWidth));
    line.resize(kRowWidth, ' ');
    PutCells(v.console, 1, row, line);
    return;
  }
  PutCells(v.console, 1, kPromptRow, std::string(kPromptWidth, ' '));
  switch (kind) {
    case ViewerRowKind::kPagePrompt: {
      const int index = pages == 1                   ? kPromptSinglePage
                        : pages > 1 && page == 1     ? kPromptFirstPage
                        : pages > 1 && page == pages ? kPromptLastPage
                                                     : kPromptMiddlePage;
      PutCells(v.console, 1, kPromptRow, Composed(v.messageLine(index)));
      std::string counter = std::to_string(page) + "/" + std::to_string(pages);
      if (page < 10 || pages < 10) counter += ' ';
      // Columns 75 to 79; a longer counter (100 pages and more) ends on column 79 all the same.
      const int column = std::min(75, static_cast<int>(kPromptWidth + 1 - counter.size()));
      PutCells(v.console, column, kPromptRow, counter);
      break;
    }
    case ViewerRowKind::kPrinterPrompt:
      PutCells(v.console, 1, kPromptRow, Composed(v.messageLine(kPromptPrinter)));
      break;
    case ViewerRowKind::kSearchPrompt: {
      std::string rest = v.messageLine(kPromptSearch);
      const auto dashes = std::count(rest.begin(), rest.end(), '-');
      rest.erase(std::remove(rest.begin(), rest.end(), '-'), rest.end());
      PutCells(v.console, 1, kPromptRow, rest + " ");
      v.editField.column = static_cast<int8_t>(rest.size() + 1);
      v.editField.row = kPromptRow;
      v.editField.width = static_cast<int8_t>(dashes);
      v.editField.foreground = 0;
      v.editField.background = 7;
      v.editField.text.clear();
      break;
    }
    case ViewerRowKind::kResultsPrompt:
      PutCells(v.console, 1, kPromptRow, v.messageLine(kPromptResults) + " ");
      break;
    case ViewerRowKind::kText:
      break;
  }
}

void TextViewer(ViewerContext& v, std::string_view fileName) {
  auto& dos = v.console.machine.dos;
  platform::ReadHandle handle(dos);
  while (handle.Open(fileName) != platform::kDosOk) {
    if (!v.askRetry(platform::kDosFileNotFound, BaseName(fileName))) return;
  }
  TextLines file(dos, std::move(handle));

  int lines = 0;
  std::vector<int64_t> pageStarts;
  while (!file.AtEnd()) {
    if (lines % kPageRows == 0) pageStarts.push_back(file.Tell());
    file.Next();
    ++lines;
  }
  // An empty file still has its one (blank) page.
  const int pages = std::max(lines / kPageRows + (lines % kPageRows != 0 ? 1 : 0), 1);

  SetPromptColours(v);
  v.console.machine.console.ClearScreen();
  PutCells(v.console, 1, kPromptRow, std::string(kPromptWidth, ' '));
  PutBottomRightCell(v.console, ' ', 80, 24);

  int page = 1;
  for (;;) {
    ShowPage(v, file, pageStarts, page, pages);
    bool redraw = false;
    while (!redraw) {
      // One code at a time: an extended key's 0 is passed over and its scan code acts, so the
      // characters with the same codes (P, Q, H, I, >, B ...) act as those keys.
      switch (v.console.machine.keyboard.ReadKey()) {
        case platform::key::kEsc:
          return;
        case platform::key::kDown:
        case platform::key::kPgDn:
        case '2':
        case '3':
          if (page < pages) ++page, redraw = true;
          break;
        case platform::key::kUp:
        case platform::key::kPgUp:
        case '8':
        case '9':
          if (page > 1) --page, redraw = true;
          break;
        case platform::key::kF4:
          Search(v, file, page, pages);
          redraw = true;
          break;
        case platform::key::kF8:
          Print(v, file, page, pages);
          redraw = true;
          break;
        default:
          break;
      }
    }
  }
}

}  // namespace console
