#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "install/script/engine_mark.h"
#include "platform/bios/ascii.h"
#include "platform/bios/cp437.h"
#include "tools/scriptasm/operand_forms.h"
#include "tools/scriptasm/scriptasm.h"

namespace scriptasm {
namespace {

using script::ScriptImage;

using script::kPositionBase;
using script::PositionOf;

constexpr int kSlots = ScriptImage::kSlots;
constexpr int kSlotBytes = ScriptImage::kSlotBytes;
constexpr int kTextChars = ScriptImage::kTextChars;
constexpr int kMessageChars = ScriptImage::kMessageChars;
constexpr uint8_t kPadding = ScriptImage::kTextFill;
// Identical characters are written as N*"c" from this many on; at either end of a text (where
// blank padding sits) from fewer.
constexpr size_t kShortestRun = 10;
constexpr size_t kShortestEdgeRun = 5;

// Bytes whose glyph reads back as the same byte and is visible; the others are written as numbers
// (control codes would show as pictures, 00h and FFh as blanks).
bool Printable(uint8_t c) {
  return c >= 0x20 && c != 0xFF;
}

void AppendGlyph(std::string& out, uint8_t c) {
  if (c == '"')
    out += "\"\"";
  else if (c < 0x7F)
    out += static_cast<char>(c);
  else
    platform::AppendUtf8(out, platform::Cp437Glyph(c));
}

// The source notation of a code page 437 text: quoted runs, N*"c" repetitions and byte numbers.
std::string FormatText(std::string_view text) {
  std::vector<std::string> parts;
  std::string literal;
  auto flush = [&] {
    if (!literal.empty()) parts.push_back("\"" + literal + "\"");
    literal.clear();
  };
  size_t i = 0;
  while (i < text.size()) {
    uint8_t c = text[i];
    size_t run = 1;
    while (i + run < text.size() && static_cast<uint8_t>(text[i + run]) == c) ++run;
    bool atEdge = i == 0 || i + run == text.size();
    if (Printable(c) && run < (atEdge ? kShortestEdgeRun : kShortestRun)) {
      AppendGlyph(literal, c);
      ++i;
      continue;
    }
    flush();
    if (Printable(c)) {
      std::string glyph;
      AppendGlyph(glyph, c);
      parts.push_back(std::to_string(run) + "*\"" + glyph + "\"");
    } else {
      parts.push_back(run > 1 ? std::to_string(run) + "*" + std::to_string(c) : std::to_string(c));
    }
    i += run;
  }
  flush();
  if (parts.empty()) return "\"\"";
  std::string out = parts[0];
  for (size_t k = 1; k < parts.size(); ++k) out += " + " + parts[k];
  return out;
}

// Decimal digits, least significant first, as the number they make; any other bytes as they stand.
std::string DigitsText(const std::array<uint8_t, kDigitBytes>& digits) {
  if (std::all_of(digits.begin(), digits.end(), [](uint8_t d) { return d <= 9; })) {
    long long value = 0;
    for (auto d = digits.rbegin(); d != digits.rend(); ++d) value = value * 10 + *d;
    return std::to_string(value);
  }
  std::string out = "(";
  for (size_t k = 0; k < digits.size(); ++k) out += (k ? " " : "") + std::to_string(digits[k]);
  return out + ")";
}

// A menu item's label as a name: its ASCII letters and digits in lower case, other runs as one
// "_"; "sub" when that leaves no name that starts with a letter.
std::string ItemName(std::string_view label) {
  std::string name;
  for (char c : label) {
    if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80)
      name += platform::AsciiLower(c);
    else if (!name.empty() && name.back() != '_')
      name += '_';
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) name = "sub";
  return name;
}

class Disassembler {
 public:
  explicit Disassembler(std::span<const uint8_t, kImageSize> bytes) : bytes_(bytes) {}
  std::string Run();

 private:
  uint8_t Operand(int position) const { return bytes_[ScriptImage::kOperandOffset + position]; }
  const uint8_t* TextEntry(int index) const {
    return bytes_.data() + ScriptImage::TextEntryOffset(index);
  }
  std::string EntryText(int index) const {
    const uint8_t* entry = TextEntry(index);
    int length = kTextChars;
    while (length > 0 && entry[length] == kPadding) --length;
    return std::string(reinterpret_cast<const char*>(entry + 1), length);
  }
  // Why the slot cannot be written as its instruction; empty when it can.
  std::string Unreadable(const uint8_t* slot, int* byteCount, int* textCount) const;
  std::string Instruction(const InstructionForm& form, int operandPosition, int textIndex);
  // The next operand byte and text of an instruction.
  struct Cursor {
    int operand;
    int text;
  };
  uint8_t NextByte(Cursor* cursor);
  std::string NextText(Cursor* cursor);
  std::string OperandText(OperandKind kind, Cursor* cursor);
  std::string TargetText(OperandKind kind, uint8_t high, uint8_t low) const;
  void NameTargets(int last);
  // A name some instruction wants for its target, and its rank (lower wins).
  struct TargetName {
    uint8_t high;
    uint8_t low;
    int rank;
    std::string name;
  };
  using Wanted = std::map<int, std::pair<int, std::string>>;  // position -> rank, name
  static void Want(Wanted* wanted, int last, TargetName target);
  int LastSlot() const;
  std::string ScriptSection(int last, int* endAt);
  std::string SlotLine(const uint8_t* slot, Cursor* cursor);
  std::string Summary(int last, int endAt) const;
  std::string TextsSection() const;
  std::string OperandsSection() const;
  std::string MessagesSection() const;
  static std::string MessageText(const uint8_t* entry);

  std::map<int, std::string> labels_;  // position -> the label written before it
  std::span<const uint8_t, kImageSize> bytes_;
  std::array<bool, ScriptImage::kOperandBytes> operandClaimed_{};
  std::array<bool, ScriptImage::kTexts> textClaimed_{};
};

std::string Disassembler::Unreadable(const uint8_t* slot, int* byteCount, int* textCount) const {
  const InstructionForm* form = FormOf(slot[0]);
  if (!form) return "unassigned opcode";
  if (slot[2] >= kPositionBase)
    return std::string(form->info->name) + ": operand low byte above " +
           std::to_string(kPositionBase - 1);
  int operandPosition = PositionOf(slot[1], slot[2]);
  int bytes = 0, texts = 0, linesAt = -1;
  for (const OperandForm& op : form->operands) {
    if (op.kind == OperandKind::kLines) linesAt = bytes;
    if (op.kind == OperandKind::kText) ++texts;
    bytes += ByteCount(op.kind);
  }
  if (bytes > 0 && operandPosition + bytes > ScriptImage::kOperandBytes)
    return std::string(form->info->name) + ": operands past " +
           std::to_string(ScriptImage::kOperandBytes - 1);
  if (linesAt >= 0) texts += Operand(operandPosition + linesAt);
  if (texts > 0) {
    if (slot[3] + texts > ScriptImage::kTexts)
      return std::string(form->info->name) + ": texts past " +
             std::to_string(ScriptImage::kTexts - 1);
    for (int k = 0; k < texts; ++k)
      if (TextEntry(slot[3] + k)[0] != kTextChars)
        return std::string(form->info->name) + ": text " + std::to_string(slot[3] + k) +
               " has a length byte other than " + std::to_string(kTextChars);
  }
  *byteCount = bytes;
  *textCount = texts;
  return "";
}

std::string Disassembler::Instruction(const InstructionForm& form, int operandPosition,
                                      int textIndex) {
  std::string out(form.info->name);
  Cursor cursor{operandPosition, textIndex};
  const bool positional = form.info->opcode == script::Opcode::WAITKEY;
  for (const OperandForm& op : form.operands) {
    out += ' ';
    if (!positional && op.kind != OperandKind::kLines) out += std::string(op.name) + "=";
    const std::string value = OperandText(op.kind, &cursor);
    if (value.empty())
      out.pop_back();  // lines of which there are none
    else
      out += value;
  }
  return out;
}

uint8_t Disassembler::NextByte(Cursor* cursor) {
  operandClaimed_[cursor->operand] = true;
  return Operand(cursor->operand++);
}

std::string Disassembler::NextText(Cursor* cursor) {
  textClaimed_[cursor->text] = true;
  return FormatText(EntryText(cursor->text++));
}

// An operand as source, from the bytes and texts at the cursor, which moves past them.
std::string Disassembler::OperandText(OperandKind kind, Cursor* cursor) {
  switch (kind) {
    case OperandKind::kByte:
    case OperandKind::kKey:
    case OperandKind::kFlag: {
      const uint8_t value = NextByte(cursor);
      const std::string_view word = NameOfValue(kind, value);
      return word.empty() ? std::to_string(value) : std::string(word);
    }
    case OperandKind::kTarget:
    case OperandKind::kMenuTarget: {
      const uint8_t high = NextByte(cursor);
      return TargetText(kind, high, NextByte(cursor));
    }
    case OperandKind::kDigits: {
      std::array<uint8_t, kDigitBytes> digits{};
      for (uint8_t& d : digits) d = NextByte(cursor);
      return DigitsText(digits);
    }
    case OperandKind::kText:
      return NextText(cursor);
    case OperandKind::kLines: {
      const int count = NextByte(cursor);
      std::string out;
      for (int k = 0; k < count; ++k) out += (k ? " " : "") + NextText(cursor);
      return out;
    }
  }
  return "";
}

// A target by its label where it has one; bytes that make no position as they stand.
std::string Disassembler::TargetText(OperandKind kind, uint8_t high, uint8_t low) const {
  if (kind == OperandKind::kMenuTarget && high == kNoTargetHigh && low == 0) return "none";
  if (low >= kPositionBase) return "(" + std::to_string(high) + " " + std::to_string(low) + ")";
  const int position = PositionOf(high, low);
  auto it = labels_.find(position);
  return it != labels_.end() ? it->second : std::to_string(position);
}

// Labels for every jump, call and menu target that is a listed instruction: a menu item's
// target is named after the item's label ("  COPY " gives copy), a call's target sub_P and a
// jump's target at_P, P being its position.
void Disassembler::NameTargets(int last) {
  const uint8_t* area = bytes_.data() + ScriptImage::kInstructionOffset;
  Wanted wanted;
  for (int s = 0; s <= last; ++s) {
    const uint8_t* slot = area + kSlotBytes * s;
    int byteCount = 0, textCount = 0;
    if (!Unreadable(slot, &byteCount, &textCount).empty()) continue;
    const int at = PositionOf(slot[1], slot[2]);
    switch (static_cast<script::Opcode>(slot[0])) {
      case script::Opcode::IFKEY:
        Want(&wanted, last, {Operand(at + 1), Operand(at + 2), 2, ""});
        break;
      case script::Opcode::CALL:
        Want(&wanted, last, {Operand(at), Operand(at + 1), 1, "sub"});
        break;
      case script::Opcode::MENUITEM:
        Want(&wanted, last, {Operand(at), Operand(at + 1), 0, ItemName(EntryText(slot[3]))});
        break;
      default:
        break;
    }
  }
  // Words the operands give a meaning of their own are no names.
  static const std::set<std::string> kReserved = {"none", "yes", "no", "length", "op", "text",
                                                  "sub", "at"};
  std::set<std::string> taken;
  for (auto& [position, rankName] : wanted) {
    std::string name = rankName.second;
    if (name.empty()) name = "at";
    while (kReserved.count(name) || taken.count(name)) name += "_" + std::to_string(position);
    taken.insert(name);
    labels_[position] = name;
  }
}

// A target that is a listed instruction takes the name of the best rank that wants it.
void Disassembler::Want(Wanted* wanted, int last, TargetName target) {
  const int position = PositionOf(target.high, target.low);
  if (!script::HasTarget(target.high) || target.low >= kPositionBase ||
      position % kSlotBytes != 0 || position / kSlotBytes > last)
    return;
  auto it = wanted->find(position);
  if (it == wanted->end() || target.rank < it->second.first)
    (*wanted)[position] = {target.rank, std::move(target.name)};
}

// A summary line, then the instructions and whatever no instruction owns: texts, operand bytes
// and message lines.
std::string Disassembler::Run() {
  const int last = LastSlot();
  NameTargets(last);
  int endAt = -1;
  const std::string body = ScriptSection(last, &endAt);  // claims what the instructions own
  std::string out = Summary(last, endAt) + "\n.script\n" + body;
  if (const std::string texts = TextsSection(); !texts.empty()) out += "\n.texts\n" + texts;
  if (const std::string operands = OperandsSection(); !operands.empty())
    out += "\n.operands\n" + operands;
  return out + "\n.messages\n; Lines not given here are those of the standard message table.\n" +
         MessagesSection();
}

// The last slot that holds anything but fill; -1 for none.
int Disassembler::LastSlot() const {
  const uint8_t* area = bytes_.data() + ScriptImage::kInstructionOffset;
  int last = -1;
  for (int s = 0; s < kSlots; ++s)
    if (std::any_of(area + kSlotBytes * s, area + kSlotBytes * s + kSlotBytes,
                    [](uint8_t b) { return b != ScriptImage::kInstructionFill; }))
      last = s;
  return last;
}

// Every slot up to the last, each after its label and position; *endAt: the first END's position.
std::string Disassembler::ScriptSection(int last, int* endAt) {
  const uint8_t* area = bytes_.data() + ScriptImage::kInstructionOffset;
  std::string body;
  Cursor cursor{0, 0};
  for (int s = 0; s <= last; ++s) {
    const uint8_t* slot = area + kSlotBytes * s;
    if (auto it = labels_.find(kSlotBytes * s); it != labels_.end()) body += it->second + ":\n";
    char position[16];
    std::snprintf(position, sizeof position, "%3d: ", kSlotBytes * s);
    body += position;
    if (slot[0] == static_cast<uint8_t>(script::Opcode::END) && *endAt < 0)
      *endAt = kSlotBytes * s;
    body += SlotLine(slot, &cursor) + "\n";
  }
  return body;
}

// One slot as its instruction, or as .raw with why it cannot be one. Placement is written only
// where it breaks the unbroken sequences the cursor follows.
std::string Disassembler::SlotLine(const uint8_t* slot, Cursor* cursor) {
  int byteCount = 0, textCount = 0;
  const std::string why = Unreadable(slot, &byteCount, &textCount);
  if (!why.empty()) {
    char raw[64];
    std::snprintf(raw, sizeof raw, ".raw 0x%02X %d %d %d", slot[0], slot[1], slot[2], slot[3]);
    return std::string(raw) + "  ; " + why;
  }
  const InstructionForm& form = *FormOf(slot[0]);
  const int operandPosition = PositionOf(slot[1], slot[2]);
  const int textIndex = slot[3];
  std::string line = Instruction(form, operandPosition, textIndex);
  std::string placement;
  if (operandPosition != cursor->operand) placement += " @op=" + std::to_string(operandPosition);
  if (textIndex != cursor->text) placement += " @text=" + std::to_string(textIndex);
  line.insert(form.info->name.size(), placement);
  cursor->operand = operandPosition + byteCount;
  cursor->text = textIndex + textCount;
  return (form.info->inner ? "  " : "") + line;
}

std::string Disassembler::Summary(int last, int endAt) const {
  std::string out = "; Script image: " + std::to_string(last + 1) + " instructions";
  if (endAt >= 0) out += ", END at " + std::to_string(endAt);
  int operandsUsed = 0;
  for (int q = 0; q < ScriptImage::kOperandBytes; ++q)
    if (Operand(q) != ScriptImage::kOperandFill || operandClaimed_[q]) operandsUsed = q + 1;
  int textsUsed = 0;
  for (int t = 0; t < ScriptImage::kTexts; ++t)
    if (textClaimed_[t] || TextEntry(t)[0] != kTextChars || !EntryText(t).empty()) ++textsUsed;
  out += operandsUsed > 0 ? ", operand bytes 0 to " + std::to_string(operandsUsed - 1)
                          : std::string(", no operand bytes");
  return out + ", " + std::to_string(textsUsed) + " texts.\n";
}

// Text entries no instruction owns that hold anything but an empty text of the standard length.
std::string Disassembler::TextsSection() const {
  std::string texts;
  for (int t = 0; t < ScriptImage::kTexts; ++t) {
    if (textClaimed_[t]) continue;
    const uint8_t length = TextEntry(t)[0];
    const std::string text = EntryText(t);
    if (length == kTextChars && text.empty()) continue;
    texts += std::to_string(t) + ": ";
    if (length != kTextChars) texts += "length=" + std::to_string(length) + " ";
    texts += FormatText(text) + "\n";
  }
  return texts;
}

// Runs of operand bytes no instruction owns, at most 16 a line.
std::string Disassembler::OperandsSection() const {
  auto loose = [&](int q) { return !operandClaimed_[q] && Operand(q) != ScriptImage::kOperandFill; };
  std::string operands;
  for (int q = 0; q < ScriptImage::kOperandBytes;) {
    if (!loose(q)) {
      ++q;
      continue;
    }
    operands += std::to_string(q) + ":";
    for (int n = 0; n < 16 && q < ScriptImage::kOperandBytes && loose(q); ++n, ++q)
      operands += " " + std::to_string(Operand(q));
    operands += "\n";
  }
  return operands;
}

// Lines as the standard table has them need no writing: a script starts with that table.
std::string Disassembler::MessagesSection() const {
  std::string messages;
  const Image& standard = StandardMessages();
  for (int m = 0; m < ScriptImage::kMessages; ++m) {
    const int at = ScriptImage::MessageEntryOffset(m);
    const uint8_t* entry = bytes_.data() + at;
    if (std::equal(entry, entry + ScriptImage::kMessageEntry, standard.begin() + at)) continue;
    char index[8];
    std::snprintf(index, sizeof index, "%2d: ", m);
    messages += index + MessageText(entry) + "\n";
  }
  return messages;
}

// A message line up to its padding; one with a length byte other than the standard, or with
// more than padding after its first padding character, with its length and all it holds.
std::string Disassembler::MessageText(const uint8_t* entry) {
  const uint8_t* chars = entry + 1;
  const uint8_t* end = chars + kMessageChars;
  const uint8_t* stop = std::find(chars, end, kPadding);
  const bool plain =
      entry[0] == kMessageChars && std::all_of(stop, end, [](uint8_t c) { return c == kPadding; });
  std::string out;
  if (!plain) {
    while (end > chars && end[-1] == kPadding) --end;
    stop = end;
    out = "length=" + std::to_string(entry[0]) + " ";
  }
  return out + FormatText(std::string_view(reinterpret_cast<const char*>(chars), stop - chars));
}

}  // namespace

std::string DisassembleScript(std::span<const uint8_t, kImageSize> image) {
  Disassembler disassembler(image);
  return disassembler.Run();
}

std::string ImageAsCpp(std::span<const uint8_t, kImageSize> image, std::string_view qualifiedName,
                       std::string_view header, std::string_view sourceName) {
  size_t split = qualifiedName.rfind("::");
  std::string_view nameSpace =
      split == std::string_view::npos ? std::string_view() : qualifiedName.substr(0, split);
  std::string_view function =
      split == std::string_view::npos ? qualifiedName : qualifiedName.substr(split + 2);
  std::string size = std::to_string(kImageSize);
  std::string out = "// Made by scriptasm from " + std::string(sourceName) +
                    ". Do not edit: change the script source and build again.\n";
  if (!header.empty()) out += "#include \"" + std::string(header) + "\"\n\n";
  out += "#include <cstdint>\n#include <span>\n\n";
  if (!nameSpace.empty()) out += "namespace " + std::string(nameSpace) + " {\n\n";
  // In a section of its own, so that scriptasm dis finds the image in the executable.
  out += "namespace {\n\n[[gnu::section(\"" + std::string(script::kImageSection) +
         "\")]] constexpr uint8_t kImage[" + size + "] = {\n";
  for (int k = 0; k < kImageSize; k += 16) {
    out += "   ";
    for (int j = k; j < std::min(k + 16, kImageSize); ++j) {
      char byte[8];
      std::snprintf(byte, sizeof byte, " 0x%02X,", image[j]);
      out += byte;
    }
    out += "\n";
  }
  out += "};\n\n}  // namespace\n\nstd::span<const uint8_t, " + size + "> " +
         std::string(function) + "() { return std::span<const uint8_t, " + size + ">(kImage); }\n";
  if (!nameSpace.empty()) out += "\n}  // namespace " + std::string(nameSpace) + "\n";
  return out;
}

}  // namespace scriptasm
