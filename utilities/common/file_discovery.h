// Finding files in the current directory with the DOS directory search: whether one named file is
// there, how many names match a pattern, and the names themselves. Only ordinary files count (no
// directories, hidden or system files, nor the label); names come bare and in upper case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dosfs.h"

namespace utilities {

// Starts a new search: the first name matching pattern, or an empty text.
std::string FirstMatch(platform::DosFs& dos, std::string_view pattern);
// The next name of the current search, or an empty text when there are no more.
std::string NextMatch(platform::DosFs& dos);

// True when a file of exactly this name is in the current directory.
bool FileExists(platform::DosFs& dos, std::string_view name);

// Every name matching pattern, in directory order, from one search: what counting and then
// collecting give, for one reading of the directory in place of two.
std::vector<std::string> MatchingNames(platform::DosFs& dos, std::string_view pattern);

int32_t CountMatchingFiles(platform::DosFs& dos, std::string_view pattern);
// The first count names of a new search; entry 0 holds the name the one-based lists call 1.
// Callers count first and collect right away.
std::vector<std::string> CollectMatchingNames(platform::DosFs& dos, std::string_view pattern,
                                              int32_t count);

// How much of a found file FileHead reads: enough for the utilities to tell their files' kinds.
inline constexpr size_t kHeadBytes = 1024;

// The first bytes of a file (kHeadBytes at most; fewer in a shorter file), by which a file with a
// fitting name is told from one that only has such a name; nothing when it cannot be opened or
// read.
std::optional<std::string> FileHead(platform::DosFs& dos, std::string_view name);

}  // namespace utilities
