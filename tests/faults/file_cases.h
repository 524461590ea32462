// The file work the fault tests put under stress, each on a test machine with A: (the
// installation disk) and C: (the user's disk) over real directories: the installer's WRITEFILE,
// COPYFILES, EXTRACT, EDITFILE with and without backup and its log, and the command
// interpreter's COPY of a file, a pattern, files joined into one, and files into a directory, and
// TRAJCONV's translation into a target that exists, and DOPEVIEW's renumbering of range tables.
// Every case replaces files the user already has, so that a fault can cost the user something.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "install/engine/test_script.h"
#include "platform/fake/fake_machine.h"
#include "platform/fake/temp_drive.h"

namespace faults {

// What files hold, by a key "A/NAME", "C/DIR/NAME", "O/NAME" (O: a directory outside the drives);
// a host link is held as "-> target", a FIFO as "<fifo>".
using Snapshot = std::map<std::string, std::string>;

// How the case's files are laid out besides the usual.
enum class Layout {
  kPlain,
  kSameFile,  // A: is the directory the files are copied into: each source is its own destination
  kLinkOut,   // the destination (its directory, or the file itself) is a host link out of C:
  kWorkName,  // files of the user's bear the names the work files are first tried under
  kSwapped,   // the case works in C:\DEST, beside C:\SWAP, a host link out of C: the two are
              // swapped as fast as can be while it runs
  kFifo,      // the first file it reads (or the file it replaces) is a FIFO
};

// One machine with its drives; cRoot (when given) is the host directory C: maps to.
struct Machine {
  explicit Machine(std::string_view keys, const std::string& cRoot = "");
  platform::fake::FakeMachine fake;
  std::string a, c;
  platform::fake::TempDir outside{"outside"};
  std::unique_ptr<platform::fake::TempDir> ownA;
  Snapshot Files() const;
};

// How a run ended, as the user saw it.
struct Seen {
  bool failureShown = false;  // an error dialog, or the interpreter's message
  bool successShown = false;  // the script's "DONE", or the interpreter's count without a message
  std::string what;           // the dialog's number or the messages, for the report
};

struct FileCase {
  const char* name;
  std::vector<Layout> layouts;  // the layouts the case has a meaning for
  // Lays out the user's files and the installation disk.
  std::function<void(Machine&, Layout)> prepare;
  // Runs the file work and tells what the user saw.
  std::function<Seen(Machine&, Layout)> run;
  // What a finished run leaves in the files it replaces and makes (by snapshot key); files of
  // `products` may also be made by a run that fails (a backup, the log).
  std::function<Snapshot(Layout)> finished;
  std::set<std::string> products;
  int64_t payload;               // the bytes the case writes, about
  bool linkOutSucceeds = false;  // a link out only keeps a file of the case's own (the log)
  // Renames only: the files keep their contents under one name or another, and a full disk
  // does not stop the case.
  bool renamesOnly = false;
  // The FIFO is among the files a pattern names: not one the search finds, so the run does the
  // rest and finishes (as finished(kFifo) says).
  bool fifoSkipped = false;
};

const std::vector<FileCase>& FileCases();

// Names the work files of the installer and the interpreter take (INSTCOP$, INSTC001 ...,
// FMODTEMP, FMODT001 ..., COPY$$$$, COPY$001 ..., TRAJCV.$$$ ...).
bool IsWorkName(const std::string& key);

}  // namespace faults
