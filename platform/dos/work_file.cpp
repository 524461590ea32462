#include "platform/dos/work_file.h"

#include "platform/dos/ending_signals.h"

namespace platform {

int WorkFile::Create(std::string_view destination, std::string_view stem) {
  Discard();
  destination_ = std::string(destination);
  // A signal between the making and the remembering would leave the file behind.
  ending::HoldSignals hold;
  const int e = dos_.CreateWorkFile(destination, stem, &path_, &handle_);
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

int WorkFile::Write(const void* data, size_t count) {
  size_t done = 0;
  if (int e = dos_.Write(handle_, data, count, &done)) return e;
  return done == count ? kDosOk : kDosDiskWrite;
}

int WorkFile::Commit() {
  return PutInPlace(true);
}

int WorkFile::CommitAsNew() {
  return PutInPlace(false);
}

int WorkFile::PutInPlace(bool replace) {
  // A close that fails may have lost what the last writes held.
  int e = dos_.Close(handle_);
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

void WorkFile::Discard() {
  if (handle_ >= 0) dos_.Close(handle_);
  handle_ = -1;
  // Tried twice, so that a passing failure does not leave the work file behind.
  if (!path_.empty() && dos_.Delete(path_) != kDosOk) dos_.Delete(path_);
  path_.clear();
  ending::ForgetWorkFile(remembered_);
  remembered_ = -1;
}

}  // namespace platform
