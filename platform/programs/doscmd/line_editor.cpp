#include "platform/programs/doscmd/line_editor.h"

#include <optional>
#include <string_view>

#include <cstdlib>

namespace platform::doscmd {
namespace {

// The glyphs of a UTF-8 text, one character each.
std::vector<std::string> Glyphs(const std::string& text) {
  std::vector<std::string> glyphs;
  for (size_t i = 0; i < text.size();) {
    size_t n = 1;
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0xF0) n = 4;
    else if (c >= 0xE0) n = 3;
    else if (c >= 0xC0) n = 2;
    glyphs.push_back(text.substr(i, n));
    i += n;
  }
  return glyphs;
}

// The key a terminal's escape sequence stands for: ESC [ params final, or ESC O final.
int SequenceKey(char introducer, const std::string& params, char final) {
  if (introducer == 'O' || params.empty() || params.find(';') != std::string::npos) {
    switch (final) {
      case 'A': return key::kUp;
      case 'B': return key::kDown;
      case 'C': return key::kRight;
      case 'D': return key::kLeft;
      case 'H': return key::kHome;
      case 'F': return key::kEnd;
      case 'P': return key::kF1;
      case 'Q': return kExtended + 60;
      case 'R': return key::kF3;
      case 'S': return kExtended + 62;
      default: break;
    }
  }
  if (final != '~') return kNoKey;
  switch (std::atoi(params.c_str())) {
    case 1: case 7: return key::kHome;
    case 2: return key::kIns;
    case 3: return key::kDel;
    case 4: case 8: return key::kEnd;
    case 5: return key::kPgUp;
    case 6: return key::kPgDn;
    case 11: return key::kF1;
    case 12: return kExtended + 60;
    case 13: return key::kF3;
    case 14: return kExtended + 62;
    case 15: return kExtended + 63;
    case 17: return key::kF6;
    case 18: return kExtended + 65;
    case 19: return kExtended + 66;
    case 20: return kExtended + 67;
    case 21: return kExtended + 68;
    default: return kNoKey;
  }
}

}  // namespace

int KeyDecoder::Byte(bool wait) {
  if (pending_ >= 0) {
    const int b = pending_;
    pending_ = -1;
    return b;
  }
  return next_(wait);
}

// A character's key: its byte, and in text the whole UTF-8 character (none for a control key).
Key KeyDecoder::CharacterKey(int b) {
  Key k{b, std::string(1, static_cast<char>(b))};
  int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  while (more-- > 0) {
    const int c = Byte(true);
    if (c < 0) break;
    k.text += static_cast<char>(c);
  }
  if (b < 0x20 || b == 0x7f) k.text.clear();
  return k;
}

// What follows an Esc: a lone Esc or a key's sequence; nothing for a sequence no DOS key has.
std::optional<Key> KeyDecoder::EscapeKey() {
  const int introducer = Byte(true);
  if (introducer != '[' && introducer != 'O') {
    // A lone Esc. What came right after it is the next key, which a user types after Esc
    // (keys in a pipe, or typed fast, follow at once); it is kept for the next call.
    if (introducer >= 0) pending_ = introducer;
    return Key{27, ""};
  }
  int c = Byte(true);
  if (introducer == '[' && c == '[') {  // the Linux console's F1 to F5: ESC [ [ A .. E
    const int f = Byte(true);
    if (f < 'A' || f > 'E') return std::nullopt;
    return Key{kExtended + 59 + (f - 'A'), ""};
  }
  std::string params;
  while (c >= 0 && ((c >= '0' && c <= '9') || c == ';')) {
    params += static_cast<char>(c);
    c = Byte(true);
  }
  if (c < 0) return Key{27, ""};
  const int code = SequenceKey(static_cast<char>(introducer), params, static_cast<char>(c));
  if (code == kNoKey) return std::nullopt;
  return Key{code, ""};
}

Key KeyDecoder::Next() {
  for (;;) {
    const int b = Byte(false);
    if (b < 0) return {};
    if (b != 0x1b) return CharacterKey(b);
    if (std::optional<Key> k = EscapeKey()) return *k;
    // A sequence no DOS key has: passed over.
  }
}

LineEditor::LineEditor(std::string prompt, const std::vector<std::string>* history)
    : prompt_(std::move(prompt)), history_(history), recalled_(history ? history->size() : 0) {}

std::string LineEditor::Line() const {
  std::string line;
  for (const std::string& g : glyphs_) line += g;
  return line;
}

std::string LineEditor::TakeOutput() {
  std::string out;
  out.swap(output_);
  return out;
}

void LineEditor::Redraw() {
  output_ += "\r" + prompt_ + Line() + "\x1b[K";
  const size_t back = glyphs_.size() - cursor_;
  if (back > 0) output_ += "\x1b[" + std::to_string(back) + "D";
}

void LineEditor::ToEnd() {
  const size_t ahead = glyphs_.size() - cursor_;
  if (ahead > 0) output_ += "\x1b[" + std::to_string(ahead) + "C";
  cursor_ = glyphs_.size();
}

void LineEditor::Put(const std::string& glyph) {
  if (overwrite_ && cursor_ < glyphs_.size())
    glyphs_[cursor_] = glyph;
  else
    glyphs_.insert(glyphs_.begin() + static_cast<long>(cursor_), glyph);
  ++cursor_;
}

void LineEditor::Recall(const std::string& line) {
  glyphs_ = Glyphs(line);
  cursor_ = glyphs_.size();
}

const std::vector<std::string>& LineEditor::History() const {
  static const std::vector<std::string> kNone;
  return history_ ? *history_ : kNone;
}

std::vector<std::string> LineEditor::LastLine() const {
  const std::vector<std::string>& history = History();
  return history.empty() ? std::vector<std::string>() : Glyphs(history.back());
}

std::optional<LineEditor::Outcome> LineEditor::EndOrDrop(const Key& k) {
  switch (k.code) {
    case kNoKey:
      output_ += "\r\n";
      return glyphs_.empty() ? Outcome::kEnded : Outcome::kEntered;
    case '\r':
    case '\n':
      output_ += "\r\n";
      return Outcome::kEntered;
    case 3:  // Ctrl-C: ^C after the typed text, which stays on its line as typed
      ToEnd();
      output_ += "^C\r\n";
      return Outcome::kDropped;
    case 4:  // Ctrl-D: the host's end of input, on an empty line
      if (!glyphs_.empty()) return Outcome::kEditing;
      output_ += "\r\n";
      return Outcome::kEnded;
    case 27:  // Esc: the line is dropped, and typing goes on on the next line, as on DOS
      ToEnd();
      output_ += "\\\r\n";
      prompt_.clear();
      glyphs_.clear();
      cursor_ = 0;
      recalled_ = History().size();
      return Outcome::kEditing;
    default:
      return std::nullopt;
  }
}

bool LineEditor::EraseBefore() {
  if (cursor_ == 0) return false;
  glyphs_.erase(glyphs_.begin() + static_cast<long>(--cursor_));
  return true;
}

bool LineEditor::EraseAt() {
  if (cursor_ == glyphs_.size()) return false;
  glyphs_.erase(glyphs_.begin() + static_cast<long>(cursor_));
  return true;
}

// At the end of the line, Right copies from the last line as F1 does, as on DOS.
void LineEditor::Right() {
  const std::vector<std::string> last = LastLine();
  if (cursor_ < glyphs_.size()) {
    ++cursor_;
  } else if (cursor_ < last.size()) {
    Put(last[cursor_]);
  }
}

// F1: the last line's character at the cursor, over the one typed there.
bool LineEditor::CopyOneFromLast() {
  const std::vector<std::string> last = LastLine();
  if (cursor_ >= last.size()) return false;
  if (cursor_ < glyphs_.size()) {
    glyphs_[cursor_] = last[cursor_];
  } else {
    glyphs_.push_back(last[cursor_]);
  }
  ++cursor_;
  return true;
}

// F3: the rest of the last line from the cursor on.
void LineEditor::CopyRestFromLast() {
  const std::vector<std::string> last = LastLine();
  for (size_t i = cursor_; i < last.size(); ++i) {
    if (i < glyphs_.size()) {
      glyphs_[i] = last[i];
    } else {
      glyphs_.push_back(last[i]);
    }
  }
  cursor_ = glyphs_.size();
}

bool LineEditor::Older() {
  if (recalled_ == 0) return false;
  Recall(History()[--recalled_]);
  return true;
}

// Down past the newest line comes back to an empty one.
bool LineEditor::Newer() {
  const std::vector<std::string>& history = History();
  if (recalled_ >= history.size()) return false;
  ++recalled_;
  Recall(recalled_ < history.size() ? history[recalled_] : std::string());
  return true;
}

bool LineEditor::Edit(const Key& k) {
  switch (k.code) {
    case 8:
    case 0x7f: return EraseBefore();
    case key::kDel: return EraseAt();
    case key::kLeft:
      if (cursor_ > 0) --cursor_;
      return true;
    case key::kRight: Right(); return true;
    case 1:  // Ctrl-A
    case key::kHome: cursor_ = 0; return true;
    case 5:  // Ctrl-E
    case key::kEnd: cursor_ = glyphs_.size(); return true;
    case 21:  // Ctrl-U
      glyphs_.clear();
      cursor_ = 0;
      return true;
    case 11:  // Ctrl-K
      glyphs_.resize(cursor_);
      return true;
    case key::kIns: overwrite_ = !overwrite_; return false;
    case key::kF1: return CopyOneFromLast();
    case key::kF3: CopyRestFromLast(); return true;
    case key::kUp: return Older();
    case key::kDown: return Newer();
    default:
      if (k.text.empty()) return false;  // a key the line does not take
      Put(k.text);
      return true;
  }
}

LineEditor::Outcome LineEditor::Take(const Key& k) {
  if (const std::optional<Outcome> done = EndOrDrop(k)) return *done;
  if (Edit(k)) Redraw();
  return Outcome::kEditing;
}

std::string PromptForTerminal(const std::string& cp437,
                              const std::function<std::string(const std::string&)>& toHost) {
  std::string out, plain;
  for (size_t i = 0; i < cp437.size();) {
    size_t end = i + 2;
    if (cp437[i] == '\x1b' && i + 1 < cp437.size() && cp437[i + 1] == '[') {
      while (end < cp437.size() && ((cp437[end] >= '0' && cp437[end] <= '9') || cp437[end] == ';'))
        ++end;
      if (end < cp437.size() && std::string_view("mABCDHfJKsu").find(cp437[end]) !=
                                    std::string_view::npos) {
        out += toHost(plain);
        plain.clear();
        out += cp437.substr(i, end + 1 - i);
        i = end + 1;
        continue;
      }
    }
    plain += cp437[i++];
  }
  return out + toHost(plain);
}

}  // namespace platform::doscmd
