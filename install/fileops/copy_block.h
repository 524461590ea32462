// The copy block's work: the part of a script that puts files on the target disk. The installer
// reads the block's instructions after COPYBLOCK up to COPYEND and hands each one here with its
// text: the destination directory (created), the label the source disk must carry, the files to
// copy (a name or a wildcard pattern). The archives to unpack go to the archive extraction.
#pragma once

#include <string>
#include <string_view>

#include "install/fileops/context.h"
#include "install/fileops/file_copy.h"
#include "platform/dos/dosfs.h"

namespace fileops {

// The state of one block; every COPYBLOCK starts afresh.
struct CopyBlockState {
  std::string destinationDir;  // DestinationDir
  std::string requiredLabel;   // RequiredLabel: empty for no check
  bool labelChecked = false;   // LabelChecked
  StatusField statusField;
};

// A file pattern split as DOS splits it: the directory part up to and with the last
// backslash or drive colon, the name (at most 8 characters) and the extension with its dot (at
// most 4).
struct FileSpec {
  std::string directory;
  std::string name;
  std::string extension;
  std::string FileName() const { return name + extension; }
};
FileSpec SplitFileSpec(std::string_view fileSpec);

// Upper case (a to z only) with every blank removed, cut to 80 characters: how a block takes its
// directory, label and file texts.
std::string BlockText(std::string_view text);

// Makes every missing directory of a DOS path, from the top down (C:\\GAMES, then
// C:\\GAMES\\TIRAX), logging each as "Created directory: "; the one place the installer makes
// directories. Stops at the first level that cannot be made and returns its code; 0 when the last
// level was made, 2 when every level was there already.
int MakeDirectories(Context& files, std::string_view path);

// DESTDIR: the block's destination becomes text (as BlockText takes it); every missing level of
// it is made and logged, and the log says "Directory exists: " when the last was not made (it was
// there, or a level could not be made).
void SetDestination(Context& files, CopyBlockState& block, std::string_view text);

// COPYFILES: the file text names, or every file its pattern matches, is copied into the block's
// destination after the label check; each copy is logged.
void CopyFiles(Context& files, CopyBlockState& block, std::string_view text);

// The required label's check, made before the block's first file or archive only.
void CheckLabelOnce(Context& files, CopyBlockState& block, std::string_view fileSpec);

// The label of the drive whose root is driveRoot ("A:\"), at most 12 characters, as DOS reports
// it split into name and extension with the dot taken out again; empty when the drive has none.
std::string VolumeLabel(platform::DosFs& dos, std::string_view driveRoot);

// 0 when the source drive of fileSpec carries the required label; otherwise ErrorDiskLabel with
// the label, and 1 when the user asked to check again. Quit ends the installation.
int CheckDiskLabel(Context& files, const CopyBlockState& block, std::string_view fileSpec);

}  // namespace fileops
