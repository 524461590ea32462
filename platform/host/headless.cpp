/*
 * Runs programs without a terminal: a key script becomes a list of key events, and ScriptedBackend
 * hands them out one by one while its clock moves only when the program waits or polls. With a
 * dump file set, the screen is written before each key is given, so the dump shows what that key
 * answered. Once the keys are used up, a blocking read, or a very long row of polls, ends the run
 * by throwing ProgramExit with status 3.
 */
#include "platform/host/headless.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/bios/ascii.h"
#include "platform/bios/cp437.h"
#include "platform/exit.h"

namespace platform {
namespace {

struct NamedKey {
  std::string_view name;
  KeyEvent key;
};

// Used in both directions, by ParseKeyScript and KeyScriptName, so a key added here can be read
// and written. Names must match exactly, case included.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", key::Char(key::kEnter)},   {"Esc", key::Char(key::kEsc)},
    {"Tab", key::Char(key::kTab)},       {"Bksp", key::Char(key::kBackspace)},
    {"Up", key::Extended(key::kUp)},     {"Down", key::Extended(key::kDown)},
    {"Left", key::Extended(key::kLeft)}, {"Right", key::Extended(key::kRight)},
    {"PgUp", key::Extended(key::kPgUp)}, {"PgDn", key::Extended(key::kPgDn)},
    {"Home", key::Extended(key::kHome)}, {"End", key::Extended(key::kEnd)},
    {"Ins", key::Extended(key::kIns)},   {"Del", key::Extended(key::kDel)},
    {"F1", key::Extended(59)},           {"F2", key::Extended(60)},
    {"F3", key::Extended(61)},           {"F4", key::Extended(62)},
    {"F5", key::Extended(63)},           {"F6", key::Extended(64)},
    {"F7", key::Extended(65)},           {"F8", key::Extended(66)},
    {"F9", key::Extended(67)},           {"F10", key::Extended(68)},
};

// After this many polls in a row that found no key and no key left, the program is taken to be
// waiting for a key in a loop, which ends a headless run as a blocking read does.
constexpr int64_t kIdlePollLimit = 1'000'000;

}  // namespace

// Goes through the text byte by byte: "ab<Enter><<" gives a, b, the Enter key and a "<". On
// failure the keys read so far are discarded; error may be null.
std::optional<std::vector<KeyEvent>> ParseKeyScript(std::string_view text, std::string* error) {
  std::vector<KeyEvent> keys;
  std::string plain;
  // Plain bytes are gathered and converted together, because one UTF-8 character may take several.
  // They must be flushed before a named key is added, or the keys would change order.
  auto flushPlain = [&] {
    for (unsigned char c : Utf8ToCp437(plain)) keys.push_back(key::Char(c));
    plain.clear();
  };
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (c != '<') {
      plain += c;
      ++i;
      continue;
    }
    // Looked at before the name search, which would otherwise take the second "<" as part of a
    // name.
    if (i + 1 < text.size() && text[i + 1] == '<') {
      plain += '<';
      i += 2;
      continue;
    }
    size_t close = text.find('>', i);
    std::string_view name =
        close == std::string_view::npos ? text.substr(i + 1) : text.substr(i + 1, close - i - 1);
    // Without a closing ">" this stays null, so the code below never steps on from an npos
    // position.
    const NamedKey* found = nullptr;
    for (const auto& k : kNamedKeys)
      if (close != std::string_view::npos && k.name == name) found = &k;
    if (!found) {
      if (error)
        *error = "unknown key name <" + std::string(name.substr(0, 20)) + "> (write << for a <)";
      return std::nullopt;
    }
    flushPlain();
    keys.push_back(found->key);
    i = close + 1;
  }
  flushPlain();
  return keys;
}

std::string KeyScriptName(const KeyEvent& key) {
  // The table comes first, so that Enter or Tab gets its name instead of a control character. An
  // extended key outside the table becomes "<scan N>", which ParseKeyScript does not accept.
  for (const auto& k : kNamedKeys)
    if (k.key == key) return "<" + std::string(k.name) + ">";
  if (key.Extended()) return "<scan " + std::to_string(key.scan) + ">";
  if (key.ch == '<') return "<<";
  return Cp437ToUtf8(std::string(1, static_cast<char>(key.ch)));
}

std::string FormatScreen(const Video& video) {
  std::string out = "--- screen\n";
  for (int r = 0; r < Video::kRows; ++r) {
    for (int c = 0; c < Video::kColumns; ++c) AppendUtf8(out, Cp437Glyph(video.CharAt(r, c)));
    out += '\n';
  }
  for (int r = 0; r < Video::kRows; ++r) {
    for (int c = 0; c < Video::kColumns; ++c) {
      // Each attribute takes two hex digits, the high four bits first.
      uint8_t a = video.AttrAt(r, c);
      out += HexDigit(a >> 4);
      out += HexDigit(a);
    }
    out += '\n';
  }
  // The column comes before the row, both counted from 1: row 2, column 3 inside Video reads
  // "cursor 4 3".
  out += "cursor " + std::to_string(video.CursorCol() + 1) + " " +
         std::to_string(video.CursorRow() + 1) +
         (video.CursorHidden() ? " hidden\n" : " visible\n");
  return out;
}

ScriptedBackend::ScriptedBackend(std::vector<KeyEvent> keys, DateTime start)
    : keys_(std::move(keys)), startEpochMs_(EpochMsFromDateTime(start)) {}

bool ScriptedBackend::DumpScreen(const Video& video) {
  if (dumpPath_.empty()) return true;
  // Cleared so that an old errno is not reported as the reason for a failure here.
  errno = 0;
  std::FILE* f = std::fopen(dumpPath_.c_str(), "ab");
  bool ok = f != nullptr;
  if (ok) {
    const std::string text = FormatScreen(video);
    ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose writes out what is still buffered and can fail too. It comes first in the condition
    // so that the file is closed even after a short write.
    ok = std::fclose(f) == 0 && ok;
  }
  if (!ok && dumpError_.empty()) dumpError_ = errno ? std::strerror(errno) : "write failed";
  return ok;
}

void ScriptedBackend::Present(const Video&) {
  ++presents;
}

std::optional<KeyEvent> ScriptedBackend::TakeKey(const Video& video, int timeoutMs) {
  ++presents;
  if (next_ < keys_.size()) {
    idlePolls_ = 0;
    DumpScreen(video);
    return keys_[next_++];
  }
  // A negative timeout means a blocking read. The poll count starts again only when a key is
  // handed out.
  if (timeoutMs < 0 || ++idlePolls_ > kIdlePollLimit) throw ProgramExit{3, ""};
  // A poll with timeout 0 still moves the clock by 1 ms, so a program that polls until some time
  // has passed gets there; a timeout of 50 adds 50.
  nowMs_ += timeoutMs > 0 ? timeoutMs : 1;
  return std::nullopt;
}

void ScriptedBackend::Sleep(const Video&, int ms) {
  ++presents;
  if (ms > 0) nowMs_ += ms;
}

DateTime ScriptedBackend::Now() {
  // The date follows the virtual clock, so equal keys and waits give equal times in each run.
  return DateTimeFromEpochMs(startEpochMs_ + nowMs_);
}

void ScriptedBackend::Tone(int hz) {
  tones.push_back(hz);
}

}  // namespace platform
