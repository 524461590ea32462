// Code page 437: the PC's 256 glyphs, and conversion to and from UTF-8 at the edges of the system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The glyph the PC text screen shows for a code (00h shows as a blank, FFh as a no-break space).
char32_t Cp437Glyph(uint8_t code);

// Screen text: every byte as its glyph, control range included.
std::string Cp437ToUtf8(std::string_view cp437);

// Host text (names, arguments, environment values) to CP437. ASCII, controls included, stays as it
// is; other characters become their CP437 code, or '?' where the code page has none.
std::string Utf8ToCp437(std::string_view utf8);

// Host text from CP437 text: like Cp437ToUtf8, but bytes below 80h stay ASCII (a name is not a
// picture of the screen).
std::string Cp437TextToUtf8(std::string_view cp437);

// Host text to repeat in a message or a listing: every control character (00h-1Fh, 7Fh and the
// C1 ones, U+0080-U+009F), the noncharacters U+FFFE and U+FFFF, and every byte that is not part of
// valid UTF-8 becomes \xHH, so that a name cannot move the cursor, retitle the terminal or make
// it answer, nor break a document it is put in. The rest stays as it is.
std::string EscapeControls(std::string_view host);

// The code point of the UTF-8 sequence at text[at] (at < text.size()) and its length; 0 when
// no valid, shortest-form sequence starts there.
size_t DecodeUtf8(std::string_view text, size_t at, char32_t* codePoint);

// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace platform
