/*
 * Wraps the DOS directory search, with an empty text as the mark that it has ended. The position
 * of the search is kept in the DosFs, not here, so a call that goes through FirstMatch, FileExists
 * included, replaces the search NextMatch was following.
 */
#include "utilities/common/file_discovery.h"

#include "platform/dos/file_head.h"

namespace utilities {
namespace {

// Ordinary files only; read-only and archive files are ordinary.
constexpr uint8_t kOrdinaryFiles = 0;

bool IsWildcard(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

}  // namespace

std::string FirstMatch(platform::DosFs& dos, std::string_view pattern) {
  platform::DosDirEntry entry;
  // Any error ends up as an empty text, so callers cannot tell a failed search from one without
  // matches.
  if (dos.FindFirst(pattern, kOrdinaryFiles, &entry) != platform::kDosOk) return {};
  return entry.name;
}

std::string NextMatch(platform::DosFs& dos) {
  platform::DosDirEntry entry;
  if (dos.FindNext(&entry) != platform::kDosOk) return {};
  return entry.name;
}

bool FileExists(platform::DosFs& dos, std::string_view name) {
  // A name with wildcards would test for a pattern, not for the file.
  return !IsWildcard(name) && !FirstMatch(dos, name).empty();
}

std::vector<std::string> MatchingNames(platform::DosFs& dos, std::string_view pattern) {
  std::vector<std::string> names;
  for (std::string name = FirstMatch(dos, pattern); !name.empty(); name = NextMatch(dos))
    names.push_back(std::move(name));
  return names;
}

int32_t CountMatchingFiles(platform::DosFs& dos, std::string_view pattern) {
  if (FirstMatch(dos, pattern).empty()) return 0;
  // FirstMatch has already used up the first name, so counting starts at 1.
  int32_t count = 1;
  while (!NextMatch(dos).empty()) ++count;
  return count;
}

std::vector<std::string> CollectMatchingNames(platform::DosFs& dos, std::string_view pattern,
                                              int32_t count) {
  std::vector<std::string> names;
  if (count <= 0) return names;
  names.reserve(static_cast<size_t>(count));
  // The list gets count entries whatever the search returns; if it runs out early, the remaining
  // ones are empty texts.
  names.push_back(FirstMatch(dos, pattern));
  for (int32_t k = 2; k <= count; ++k) names.push_back(NextMatch(dos));
  return names;
}

std::optional<std::string> FileHead(platform::DosFs& dos, std::string_view name) {
  return platform::FileHead(dos, name, kHeadBytes);
}

}  // namespace utilities
