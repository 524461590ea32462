// A handle open for reading that closes itself when it goes. Nothing is written through it, so
// its close has nothing to lose and no result anyone needs: the handles that were written through
// are closed by hand, and their close is looked at.
#pragma once

#include <string_view>
#include <utility>

#include "platform/dos/dosfs.h"

namespace platform {

class ReadHandle {
 public:
  explicit ReadHandle(DosFs& dos) : dos_(&dos) {}
  ReadHandle(const ReadHandle&) = delete;
  ReadHandle& operator=(const ReadHandle&) = delete;
  ReadHandle(ReadHandle&& other) noexcept
      : dos_(other.dos_), handle_(std::exchange(other.handle_, -1)) {}
  ReadHandle& operator=(ReadHandle&& other) noexcept {
    if (this != &other) {
      Close();
      dos_ = other.dos_;
      handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
  }
  ~ReadHandle() { Close(); }

  // Opens path for reading (DosFs::Open), closing what this held first; on a failure the handle
  // is not open.
  [[nodiscard]] DosCode Open(std::string_view path) {
    Close();
    int handle = -1;
    const DosCode e = dos_->Open(path, DosAccess::kRead, &handle);
    if (e == kDosOk) handle_ = handle;
    return e;
  }
  bool IsOpen() const { return handle_ >= 0; }
  // The DOS handle, for DosFs's calls; -1 when not open.
  int get() const { return handle_; }

  void Close() {
    // Only read through: a failing close loses nothing.
    if (handle_ >= 0) static_cast<void>(dos_->Close(std::exchange(handle_, -1)));
  }

 private:
  DosFs* dos_;
  int handle_ = -1;
};

}  // namespace platform
