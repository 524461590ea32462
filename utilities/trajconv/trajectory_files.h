// Trajectory files on disk: renumbering one form's files and translating one file into the other
// form, through the DOS file layer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/bios/clock.h"
#include "platform/dos/dosfs.h"
#include "utilities/trajconv/renumber.h"
#include "utilities/trajconv/trajectory.h"

namespace trajconv {

// "*.CT*" or "*.ET*".
std::string TrajectoryPattern(TrajectoryForm form);

// What went wrong with a file operation, for the report the program ends with.
struct FileFailure {
  int code = 0;           // the file layer's result; 0 for a damaged source
  std::string file;       // the file it concerns
  std::string other;      // a rename's new name
  bool reading = false;   // the source could not be read (else a rename or the target failed)
  TrajectoryFault fault;  // for a damaged source
};

// The names of the form's files in the current directory, in directory order: those the pattern
// finds whose extension is the form's letters and at most one hexadecimal digit, and whose first
// bytes read as a trajectory. The names that fit but hold something else go to *notOfKind (may
// be null).
std::vector<std::string> FindTrajectoryFiles(platform::DosFs& dos, TrajectoryForm form,
                                             std::vector<std::string>* notOfKind = nullptr);

// Numbers the listed ones of the form's files 1, 2, 3 ... in the order of their extensions (see
// PlanRenumbering); *files ends up holding their present names. A rename never replaces a file;
// the first that fails stops the work (described in *failure), and every file keeps its contents
// under one name or the other. Returns the file layer's code.
int RenumberTrajectoryFiles(platform::DosFs& dos, TrajectoryForm form,
                            std::vector<std::string> names, FormFiles* files, FileFailure* failure);

// Reads sourceName (of sourceForm) whole and checks it, then writes the other form to targetName
// with the stamp of `when` behind T5. The new file is written under a work name and takes its
// name only when complete: it replaces an existing targetName only when replace is true, and
// otherwise never meets a file of that name. A damaged source or a failed write leaves any
// existing target as it was. Returns the file layer's code, or -1 for a source that does not
// follow the format.
int TranslateFile(platform::DosFs& dos, std::string_view sourceName, std::string_view targetName,
                  TrajectoryForm sourceForm, const platform::DateTime& when, bool replace,
                  FileFailure* failure);

}  // namespace trajconv
