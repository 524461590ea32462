#include "utilities/common/listing_notice.h"

#include <algorithm>

namespace utilities {
namespace {

constexpr std::string_view kArrow = " \x1A ";  // → in code page 437

std::string Count(size_t n, std::string_view one, std::string_view several) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : several);
}

// The extension a rename gives, with its dot: the base name stays.
std::string NewPart(const Rename& r) {
  const size_t dot = r.to.find('.');
  const bool sameBase = dot != std::string::npos && r.from.compare(0, dot, r.to, 0, dot) == 0 &&
                        r.from.size() > dot && r.from[dot] == '.';
  return sameBase ? r.to.substr(dot) : r.to;
}

// items[0..shown) joined by ", ", and " and N more" for the rest.
std::string Shortened(const std::vector<std::string>& items, size_t shown) {
  std::string text;
  for (size_t i = 0; i < shown && i < items.size(); ++i) text += (i ? ", " : "") + items[i];
  if (shown < items.size())
    text += (shown ? " and " : "") + std::to_string(items.size() - shown) + (shown ? " more" : "");
  return text;
}

// The notice's line naming the first shownLeft files of another kind and the first shownRenamed
// renames (renamed: each as the old name, an arrow and its new part); the rest are counted.
std::string ComposeNotice(const ListingNotice& notice, KindName kind,
                          const std::vector<std::string>& renamed, size_t shownLeft,
                          size_t shownRenamed) {
  const size_t left = notice.notOfKind.size();
  std::vector<std::string> parts = notice.remarks;
  if (left > 0) {
    std::string part = Count(left, "file is not a ", "files are not ") +
                       std::string(left == 1 ? kind.one : kind.several);
    if (shownLeft > 0) part += ": " + Shortened(notice.notOfKind, shownLeft);
    parts.push_back(part);
  }
  if (!renamed.empty()) {
    parts.push_back(shownRenamed > 0 ? "Renumbered: " + Shortened(renamed, shownRenamed)
                                     : "Renumbered: " + Count(renamed.size(), "file", "files"));
  }
  if (notice.outOfReach > 0)
    parts.push_back(
        Count(static_cast<size_t>(notice.outOfReach), "file has a name", "files have names") +
        " DOS cannot show");
  std::string line;
  for (const std::string& p : parts) line += (line.empty() ? "" : "; ") + p;
  return line.empty() ? line : line + ".";
}

}  // namespace

std::vector<Rename> RenamesBetween(const std::vector<std::string>& names,
                                   const std::vector<std::string>& newNames) {
  std::vector<Rename> renames;
  for (size_t i = 0; i < names.size() && i < newNames.size(); ++i)
    if (names[i] != newNames[i]) renames.push_back({names[i], newNames[i]});
  return renames;
}

std::string NoticeText(const ListingNotice& notice, KindName kind, size_t width) {
  std::vector<std::string> renamed;
  for (const Rename& r : notice.renamed)
    renamed.push_back(r.from + std::string(kArrow) + NewPart(r));
  // Every list starts whole; the longest is cut an item at a time until the line fits.
  size_t shownLeft = notice.notOfKind.size(), shownRenamed = renamed.size();
  std::string line = ComposeNotice(notice, kind, renamed, shownLeft, shownRenamed);
  while (line.size() > width && (shownLeft > 0 || shownRenamed > 0)) {
    if (shownRenamed >= shownLeft && shownRenamed > 0)
      --shownRenamed;
    else
      --shownLeft;
    line = ComposeNotice(notice, kind, renamed, shownLeft, shownRenamed);
  }
  if (line.size() > width) line = line.substr(0, width);
  return line;
}

}  // namespace utilities
