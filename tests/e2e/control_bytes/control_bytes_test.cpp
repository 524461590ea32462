// Names and texts that come from anywhere (a downloaded archive, a table someone sent, a disk
// image) hold any byte. Through TYPE, ECHO, the messages that repeat a name, DIR, lzwunpack -l,
// the settings errors and a usage error, none of them reaches the stream as a control: below 20h
// only LF and tab come out (CR where a line is written over itself), no DEL, no C1 control,
// nothing that is not UTF-8. The DOS programs show the bytes as the PC's console shows them
// (their glyphs); the host tools and the settings errors escape them as \xHH.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bios/cp437.h"
#include "platform/fake/host_run.h"
#include "platform/fake/temp_drive.h"
#include "tools/lzw/lzw_encoder.h"

namespace {

using platform::fake::BuiltFile;
using platform::fake::HostRun;
using platform::fake::HostRunOptions;
using platform::fake::TempDir;

// Every byte below 20h but those the console acts on, DEL, and some of the upper half that are C1
// controls as Latin-1 or UTF-8 bytes read them.
std::vector<unsigned char> Shown() {
  std::vector<unsigned char> bytes;
  for (unsigned char b = 0; b < 0x20; ++b)
    if (b != '\n' && b != '\r' && b != '\t' && b != '\b' && b != '\a') bytes.push_back(b);
  for (unsigned char b : {0x7F, 0x80, 0x85, 0x8D, 0x90, 0x9B, 0x9C, 0x9D, 0x9F})
    bytes.push_back(b);
  return bytes;
}

// The bytes, each between brackets, and the sequences that retitle, clear and query a terminal.
std::string Evil() {
  std::string text;
  for (unsigned char b : Shown()) text += std::string("[") + static_cast<char>(b) + "]";
  return text + "\x1B]0;owned\a\x1B[2J\x1B[6n";
}

// What may reach a stream: UTF-8 with no control character but LF, tab and CR.
std::string Fault(const std::string& stream) {
  for (size_t i = 0; i < stream.size();) {
    char32_t cp = 0;
    const size_t len = platform::DecodeUtf8(stream, i, &cp);
    if (len == 0) return "a byte that is not UTF-8 at " + std::to_string(i);
    if ((cp < 0x20 && cp != '\n' && cp != '\t' && cp != '\r') || (cp >= 0x7F && cp < 0xA0))
      return "control U+" + std::to_string(static_cast<unsigned>(cp)) + " at " + std::to_string(i);
    i += len;
  }
  return "";
}

std::string Glyph(unsigned char b) {
  std::string g;
  platform::AppendUtf8(g, platform::Cp437Glyph(b));
  return g;
}

std::string Escaped(unsigned char b) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "\\x%02X", b);
  return hex;
}

class ControlBytes : public ::testing::Test {
 protected:
  HostRun Run(const std::string& program, const std::vector<std::string>& args,
              std::map<std::string, std::string> env = {}) {
    HostRunOptions options;
    options.directory = c.path();
    options.unsetDosSettings = true;
    options.env = std::move(env);
    options.env.emplace("HOME", c.At("home"));
    options.env.emplace("DOS_DRIVE_C", c.path());
    return platform::fake::RunHostProgram(program, args, options);
  }
  TempDir c{"control-bytes"};
};

TEST_F(ControlBytes, NoneReachesAStream) {
  const std::string evil = Evil();
  // A Ctrl-Z ends a text file as TYPE and batch files read it: theirs hold every byte but that.
  std::string text = evil;
  text.erase(text.find("[\x1a]"), 3);
  c.Write("EVIL.TXT", text + "\r\ntab\there, back\bspace, bell\a!\r\n");
  c.Write("EVIL.BAT", "@ECHO " + text + "\r\n");
  c.Write("\x1B[2J\x07.TXT", "named to clear the screen");
  c.Write("\xFF\xC2\x9B.TXT", "named in no UTF-8");
  std::vector<uint8_t> archive;
  for (const std::string& name : {std::string("\x1B]0;owned\a.TXT"), std::string("A\x9B\x7F.TXT"),
                                  std::string("PLAIN.TXT")})
    lzw::AppendMember(name, std::vector<uint8_t>{'x'}, 12, false, archive);
  c.Write("EVIL.ARC", std::string(archive.begin(), archive.end()));
  const std::string doscmd = BuiltFile("doscmd"), unpack = BuiltFile("tools/lzw/lzwunpack");

  enum Shows { kGlyphs, kEscapes };
  const struct {
    const char* what;
    std::string program;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    Shows shows;     // how the bytes of Shown() appear
    bool stdoutToo;  // where they appear: standard output, else standard error
  } cases[] = {
      {"TYPE", doscmd, {"TYPE", "EVIL.TXT"}, {}, kGlyphs, true},
      {"ECHO in a batch file", doscmd, {"EVIL"}, {}, kGlyphs, true},
      // A name given on the command line, repeated by the message (an argument holds no NUL, and
      // is host text: the upper-half bytes are not UTF-8 there and become '?').
      {"a message repeating a name", doscmd, {"TYPE", "NO" + evil.substr(3)}, {}, kGlyphs, false},
      {"DIR", doscmd, {"DIR"}, {}, kGlyphs, true},
      {"lzwunpack -l", unpack, {"-l", "EVIL.ARC"}, {}, kEscapes, true},
      {"a settings error", doscmd, {"DIR"}, {{"DOS_ADAPTER", evil.substr(3)}}, kEscapes, false},
      {"a usage error", unpack, {"--" + evil.substr(3)}, {}, kEscapes, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const HostRun run = Run(k.program, k.args, k.env);
    EXPECT_EQ(Fault(run.out), "") << run.out;
    EXPECT_EQ(Fault(run.err), "") << run.err;
    const std::string& shown = k.stdoutToo ? run.out : run.err;
    if (k.what == std::string("DIR") || k.what == std::string("lzwunpack -l")) continue;
    for (unsigned char b : Shown()) {
      const bool fromHost = k.what == std::string("a message repeating a name") ||
                            k.what == std::string("a settings error") ||
                            k.what == std::string("a usage error");
      if (fromHost && (b == 0 || (b >= 0x80 && k.shows == kGlyphs))) continue;
      if (b == 0x1A && !fromHost) continue;  // not in the text files
      const std::string expected = "[" + (k.shows == kGlyphs ? Glyph(b) : Escaped(b)) + "]";
      EXPECT_NE(shown.find(expected), std::string::npos) << "byte " << int(b) << " in " << shown;
    }
  }
  // TYPE keeps what the console does with tab, backspace and BEL (no bell off a terminal).
  const HostRun typed = Run(doscmd, {"TYPE", "EVIL.TXT"});
  EXPECT_NE(typed.out.find("\ntab\there, bacspace, bell!\n"), std::string::npos) << typed.out;
  // The host tool's names, escaped.
  const HostRun listed = Run(unpack, {"-l", "EVIL.ARC"});
  EXPECT_NE(listed.out.find("\\x1B]0;owned\\x07.TXT"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("A\u00A2\\x7F.TXT"), std::string::npos) << listed.out;
  // The settings error names the value escaped, also where it is not UTF-8.
  const HostRun bad = Run(doscmd, {"DIR"}, {{"DOS_TIME", "\xFF\xC2\x9B" "2026"}});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("DOS_TIME=\\xFF\\xC2\\x9B2026: "), std::string::npos) << bad.err;
}

}  // namespace
