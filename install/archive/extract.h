// Extraction of an archive's members into a directory: each member's file is created there and
// filled through the LZW decoder, with the member's name in the status field, the overwrite
// question for an existing file and a log entry for every member written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "install/fileops/context.h"
#include "install/fileops/copy_block.h"
#include "install/fileops/file_copy.h"

namespace archive {

// The installer's heap, which only the decoder's dictionary uses.
inline constexpr std::size_t kInstallerHeapBytes = 260000;

// Extracts every member of the archive at archivePath into destinationDir (both cut to 80
// characters, doubled backslashes reduced; an empty destination is the root of the current
// drive). Returns 0 at the end of the archive, the DOS code of a failed opening of the archive,
// the result of DecoderInit when the dictionary does not fit heapBytes, ErrorCompressedFile when a
// member's code stream is damaged or cut short or a member has no file name, or the code of a read
// or write that failed. Extraction stops at such a failure, and the member being written is
// dropped: a file of that name keeps what it held. Existing member files are asked about
// (ErrorFileExists, yes replaces, no keeps the file and skips the member's data); a member file
// that cannot be made is reported with its code (retry tries again). Quit ends the installation.
int ExtractArchive(fileops::Context& files, std::string_view archivePath,
                   std::string_view destinationDir, const fileops::StatusField& status,
                   std::size_t heapBytes = kInstallerHeapBytes);

// EXTRACT in a copy block: after the label check, the archive text names (as BlockText takes it)
// is extracted into the block's destination, its name in the status field; a failure is reported
// with the archive's name, retry extracts it again and quit ends the installation. An archive
// whose name and the destination exceed 80 characters is skipped without a word.
void Extract(fileops::Context& files, fileops::CopyBlockState& block, std::string_view text);

}  // namespace archive
