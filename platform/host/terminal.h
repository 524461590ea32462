// The real terminal through ncursesw: the 80x25 screen drawn with its CP437 glyphs and PC colours,
// keys read as DOS key codes, and the terminal given back on every way out.
#pragma once

#include <bitset>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/bios/backend.h"
#include "platform/host/terminal_colours.h"
#include "platform/host/terminal_keys.h"

struct screen;   // ncurses' own
struct _win_st;  // ncurses' WINDOW

namespace platform {

class TerminalBackend : public Backend {
 public:
  TerminalBackend() = default;
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  // Starts the terminal on in/out (the terminal type from TERM when termType is null). Only one
  // can be open at a time. false and a message when the terminal cannot be used.
  bool Open(std::string* error, std::FILE* in = stdin, std::FILE* out = stdout,
            const char* termType = nullptr);
  // Gives the terminal back and leaves lastScreen (if any) in its ordinary output, the shell
  // prompt to come below it.
  void Close(const Video* lastScreen);
  bool IsOpen() const { return screen_ != nullptr; }

  void Present(const Video& video) override;
  std::optional<KeyEvent> TakeKey(const Video& video, int timeoutMs) override;
  void Sleep(const Video& video, int ms) override;
  int64_t MonotonicMs() override;
  DateTime Now() override;
  void Tone(int hz) override;
  void Suspend() override;
  void Resume() override;
  void SetBreakCheck(bool on) override;
  uint8_t NaturalVideoMode() const override {
    return depth_ == ColourDepth::kNone ? Video::kModeMono : Video::kModeColour;
  }

  ColourDepth Depth() const { return depth_; }
  bool TooSmall() const { return tooSmall_; }

 private:
  using Clock = std::chrono::steady_clock;

  void SetUpColours(bool noColour);
  void DrawCell(_win_st* window, int row, int col, uint8_t ch, uint8_t attr);
  void ShowTooSmall();
  void CheckSize();
  // One read from the terminal waiting at most waitMs (negative: without limit): a key goes to
  // pending_, a resize is handled. false when nothing came.
  bool ReadInput(const Video* video, int waitMs);
  // Holds the program while the terminal is too small to show the screen.
  void WaitUntilLargeEnough(const Video& video);
  int PollWait();
  std::string AttributeSequence(uint8_t attr) const;
  void WriteScreenAsText(const Video& video);
  bool LooksEmpty(uint8_t ch, uint8_t attr) const;
  int RowsToWrite(const Video& video) const;
  // Our own drawing of the cells that differ from shown_ (see ownDrawing_), the cursor left at
  // (cursorRow, cursorCol).
  void DrawChanges(const uint8_t* memory, int cursorRow, int cursorCol, bool cursorHidden);
  bool Changed(const uint8_t* memory, int i) const;
  // Changed and not yet drawn by the drawing being made (drawnNow_).
  bool Pending(const uint8_t* memory, int i) const;
  // The bytes that draw every changed cell, those in the terminal's rendition first when
  // penFirst, and move the cursor to where it is shown; the pen follows them.
  std::string Drawing(const uint8_t* memory, bool penFirst, int cursorRow, int cursorCol,
                      bool cursorHidden);
  // Draws the pending cells in screen order, only those of attribute onlyAttr unless negative.
  void DrawPass(std::string& out, const uint8_t* memory, int onlyAttr);
  // Draws the changed cell at byte offset i, or the run of blank cells from it by erasing them;
  // the number of cells drawn.
  int DrawFrom(std::string& out, const uint8_t* memory, int i);
  // A hidden cursor stays where the drawing left it, where the terminal can hide it.
  bool CursorMoves(bool hidden) const;
  // The changed blank cells from byte offset i in its attribute, where erasing shows them.
  int ErasableRun(const uint8_t* memory, int i) const;
  void WriteGlyph(std::string& out, int row, int col, uint8_t ch, uint8_t attr);
  // The cell as the terminal now has it, in shown_ and in ncurses' picture of the screen.
  void Record(int i, uint8_t ch, uint8_t attr);
  void PlaceCursor(std::string& out, int row, int col, bool hidden);
  // The cursor from where the terminal has it to (row, col) by the shortest of its moves.
  void MoveTo(std::string& out, int row, int col);
  std::string CursorMove(int row, int col) const;
  // The moves to a row from the cursor's, and whether the cursor keeps its column after each.
  struct RowMove {
    std::string move;
    bool keepsColumn;
  };
  std::vector<RowMove> RowMoves(int row) const;
  // The moves to a column within the row from column from (-1: not known).
  std::vector<std::string> ColumnMoves(int col, int from) const;
  void ReadStrings();
  // The rendition for attr, from the one the terminal has: only the colours that change when
  // nothing else does, else all of it.
  std::string RenditionFor(uint8_t attr) const;
  void Emit(const std::string& bytes);
  void HandBackToCurses();

  ::screen* screen_ = nullptr;
  std::FILE* out_ = nullptr;
  ColourDepth depth_ = ColourDepth::kNone;
  bool pairsExplicit_ = true;
  bool utf8_ = true;
  bool tooSmall_ = false;
  bool redrawAll_ = true;
  int cursorShown_ = -1;  // what the terminal was last told: -1 nothing yet, 0 hidden, 1 shown
  int toneHz_ = 0;
  bool breakCheck_ = true;
  uint8_t shown_[Video::kBytes] = {};  // the cells as the terminal has them
  // Where the terminal takes UTF-8 and writing its last cell does not scroll, the changed cells
  // are written by us rather than by ncurses, which sets the colours back to the default at the
  // end of every update (24 bytes of a one-cell change) and sets them again for the next. The
  // rendition is kept between updates and reset only when the program stops or suspends.
  bool ownDrawing_ = false;
  // The terminal's strings for our drawing, read when it opens.
  struct Strings {
    std::string cup, home, cr, hpa, vpa, cuf, cuf1, cub, cub1, cuu, cuu1, cud, cud1, ech, op;
    std::string setaf, setab, civis, cnorm;
    bool erases = false;  // ech, and erased cells take the background colour
  };
  Strings strings_;
  int drawnAttr_ = -1;                 // the attribute the terminal's rendition is for; -1 unknown
  int drawnRow_ = -1, drawnCol_ = -1;  // the terminal's cursor; -1 unknown
  // The terminal's rendition and cursor together, to make a drawing in two ways and keep one.
  struct Pen {
    int attr, row, col;
  };
  Pen CurrentPen() const { return {drawnAttr_, drawnRow_, drawnCol_}; }
  void SetPen(const Pen& pen) {
    drawnAttr_ = pen.attr;
    drawnRow_ = pen.row;
    drawnCol_ = pen.col;
  }
  std::bitset<Video::kBytes / 2> drawnNow_;  // the cells the drawing being made has drawn
  int cursorRow_ = 0, cursorCol_ = 0;  // where the program's cursor was last shown
  bool cursorHidden_ = false;
  std::deque<KeyEvent> pending_;
  // Programs that poll the keyboard in a loop: after a run of empty polls close together, each
  // further poll waits a little for a key, so that the loop does not spin.
  int idleStreak_ = 0;
  Clock::time_point lastEmptyPoll_{};
};

}  // namespace platform
