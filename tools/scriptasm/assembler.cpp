#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/bios/ascii.h"
#include "platform/bios/cp437.h"
#include "tools/scriptasm/operand_forms.h"
#include "tools/scriptasm/scriptasm.h"

namespace scriptasm {
namespace {

using script::ScriptImage;

using script::kLargestPosition;
using script::PositionHigh;
using script::PositionLow;

constexpr int kSlots = ScriptImage::kSlots;
constexpr int kTextChars = ScriptImage::kTextChars;
constexpr int kMessageChars = ScriptImage::kMessageChars;
constexpr uint8_t kPadding = ScriptImage::kTextFill;

struct Token {
  enum class Type { kIdent, kNumber, kString, kPunct };
  Type type;
  std::string text;  // identifier, string contents (UTF-8) or punctuation character
  long long number = 0;
  int column = 0;    // where it starts on its line, in characters from 1
};

enum class Section { kScript, kTexts, kOperands, kMessages };

struct SectionName {
  std::string_view name;
  Section section;
};
constexpr SectionName kSectionNames[] = {{".script", Section::kScript},
                                         {".texts", Section::kTexts},
                                         {".operands", Section::kOperands},
                                         {".messages", Section::kMessages}};

// Where the first pass stands: the section it reads and the position the next instruction takes.
struct Layout {
  Section section = Section::kScript;
  int position = 0;
  bool full = false;  // the instruction area is full; said once
};

// One source line reduced to tokens, and where its instruction (if any) lands.
struct Line {
  int number = 0;
  Section section = Section::kScript;
  std::vector<Token> tokens;
  size_t start = 0;   // first token of the statement, after labels and position checks
  int position = -1;  // instruction position, -1 for no instruction
  bool failed = false;  // already has its error: not encoded
  int endColumn = 1;    // the column after the line's last character
};

// An instruction's @op= and @text=, where given.
struct Placement {
  std::optional<int> operandAt;
  std::optional<int> textAt;
};

// One operand as it is read: its bytes and texts, and where it and each of its texts stand.
struct OperandValue {
  bool given = false;
  std::string bytes;
  std::vector<std::string> texts;
  int column = 0;
  std::vector<int> textColumns;
};

// An instruction's operand bytes and texts in fetch order, with the column each came from.
struct Encoded {
  std::string bytes;
  std::vector<int> byteColumns;
  std::vector<std::string> texts;
  std::vector<int> textColumns;
};

// Columns count characters, not bytes: a continuation byte of UTF-8 adds none.
int ColumnOf(std::string_view text, size_t offset) {
  int column = 1;
  for (size_t k = 0; k < offset && k < text.size(); ++k)
    if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) ++column;
  return column;
}

class Assembler {
 public:
  // messages: the message table a script starts with (its .messages lines replace lines of it);
  // nullptr for an empty one.
  explicit Assembler(const Image* messages) : messages_(messages) {}
  std::optional<Assembly> Run(std::string_view source, std::vector<Diagnostic>* errors);

 private:
  // Records an error at the current token (or the end of the line) and gives false, so that the
  // line's work stops there; the other lines are still read.
  bool Fail(std::string message) {
    int column = endColumn_;
    if (tokens_ && pos_ < tokens_->size()) column = (*tokens_)[pos_].column;
    return FailAt(column, std::move(message));
  }
  bool FailAt(int column, std::string message) {
    errors_.push_back({Diagnostic::Severity::kError, lineNumber_, column, std::move(message)});
    return false;
  }

  // An error at a character of a line being read into tokens.
  std::nullopt_t FailOn(std::string_view text, size_t at, std::string message) {
    FailAt(ColumnOf(text, at), std::move(message));
    return std::nullopt;
  }

  bool Tokenize(std::string_view text, std::vector<Token>* tokens);
  std::optional<size_t> ReadString(std::string_view text, size_t start, std::vector<Token>* tokens);
  std::optional<size_t> ReadCharacter(std::string_view text, size_t i, std::vector<Token>* tokens);
  std::optional<size_t> ReadNumber(std::string_view text, size_t start, std::vector<Token>* tokens);
  std::optional<size_t> ReadWord(std::string_view text, size_t start, std::vector<Token>* tokens);
  std::optional<size_t> ReadPunct(std::string_view text, size_t i, std::vector<Token>* tokens);
  bool FirstPass(std::string_view source);
  Line ReadLine(std::string_view text, int number);
  void ReadSectionName(const Line& line, Section* section);
  bool PlaceInstruction(Line* line, Layout* layout);
  bool ReadLabels(const Line& line, int position);
  bool ReadLabel(const Line& line, int position);
  bool EncodeInstruction(const Line& line);
  const InstructionForm* ReadMnemonic();
  bool ReadPlacement(Placement* placement);
  bool ReadOperands(const InstructionForm& form, std::string_view mnemonic,
                    std::vector<OperandValue>* values);
  std::optional<size_t> OperandSlot(const InstructionForm& form, std::string_view mnemonic,
                                    const std::vector<OperandValue>& values);
  bool Gather(const InstructionForm& form, std::string_view mnemonic, int mnemonicColumn,
              std::vector<OperandValue>* values, Encoded* encoded);
  bool PlaceEncoded(const Encoded& encoded, int operandPosition, int textIndex,
                    std::string_view mnemonic, int mnemonicColumn);
  uint8_t* ClaimSlot(const Line& line);
  bool EncodeRaw(const Line& line);
  bool EncodeTextEntry(const Line& line);
  bool EncodeOperandBytes(const Line& line);
  bool EncodeMessage(const Line& line);

  // Token access within the current line.
  bool AtEnd() const { return pos_ >= tokens_->size(); }
  const Token& Peek(size_t ahead = 0) const { return (*tokens_)[pos_ + ahead]; }
  bool PeekIs(Token::Type type, size_t ahead = 0) const {
    return pos_ + ahead < tokens_->size() && Peek(ahead).type == type;
  }
  bool PeekPunct(char c, size_t ahead = 0) const {
    return PeekIs(Token::Type::kPunct, ahead) && Peek(ahead).text[0] == c;
  }
  bool ExpectPunct(char c, std::string_view what);
  bool ParseNumber(long long low, long long high, std::string_view what, long long* value);
  bool ParseByte(std::string_view what, uint8_t* value);
  bool ParseText(std::string* bytes);
  bool ParseTextPart(std::string* bytes);
  bool ParseLength(int* length);
  bool TakeKeyword(std::string_view word);
  bool ParseOperand(const OperandForm& form, std::string_view mnemonic, std::string* bytes,
                    std::vector<std::string>* texts);
  bool ParseByteOperand(OperandKind kind, std::string_view what, std::string* bytes);
  bool ParseTarget(OperandKind kind, std::string_view what, std::string* bytes);
  bool ParsePosition(std::string_view what, int* position);
  bool ParseDigits(std::string_view what, std::string* bytes);
  bool ParseOperandText(std::vector<std::string>* texts);
  bool FitsTextEntry(std::string_view text, int column, bool readToPadding);
  bool Utf8Text(std::string_view utf8, std::string* bytes);

  bool WriteOperand(int position, uint8_t value, int column);
  bool WriteTextEntry(int index, uint8_t length, std::string_view chars, int column);

  const Image* messages_;
  std::vector<Diagnostic> errors_;
  int lineNumber_ = 0;
  int endColumn_ = 1;
  const std::vector<Token>* tokens_ = nullptr;
  size_t pos_ = 0;

  std::vector<Line> lines_;
  std::map<std::string, int, std::less<>> labelLines_;  // where each label was first defined
  Assembly result_;
  std::array<int, ScriptImage::kOperandBytes> operandOwner_{};  // line that wrote it, 0 if none
  std::array<int, ScriptImage::kTexts> textOwner_{};
  std::array<int, ScriptImage::kMessages> messageOwner_{};
  int operandCursor_ = 0;
  int textCursor_ = 0;
  int nextMessage_ = 0;
};

bool IsIdentStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsIdentChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Edits from one word to the other, letters compared without case: a letter changed, added,
// dropped, or two neighbours swapped.
size_t EditDistance(std::string_view a, std::string_view b) {
  auto same = [](char x, char y) { return platform::AsciiUpper(x) == platform::AsciiUpper(y); };
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                          d[i - 1][j - 1] + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
      if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// The candidate a misspelt word most likely meant: the same word in other letter case, or one
// a few edits away (one for short words, two for longer ones); empty when none is that near.
std::string Nearest(std::string_view word, const std::vector<std::string_view>& candidates) {
  const size_t allowed = word.size() <= 4 ? 1 : 2;
  std::string best;
  size_t bestDistance = allowed + 1;
  for (std::string_view candidate : candidates) {
    if (candidate == word) continue;
    const size_t distance = EditDistance(word, candidate);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = candidate;
    }
  }
  return best;
}

// The tokens of one line: each kind is read by a step of its own, which gives the offset after it,
// or nothing once it has recorded an error.
bool Assembler::Tokenize(std::string_view text, std::vector<Token>* tokens) {
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    std::optional<size_t> next;
    if (c == ' ' || c == '\t' || c == '\r' || c == ',')
      next = i + 1;  // commas separate operands just as blanks do
    else if (c == ';')
      break;
    else if (c == '"')
      next = ReadString(text, i, tokens);
    else if (c == '\'')
      next = ReadCharacter(text, i, tokens);
    else if (std::isdigit(static_cast<unsigned char>(c)))
      next = ReadNumber(text, i, tokens);
    else if (IsIdentStart(c) || (c == '.' && i + 1 < text.size() && IsIdentStart(text[i + 1])))
      next = ReadWord(text, i, tokens);
    else if (std::string_view(":=+*()@").find(c) != std::string_view::npos)
      next = ReadPunct(text, i, tokens);
    else
      next = FailOn(text, i, "unexpected character '" + std::string(1, c) + "'");
    if (!next) return false;
    i = *next;
  }
  return true;
}

// A text in double quotes, in which "" stands for one quote.
std::optional<size_t> Assembler::ReadString(std::string_view text, size_t start,
                                            std::vector<Token>* tokens) {
  std::string contents;
  size_t i = start + 1;
  for (;;) {
    if (i >= text.size()) return FailOn(text, start, "the text has no closing quote");
    if (text[i] != '"') {
      contents += text[i++];
    } else if (i + 1 < text.size() && text[i + 1] == '"') {
      contents += '"';
      i += 2;
    } else {
      break;
    }
  }
  tokens->push_back({Token::Type::kString, std::move(contents), 0, ColumnOf(text, start)});
  return i + 1;
}

// 'Y': the number of one printable ASCII character.
std::optional<size_t> Assembler::ReadCharacter(std::string_view text, size_t i,
                                               std::vector<Token>* tokens) {
  if (i + 2 >= text.size() || text[i + 2] != '\'' ||
      static_cast<unsigned char>(text[i + 1]) < 0x20 ||
      static_cast<unsigned char>(text[i + 1]) > 0x7E)
    return FailOn(text, i, "a character constant is one ASCII character in single quotes, like 'Y'");
  tokens->push_back({Token::Type::kNumber, std::string(text.substr(i, 3)),
                     static_cast<unsigned char>(text[i + 1]), ColumnOf(text, i)});
  return i + 3;
}

// A decimal number, or a hexadecimal one after 0x.
std::optional<size_t> Assembler::ReadNumber(std::string_view text, size_t start,
                                            std::vector<Token>* tokens) {
  size_t i = start;
  int base = 10;
  if (text[i] == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  long long value = 0;
  const size_t first = i;
  for (; i < text.size(); ++i) {
    const int digit = platform::HexDigitValue(text[i]);
    if (digit < 0 || digit >= base) break;
    value = value * base + digit;
    if (value > 1'000'000'000) return FailOn(text, start, "the number is too large");
  }
  if (i == first || (i < text.size() && IsIdentChar(text[i])))
    return FailOn(text, start,
                  "\"" + std::string(text.substr(start, i + 1 - start)) + "\" is not a number");
  tokens->push_back({Token::Type::kNumber, std::string(text.substr(start, i - start)), value,
                     ColumnOf(text, start)});
  return i;
}

// A mnemonic, label, operand name, keyword or section name.
std::optional<size_t> Assembler::ReadWord(std::string_view text, size_t start,
                                          std::vector<Token>* tokens) {
  size_t i = start + 1;
  while (i < text.size() && IsIdentChar(text[i])) ++i;
  tokens->push_back({Token::Type::kIdent, std::string(text.substr(start, i - start)), 0,
                     ColumnOf(text, start)});
  return i;
}

std::optional<size_t> Assembler::ReadPunct(std::string_view text, size_t i,
                                           std::vector<Token>* tokens) {
  tokens->push_back({Token::Type::kPunct, std::string(1, text[i]), 0, ColumnOf(text, i)});
  return i + 1;
}

bool Assembler::FirstPass(std::string_view source) {
  Layout layout;
  int number = 0;
  size_t begin = 0;
  while (begin <= source.size()) {
    size_t end = source.find('\n', begin);
    if (end == std::string_view::npos) end = source.size();
    Line line = ReadLine(source.substr(begin, end - begin), ++number);
    begin = end + 1;
    if (line.tokens.empty()) continue;
    tokens_ = &line.tokens;
    pos_ = 0;
    if (PeekIs(Token::Type::kIdent) && Peek().text[0] == '.' && Peek().text != ".raw") {
      ReadSectionName(line, &layout.section);
      continue;
    }
    line.section = layout.section;
    if (line.section == Section::kScript && !PlaceInstruction(&line, &layout)) continue;
    lines_.push_back(std::move(line));
  }
  return errors_.empty();
}

// A line whose tokens cannot all be read keeps its error; what it holds still counts for the
// positions of the lines after it.
Line Assembler::ReadLine(std::string_view text, int number) {
  lineNumber_ = number;
  Line line;
  line.number = number;
  std::string_view visible = text.substr(0, text.find_last_not_of(" \t\r") + 1);
  line.endColumn = endColumn_ = ColumnOf(visible, visible.size());
  tokens_ = nullptr;
  line.failed = !Tokenize(text, &line.tokens);
  return line;
}

// A misspelt section name is read on as the section it most likely means.
void Assembler::ReadSectionName(const Line& line, Section* section) {
  std::vector<std::string_view> names;
  for (const SectionName& known : kSectionNames) names.push_back(known.name);
  std::string name = Peek().text;
  if (std::find(names.begin(), names.end(), name) == names.end()) {
    const std::string nearest = Nearest(name, names);
    Fail("unknown section \"" + name + "\"" +
         (nearest.empty() ? " (.script, .texts, .operands, .messages)"
                          : "; did you mean \"" + nearest + "\"?"));
    if (nearest.empty()) return;
    name = nearest;
  } else if (line.tokens.size() > 1 && !line.failed) {
    pos_ = 1;
    Fail("a section name stands alone on its line");
  }
  for (const SectionName& known : kSectionNames)
    if (known.name == name) *section = known.section;
}

// Labels and position checks, then at most one instruction, which takes the next slot; false
// when the line leaves nothing to encode.
bool Assembler::PlaceInstruction(Line* line, Layout* layout) {
  const bool labelsRead = ReadLabels(*line, layout->position);
  line->failed = line->failed || !labelsRead;
  if (AtEnd()) return false;
  if (!PeekIs(Token::Type::kIdent)) {
    if (!line->failed) Fail("an instruction starts with its mnemonic");
    return false;
  }
  if (layout->position >= ScriptImage::kInstructionBytes) {
    if (!layout->full && !line->failed)
      Fail("too many instructions: the area holds " + std::to_string(kSlots) +
           " (positions 0 to " + std::to_string(ScriptImage::kLastInstruction) + ")");
    layout->full = true;
    return false;
  }
  line->start = pos_;
  line->position = layout->position;
  layout->position += ScriptImage::kSlotBytes;
  return true;
}

// A line that already has its error gets no second one here.
bool Assembler::ReadLabels(const Line& line, int position) {
  bool read = true;
  while (read && PeekPunct(':', 1)) {
    read = ReadLabel(line, position);
    pos_ += 2;
  }
  return read;
}

bool Assembler::ReadLabel(const Line& line, int position) {
  if (PeekIs(Token::Type::kIdent)) {
    const std::string& label = Peek().text;
    if (auto it = labelLines_.find(label); it != labelLines_.end())
      return line.failed ||
             Fail("the label \"" + label + "\" is defined twice; the first stands on line " +
                  std::to_string(it->second));
    result_.labels.emplace(label, position);
    labelLines_.emplace(label, line.number);
    return true;
  }
  if (PeekIs(Token::Type::kNumber))
    return Peek().number == position || line.failed ||
           Fail("this instruction is at position " + std::to_string(position) + ", not " +
                Peek().text);
  return line.failed || Fail("a label is a name followed by a colon");
}

bool Assembler::ExpectPunct(char c, std::string_view what) {
  if (!PeekPunct(c)) return Fail("expected '" + std::string(1, c) + "' " + std::string(what));
  ++pos_;
  return true;
}

bool Assembler::ParseNumber(long long low, long long high, std::string_view what,
                            long long* value) {
  if (!PeekIs(Token::Type::kNumber)) return Fail("expected a number for " + std::string(what));
  long long n = Peek().number;
  if (n < low || n > high)
    return Fail(std::string(what) + " must be " + std::to_string(low) + " to " +
                std::to_string(high) + ", not " + std::to_string(n));
  ++pos_;
  *value = n;
  return true;
}

bool Assembler::ParseByte(std::string_view what, uint8_t* value) {
  long long n;
  if (!ParseNumber(0, 255, what, &n)) return false;
  *value = static_cast<uint8_t>(n);
  return true;
}

// The bytes of the UTF-8 character that starts with `lead`; 0 for a byte no character starts with.
size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

// Converts quoted UTF-8 to code page 437, one character at a time so that a character the code
// page lacks is named rather than silently replaced.
bool Assembler::Utf8Text(std::string_view utf8, std::string* bytes) {
  size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char c = utf8[i];
    const size_t len = Utf8Length(c);
    if (len == 0 || i + len > utf8.size()) return Fail("the text is not valid UTF-8");
    std::string_view character = utf8.substr(i, len);
    if (len == 1 && (c < 0x20 || c == 0x7F))
      return Fail("a control character in a text; write it as a byte, like \"a\" + 9 + \"b\"");
    std::string converted = platform::Utf8ToCp437(character);
    if (converted.size() != 1 || (converted[0] == '?' && character != "?"))
      return Fail("\"" + std::string(character) + "\" has no code page 437 character");
    *bytes += converted;
    i += len;
  }
  return true;
}

bool Assembler::ParseTextPart(std::string* bytes) {
  if (PeekIs(Token::Type::kString)) {
    std::string part;
    if (!Utf8Text(Peek().text, &part)) return false;
    ++pos_;
    *bytes += part;
    return true;
  }
  if (!PeekIs(Token::Type::kNumber)) return Fail("expected a text in quotes");
  if (PeekPunct('*', 1)) {
    long long count;
    if (!ParseNumber(0, 255, "a repeat count", &count)) return false;
    ++pos_;  // '*'
    std::string unit;
    if (PeekIs(Token::Type::kString)) {
      if (!Utf8Text(Peek().text, &unit)) return false;
      ++pos_;
    } else {
      uint8_t byte;
      if (!ParseByte("a byte of a text", &byte)) return false;
      unit.assign(1, static_cast<char>(byte));
    }
    for (long long k = 0; k < count && bytes->size() <= 255; ++k) *bytes += unit;
    return true;
  }
  uint8_t byte;
  if (!ParseByte("a byte of a text", &byte)) return false;
  *bytes += static_cast<char>(byte);
  return true;
}

bool Assembler::ParseText(std::string* bytes) {
  bytes->clear();
  if (!ParseTextPart(bytes)) return false;
  while (PeekPunct('+')) {
    ++pos_;
    if (AtEnd()) return Fail("the text ends with '+'");
    if (!ParseTextPart(bytes)) return false;
  }
  return true;
}

bool Assembler::ParseLength(int* length) {
  if (!(PeekIs(Token::Type::kIdent) && Peek().text == "length" && PeekPunct('=', 1))) return true;
  pos_ += 2;
  long long n;
  if (!ParseNumber(0, 255, "the length byte", &n)) return false;
  *length = static_cast<int>(n);
  return true;
}

// A word the operand takes in place of a number (ENTER, yes, none and the like).
bool Assembler::TakeKeyword(std::string_view word) {
  if (!PeekIs(Token::Type::kIdent) || Peek().text != word) return false;
  ++pos_;
  return true;
}

bool Assembler::ParseOperand(const OperandForm& form, std::string_view mnemonic, std::string* bytes,
                             std::vector<std::string>* texts) {
  const std::string what = std::string(mnemonic) + " " + std::string(form.name);
  switch (form.kind) {
    case OperandKind::kByte:
    case OperandKind::kKey:
    case OperandKind::kFlag:
      return ParseByteOperand(form.kind, what, bytes);
    case OperandKind::kTarget:
    case OperandKind::kMenuTarget:
      return ParseTarget(form.kind, what, bytes);
    case OperandKind::kDigits:
      return ParseDigits(what, bytes);
    case OperandKind::kText:
    case OperandKind::kLines:
      return ParseOperandText(texts);
  }
  return false;
}

// A number, or a word that names a value of the kind.
bool Assembler::ParseByteOperand(OperandKind kind, std::string_view what, std::string* bytes) {
  const std::optional<uint8_t> named =
      PeekIs(Token::Type::kIdent) ? ValueOfName(kind, Peek().text) : std::nullopt;
  uint8_t value = 0;
  if (named) {
    value = *named;
    ++pos_;
  } else if (!ParseByte(what, &value)) {
    return false;
  }
  *bytes += static_cast<char>(value);
  return true;
}

// A label, a position, "(high low)" as the bytes stand, or for a menu item "none".
bool Assembler::ParseTarget(OperandKind kind, std::string_view what, std::string* bytes) {
  uint8_t high = 0;
  uint8_t low = 0;
  if (kind == OperandKind::kMenuTarget && TakeKeyword("none")) {
    high = kNoTargetHigh;
  } else if (PeekPunct('(')) {
    ++pos_;
    if (!ParseByte("a target's high byte", &high) || !ParseByte("a target's low byte", &low) ||
        !ExpectPunct(')', "after the target's two bytes"))
      return false;
  } else {
    int position = 0;
    if (!ParsePosition(what, &position)) return false;
    high = PositionHigh(position);
    low = PositionLow(position);
  }
  *bytes += static_cast<char>(high);
  *bytes += static_cast<char>(low);
  return true;
}

// A label's position or a number; an unknown label is named with the one it most likely means.
bool Assembler::ParsePosition(std::string_view what, int* position) {
  if (!PeekIs(Token::Type::kIdent)) {
    long long target;
    if (!ParseNumber(0, kLargestPosition, what, &target)) return false;
    *position = static_cast<int>(target);
    return true;
  }
  auto it = result_.labels.find(Peek().text);
  if (it == result_.labels.end()) {
    std::vector<std::string_view> labels;
    for (const auto& [name, at] : result_.labels) labels.push_back(name);
    const std::string nearest = Nearest(Peek().text, labels);
    return Fail("unknown label \"" + Peek().text + "\"" +
                (nearest.empty() ? "" : "; did you mean \"" + nearest + "\"?"));
  }
  ++pos_;
  *position = it->second;
  return true;
}

// A number of eight decimal digits, least significant first, or "(d0 ... d7)" as they stand.
bool Assembler::ParseDigits(std::string_view what, std::string* bytes) {
  if (PeekPunct('(')) {
    ++pos_;
    for (int k = 0; k < kDigitBytes; ++k) {
      uint8_t digit;
      if (!ParseByte("a digit byte", &digit)) return false;
      *bytes += static_cast<char>(digit);
    }
    return ExpectPunct(')', "after the eight digit bytes");
  }
  long long value;
  if (!ParseNumber(0, kLargestDigits, what, &value)) return false;
  for (int k = 0; k < kDigitBytes; ++k, value /= 10) *bytes += static_cast<char>(value % 10);
  return true;
}

// A text of an instruction: it fills its entry, whose padding may not end it.
bool Assembler::ParseOperandText(std::vector<std::string>* texts) {
  std::string text;
  const int column = AtEnd() ? endColumn_ : Peek().column;
  if (!ParseText(&text) || !FitsTextEntry(text, column, true)) return false;
  texts->push_back(std::move(text));
  return true;
}

// A text fits its entry when it is short enough and, where the entry's length byte is the
// standard one (the text is read up to its padding), ends in no padding character.
bool Assembler::FitsTextEntry(std::string_view text, int column, bool readToPadding) {
  if (text.size() > kTextChars)
    return FailAt(column, "the text is " + std::to_string(text.size()) +
                              " characters long; at most " + std::to_string(kTextChars));
  if (readToPadding && !text.empty() && static_cast<uint8_t>(text.back()) == kPadding)
    return FailAt(column, "a text cannot end in \xE2\x96\xA0 (0xFE, the padding character)");
  return true;
}

bool Assembler::WriteOperand(int position, uint8_t value, int column) {
  uint8_t& slot = result_.image[ScriptImage::kOperandOffset + position];
  int& owner = operandOwner_[position];
  if (owner != 0 && slot != value)
    return Fail("operand byte " + std::to_string(position) +
                " was already given another value on line " + std::to_string(owner));
  slot = value;
  if (owner == 0) {
    owner = lineNumber_;
    result_.operandColumns[static_cast<size_t>(position)] = column;
  }
  return true;
}

bool Assembler::WriteTextEntry(int index, uint8_t length, std::string_view chars, int column) {
  uint8_t entry[ScriptImage::kTextEntry];
  entry[0] = length;
  std::fill(entry + 1, entry + ScriptImage::kTextEntry, kPadding);
  std::copy(chars.begin(), chars.end(), entry + 1);
  uint8_t* slot = result_.image.data() + ScriptImage::TextEntryOffset(index);
  int& owner = textOwner_[index];
  if (owner != 0 && !std::equal(entry, entry + ScriptImage::kTextEntry, slot))
    return Fail("text " + std::to_string(index) + " was already given another text on line " +
                std::to_string(owner));
  std::copy(entry, entry + ScriptImage::kTextEntry, slot);
  if (owner == 0) {
    owner = lineNumber_;
    result_.textColumns[static_cast<size_t>(index)] = column;
  }
  return true;
}

// " col row fg", the operand names of an instruction, for the messages that list them.
std::string Signature(const InstructionForm& form) {
  std::string names;
  for (const OperandForm& op : form.operands) names += " " + std::string(op.name);
  return names.empty() ? std::string(" nothing") : names;
}

// Mnemonic, placement, operands by name or in order; the operands' bytes and texts then take
// their places, after the instruction before or where the placement says.
bool Assembler::EncodeInstruction(const Line& line) {
  const std::string& mnemonic = Peek().text;
  const int mnemonicColumn = Peek().column;
  const InstructionForm* form = ReadMnemonic();
  Placement placement;
  std::vector<OperandValue> values(form ? form->operands.size() : 0);
  Encoded encoded;
  if (!form || !ReadPlacement(&placement) || !ReadOperands(*form, mnemonic, &values) ||
      !Gather(*form, mnemonic, mnemonicColumn, &values, &encoded))
    return false;
  const int operandPosition = placement.operandAt.value_or(operandCursor_);
  const int textIndex = placement.textAt.value_or(textCursor_);
  if (!PlaceEncoded(encoded, operandPosition, textIndex, mnemonic, mnemonicColumn)) return false;
  uint8_t* slot = ClaimSlot(line);
  result_.instructionColumns[static_cast<size_t>(line.position / ScriptImage::kSlotBytes)] =
      mnemonicColumn;
  slot[0] = static_cast<uint8_t>(form->info->opcode);
  slot[1] = PositionHigh(operandPosition);
  slot[2] = PositionLow(operandPosition);
  slot[3] = static_cast<uint8_t>(textIndex);
  operandCursor_ = operandPosition + static_cast<int>(encoded.bytes.size());
  textCursor_ = textIndex + static_cast<int>(encoded.texts.size());
  return true;
}

// The form of the mnemonic at the current token; an unknown one is named with the one it most
// likely means.
const InstructionForm* Assembler::ReadMnemonic() {
  const std::string& mnemonic = Peek().text;
  if (const InstructionForm* form = FormOf(mnemonic)) {
    ++pos_;
    return form;
  }
  std::vector<std::string_view> mnemonics;
  for (int value = 0; value < 256; ++value)
    if (const script::OpcodeInfo* info = script::FindOpcode(static_cast<uint8_t>(value)))
      mnemonics.push_back(info->name);
  const std::string nearest = Nearest(mnemonic, mnemonics);
  Fail("unknown mnemonic \"" + mnemonic + "\"" +
       (nearest.empty() ? "" : "; did you mean " + nearest + "?"));
  return nullptr;
}

// @op=P and @text=T: where the instruction's operand bytes and texts go.
bool Assembler::ReadPlacement(Placement* placement) {
  while (PeekPunct('@')) {
    ++pos_;
    if (!PeekIs(Token::Type::kIdent) || (Peek().text != "op" && Peek().text != "text"))
      return Fail("after @ comes op= or text=");
    const bool isOperand = Peek().text == "op";
    ++pos_;
    if (!ExpectPunct('=', "after @op or @text")) return false;
    long long value;
    if (!ParseNumber(0, isOperand ? kLargestPosition : 255,
                     isOperand ? "an operand position" : "a text index", &value))
      return false;
    (isOperand ? placement->operandAt : placement->textAt) = static_cast<int>(value);
  }
  return true;
}

// Each operand's bytes and texts are kept apart until all are read.
bool Assembler::ReadOperands(const InstructionForm& form, std::string_view mnemonic,
                             std::vector<OperandValue>* values) {
  while (!AtEnd()) {
    const int column = Peek().column;  // of the name, where one is given
    const std::optional<size_t> slot = OperandSlot(form, mnemonic, *values);
    if (!slot) return false;
    OperandValue& value = (*values)[*slot];
    const OperandForm& op = form.operands[*slot];
    if (value.column == 0) value.column = column;
    if (op.kind == OperandKind::kLines || op.kind == OperandKind::kText)
      value.textColumns.push_back(AtEnd() ? endColumn_ : Peek().column);
    if (!ParseOperand(op, mnemonic, &value.bytes, &value.texts)) return false;
    value.given = true;
  }
  return true;
}

// Which operand comes next: the one named before "=", or else the first not yet given (the lines
// of WRITEFILE take every text that follows).
std::optional<size_t> Assembler::OperandSlot(const InstructionForm& form,
                                             std::string_view mnemonic,
                                             const std::vector<OperandValue>& values) {
  const size_t count = form.operands.size();
  if (!(PeekIs(Token::Type::kIdent) && PeekPunct('=', 1))) {
    for (size_t k = 0; k < count; ++k)
      if (!values[k].given || form.operands[k].kind == OperandKind::kLines) return k;
    Fail("too many operands for " + std::string(mnemonic) + " (it takes" + Signature(form) + ")");
    return std::nullopt;
  }
  const std::string& name = Peek().text;
  size_t slot = count;
  for (size_t k = 0; k < count; ++k)
    if (form.operands[k].name == name) slot = k;
  if (slot == count) {
    std::vector<std::string_view> names;
    for (const OperandForm& op : form.operands) names.push_back(op.name);
    const std::string nearest = Nearest(name, names);
    Fail(std::string(mnemonic) + " has no operand \"" + name + "\" (" +
         (nearest.empty() ? "" : "did you mean " + nearest + "? ") + "it takes" +
         Signature(form) + ")");
    return std::nullopt;
  }
  if (form.operands[slot].kind == OperandKind::kLines) {
    Fail("the lines of " + std::string(mnemonic) + " are written in order, without a name");
    return std::nullopt;
  }
  if (values[slot].given) {
    Fail(std::string(mnemonic) + " " + name + " is given twice");
    return std::nullopt;
  }
  pos_ += 2;
  return slot;
}

// The operands' bytes and texts in fetch order, with the count byte of the lines; every operand
// but the lines must have been given.
bool Assembler::Gather(const InstructionForm& form, std::string_view mnemonic, int mnemonicColumn,
                       std::vector<OperandValue>* values, Encoded* encoded) {
  for (size_t k = 0; k < form.operands.size(); ++k) {
    const OperandForm& op = form.operands[k];
    OperandValue& value = (*values)[k];
    if (op.kind == OperandKind::kLines) {
      if (value.texts.size() > 255)
        return Fail(std::string(mnemonic) + " takes at most 255 lines");
      encoded->bytes += static_cast<char>(value.texts.size());
      encoded->byteColumns.push_back(value.column ? value.column : mnemonicColumn);
    } else if (!value.given) {
      return Fail(std::string(mnemonic) + " is missing its operand \"" + std::string(op.name) +
                  "\" (it takes" + Signature(form) + ")");
    }
    encoded->bytes += value.bytes;
    encoded->byteColumns.resize(encoded->bytes.size(), value.column);
    for (std::string& text : value.texts) encoded->texts.push_back(std::move(text));
    encoded->textColumns.insert(encoded->textColumns.end(), value.textColumns.begin(),
                                value.textColumns.end());
  }
  return true;
}

// Writes the operand bytes from operandPosition and the texts from textIndex. Where they go is the
// instruction's own matter: an error about it is placed at the mnemonic.
bool Assembler::PlaceEncoded(const Encoded& encoded, int operandPosition, int textIndex,
                             std::string_view mnemonic, int mnemonicColumn) {
  const int byteCount = static_cast<int>(encoded.bytes.size());
  const int textCount = static_cast<int>(encoded.texts.size());
  const std::string name(mnemonic);
  if (byteCount > 0 && operandPosition + byteCount > ScriptImage::kOperandBytes)
    return FailAt(mnemonicColumn,
                  "operands past " + std::to_string(ScriptImage::kOperandBytes - 1) + ": " + name +
                      "'s " + std::to_string(byteCount) + " operand bytes would take positions " +
                      std::to_string(operandPosition) + " to " +
                      std::to_string(operandPosition + byteCount - 1));
  if (textCount > 0 && textIndex + textCount > ScriptImage::kTexts)
    return FailAt(mnemonicColumn,
                  "too many texts: " + name + "'s " + std::to_string(textCount) +
                      " texts would take entries " + std::to_string(textIndex) + " to " +
                      std::to_string(textIndex + textCount - 1) + "; the table holds " +
                      std::to_string(ScriptImage::kTexts) + " (0 to " +
                      std::to_string(ScriptImage::kTexts - 1) + ")");
  for (int k = 0; k < byteCount; ++k)
    if (!WriteOperand(operandPosition + k, static_cast<uint8_t>(encoded.bytes[k]),
                      encoded.byteColumns[k]))
      return false;
  for (int k = 0; k < textCount; ++k)
    if (!WriteTextEntry(textIndex + k, kTextChars, encoded.texts[k], encoded.textColumns[k]))
      return false;
  return true;
}

// The instruction slot of a line, which it now owns.
uint8_t* Assembler::ClaimSlot(const Line& line) {
  result_.instructionLines[static_cast<size_t>(line.position / ScriptImage::kSlotBytes)] =
      line.number;
  return result_.image.data() + ScriptImage::kInstructionOffset + line.position;
}

bool Assembler::EncodeRaw(const Line& line) {
  ++pos_;  // .raw
  uint8_t* slot = ClaimSlot(line);
  for (int k = 0; k < ScriptImage::kSlotBytes; ++k)
    if (!ParseByte("a byte of a raw slot", &slot[k])) return false;
  return AtEnd() || Fail(".raw takes exactly four bytes");
}

bool Assembler::EncodeTextEntry(const Line&) {
  long long index;
  if (!ParseNumber(0, ScriptImage::kTexts - 1, "a text index", &index) ||
      !ExpectPunct(':', "after the text index"))
    return false;
  int length = -1;
  if (!ParseLength(&length)) return false;
  const int column = AtEnd() ? endColumn_ : Peek().column;
  std::string text;
  if (!ParseText(&text)) return false;
  if (!AtEnd()) return Fail("one text per line");
  if (!FitsTextEntry(text, column, length < 0)) return false;
  return WriteTextEntry(static_cast<int>(index), length < 0 ? kTextChars : length, text, column);
}

bool Assembler::EncodeOperandBytes(const Line&) {
  long long position;
  if (!ParseNumber(0, ScriptImage::kOperandBytes - 1, "an operand position", &position) ||
      !ExpectPunct(':', "after the operand position"))
    return false;
  for (int at = static_cast<int>(position); !AtEnd(); ++at) {
    if (at >= ScriptImage::kOperandBytes)
      return Fail("operands past " + std::to_string(ScriptImage::kOperandBytes - 1));
    uint8_t value;
    const int column = Peek().column;
    if (!ParseByte("an operand byte", &value) || !WriteOperand(at, value, column)) return false;
  }
  return true;
}

bool Assembler::EncodeMessage(const Line&) {
  int index = nextMessage_;
  if (PeekIs(Token::Type::kNumber) && PeekPunct(':', 1)) {
    long long n;
    if (!ParseNumber(0, ScriptImage::kMessages - 1, "a message index", &n)) return false;
    ++pos_;
    index = static_cast<int>(n);
  }
  if (index >= ScriptImage::kMessages)
    return Fail("too many messages: the table holds " + std::to_string(ScriptImage::kMessages) +
                " (0 to " + std::to_string(ScriptImage::kMessages - 1) + ")");
  if (messageOwner_[index] != 0)
    return Fail("message " + std::to_string(index) + " is already given on line " +
                std::to_string(messageOwner_[index]));
  int length = -1;
  if (!ParseLength(&length)) return false;
  const int column = AtEnd() ? endColumn_ : Peek().column;
  std::string text;
  if (!ParseText(&text)) return false;
  if (!AtEnd()) return Fail("one message per line");
  if (text.size() > kMessageChars)
    return FailAt(column, "the message is " + std::to_string(text.size()) +
                              " characters long; at most " + std::to_string(kMessageChars));
  if (length < 0 && text.find(static_cast<char>(kPadding)) != std::string::npos)
    return FailAt(column, "a message cannot hold \xE2\x96\xA0 (0xFE): the line ends at it");
  uint8_t* entry = result_.image.data() + ScriptImage::MessageEntryOffset(index);
  entry[0] = static_cast<uint8_t>(length < 0 ? kMessageChars : length);
  std::fill(entry + 1, entry + ScriptImage::kMessageEntry, kPadding);  // the standard line goes
  std::copy(text.begin(), text.end(), entry + 1);
  messageOwner_[index] = lineNumber_;
  result_.messageColumns[static_cast<size_t>(index)] = column;
  nextMessage_ = index + 1;
  return true;
}

std::optional<Assembly> Assembler::Run(std::string_view source,
                                       std::vector<Diagnostic>* errors) {
  // Everything starts as fill; the source then writes what it holds.
  Image& image = result_.image;
  std::fill(image.begin(), image.begin() + ScriptImage::kOperandOffset,
            ScriptImage::kInstructionFill);
  std::fill(image.begin() + ScriptImage::kOperandOffset, image.begin() + ScriptImage::kTextOffset,
            ScriptImage::kOperandFill);
  for (int k = 0; k < ScriptImage::kTexts; ++k) {
    uint8_t* entry = image.data() + ScriptImage::TextEntryOffset(k);
    entry[0] = kTextChars;
    std::fill(entry + 1, entry + ScriptImage::kTextEntry, kPadding);
  }
  for (int k = 0; k < ScriptImage::kMessages; ++k) {
    uint8_t* entry = image.data() + ScriptImage::MessageEntryOffset(k);
    entry[0] = kMessageChars;
    std::fill(entry + 1, entry + ScriptImage::kMessageEntry, kPadding);
  }
  if (messages_)
    std::copy(messages_->begin() + ScriptImage::kMessageOffset, messages_->end(),
              image.begin() + ScriptImage::kMessageOffset);

  // Editors may put a byte order mark before the first line.
  if (source.starts_with("\xEF\xBB\xBF")) source.remove_prefix(3);
  // Every line is read whatever went wrong on the lines before it, so that one run names all
  // the errors of a file.
  FirstPass(source);
  for (const Line& line : lines_) {
    if (line.failed) continue;
    lineNumber_ = line.number;
    endColumn_ = line.endColumn;
    tokens_ = &line.tokens;
    pos_ = line.start;
    switch (line.section) {
      case Section::kScript:
        Peek().text == ".raw" ? EncodeRaw(line) : EncodeInstruction(line);
        break;
      case Section::kTexts:
        EncodeTextEntry(line);
        break;
      case Section::kOperands:
        EncodeOperandBytes(line);
        break;
      case Section::kMessages:
        EncodeMessage(line);
        break;
    }
  }
  if (!errors_.empty()) {
    std::stable_sort(errors_.begin(), errors_.end(),
                     [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
    if (errors) errors->insert(errors->end(), errors_.begin(), errors_.end());
    return std::nullopt;
  }
  std::copy(operandOwner_.begin(), operandOwner_.end(), result_.operandLines.begin());
  std::copy(textOwner_.begin(), textOwner_.end(), result_.textLines.begin());
  std::copy(messageOwner_.begin(), messageOwner_.end(), result_.messageLines.begin());
  return std::move(result_);
}

}  // namespace

extern const char kStandardMessagesSource[];

const Image& StandardMessages() {
  static const Image table = [] {
    std::vector<Diagnostic> errors;
    std::optional<Assembly> assembly = Assembler(nullptr).Run(kStandardMessagesSource, &errors);
    // The table is part of this program: a fault in it is a fault of the build.
    if (!assembly) std::abort();
    return assembly->image;
  }();
  return table;
}

std::optional<Assembly> Assemble(std::string_view source, std::vector<Diagnostic>* errors) {
  return Assembler(&StandardMessages()).Run(source, errors);
}

std::optional<Assembly> Assemble(std::string_view source, std::string* error) {
  std::vector<Diagnostic> errors;
  std::optional<Assembly> assembly = Assemble(source, &errors);
  if (!assembly && error && !errors.empty())
    *error = std::to_string(errors[0].line) + ":" + std::to_string(errors[0].column) + ": " +
             errors[0].text;
  return assembly;
}

std::optional<Image> AssembleScript(std::string_view source, std::string* error) {
  std::optional<Assembly> assembly = Assemble(source, error);
  if (!assembly) return std::nullopt;
  return assembly->image;
}

}  // namespace scriptasm
