// How the command interpreter takes a command line apart: case and blanks, the command word,
// words and switches, redirections, DOS path parts and name patterns, and the number columns of
// its reports.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bios/ascii.h"

namespace platform::shell {

// Without leading blanks and tabs; Trim also without trailing blanks, tabs and line ends.
std::string_view TrimLeft(std::string_view s);
std::string_view Trim(std::string_view s);

bool HasExtension(std::string_view name);
bool HasWildcards(std::string_view s);
// dir and name joined by one backslash (none after a drive's colon or an existing backslash).
std::string JoinPath(std::string_view dir, std::string_view name);
// The name a copy or rename takes: the target pattern's "?" and "*" places take the source's
// characters.
std::string ApplyPattern(const std::string& source, const std::string& pattern);

// The command word of a line (upper case, up to a blank, tab or one of / \ . , ; = +) and the
// rest after it, as DOS splits "DIR/B" and "ECHO.".
void SplitCommandWord(std::string_view line, std::string* word, std::string_view* rest);
// The words of a command's rest, split at blanks, tabs and , ; =; words starting with "/" are
// switches (upper-cased, one per slash).
std::vector<std::string> Words(std::string_view rest, std::vector<std::string>* switches);
// Takes the first redirection ("> name" or ">> name") out of line: its target and whether it
// appends. False when the line has none.
bool TakeRedirection(std::string* line, std::string* target, bool* append);

// Takes the input redirection ("< name") out of line (the last one counts): its target. False
// when the line has none.
bool TakeInputRedirection(std::string* line, std::string* target);

// Right-aligned (right) or left-aligned in width; longer text stays whole.
std::string Pad(std::string s, size_t width, bool right);
// 1234567 as "1,234,567".
std::string Thousands(uint64_t n);

}  // namespace platform::shell
