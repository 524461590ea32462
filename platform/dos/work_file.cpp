#include "platform/dos/work_file.h"

#include "platform/dos/ending_signals.h"

namespace platform {

DosCode WorkFile::Create(std::string_view destination, std::string_view stem) {
  Discard();
  destination_ = std::string(destination);
  stem_ = std::string(stem);
  // A new file needs no name of its own until it is whole, nor a place in the signals' table.
  const DosCode unnamed = dos_.CreateUnnamed(destination, &handle_);
  if (unnamed != kDosFileExists) {
    unnamed_ = unnamed == kDosOk;
    if (!unnamed_) handle_ = -1;
    return unnamed;
  }
  handle_ = -1;
  // A signal between the making and the remembering would leave the file behind.
  ending::HoldSignals hold;
  const DosCode e = dos_.CreateWorkFile(destination, stem, &path_, &handle_);
  if (e != kDosOk) {
    handle_ = -1;
    path_.clear();
    return e;
  }
  // By the directory it was made in: a path looked up again might lead elsewhere by now.
  int directory = -1;
  std::string hostName;
  if (dos_.WorkFileEntry(path_, &directory, &hostName) == kDosOk)
    remembered_ = ending::RememberWorkFile(directory, hostName);
  return e;
}

DosCode WorkFile::Write(const void* data, size_t count) {
  size_t done = 0;
  if (DosCode e = dos_.Write(handle_, data, count, &done)) return e;
  return done == count ? kDosOk : kDosDiskWrite;
}

DosCode WorkFile::Commit() {
  return PutInPlace(true);
}

DosCode WorkFile::CommitAsNew() {
  return PutInPlace(false);
}

DosCode WorkFile::PutInPlace(bool replace) {
  if (unnamed_) return NameInPlace(replace);
  // A close that fails may have lost what the last writes held.
  DosCode e = dos_.Close(handle_);
  handle_ = -1;
  if (e == kDosOk)
    e = replace ? dos_.ReplaceFile(path_, destination_) : dos_.Rename(path_, destination_);
  if (e == kDosOk) {
    path_.clear();
    ending::ForgetWorkFile(remembered_);
    remembered_ = -1;
    return kDosOk;
  }
  Discard();
  return e;
}

DosCode WorkFile::NameInPlace(bool replace) {
  DosCode e = dos_.NameUnnamed(handle_, destination_);
  if (e == kDosFileExists) {
    // The destination was made meanwhile: a rename would refuse it, a replace takes its place
    // through a named work file.
    e = replace ? ReplaceThroughNamedCopy() : kDosAccessDenied;
    // The unnamed file goes with its handle: its bytes are in the named copy, or unwanted.
    static_cast<void>(dos_.Close(handle_));
  }
  handle_ = -1;
  unnamed_ = false;
  return e;
}

DosCode WorkFile::ReplaceThroughNamedCopy() {
  WorkFile named(dos_);
  DosCode e = named.Create(destination_, stem_);
  if (e == kDosOk) e = dos_.Seek(handle_, 0, DosSeekFrom::kStart, nullptr);
  char buffer[32768];
  for (size_t got = 1; e == kDosOk && got > 0;) {
    e = dos_.Read(handle_, buffer, sizeof buffer, &got);
    if (e == kDosOk && got > 0) e = named.Write(buffer, got);
  }
  if (e == kDosOk) CopyDateTime(dos_, handle_, named.Handle());
  return e == kDosOk ? named.Commit() : e;  // a named file not put in place goes with `named`
}

void WorkFile::Discard() {
  unnamed_ = false;
  // What it held is thrown away: a failing close loses nothing anyone wants.
  if (handle_ >= 0) static_cast<void>(dos_.Close(handle_));
  handle_ = -1;
  // Tried twice, so that a passing failure does not leave the work file behind; the caller is
  // already on its way out with the failure that matters.
  if (!path_.empty() && dos_.Delete(path_) != kDosOk) static_cast<void>(dos_.Delete(path_));
  path_.clear();
  ending::ForgetWorkFile(remembered_);
  remembered_ = -1;
}

void CopyDateTime(DosFs& dos, int from, int to) {
  uint32_t stamp = 0;
  if (dos.GetDateTime(from, &stamp) == kDosOk) static_cast<void>(dos.SetDateTime(to, stamp));
}

}  // namespace platform
