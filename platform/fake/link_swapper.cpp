/*
 * Exchanges two names in a thread of its own until Stop ends and joins it.
 */
#include "platform/fake/link_swapper.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

namespace platform::fake {

LinkSwapper::LinkSwapper(std::string dir, std::string link)
    : dir_(std::move(dir)), link_(std::move(link)) {
  thread_ = std::thread([this] {
    // Both names stay taken all along: one step exchanges them.
    while (!stop_) {
      if (renameat2(AT_FDCWD, dir_.c_str(), AT_FDCWD, link_.c_str(), RENAME_EXCHANGE) == 0)
        ++swaps_;
    }
  });
}

long LinkSwapper::Stop() {
  if (thread_.joinable()) {
    stop_ = true;
    thread_.join();
    // After an odd number of swaps the link stands under the directory's name; one more exchange,
    // left out of the count, puts that right.
    struct stat st;
    if (lstat(dir_.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
      renameat2(AT_FDCWD, dir_.c_str(), AT_FDCWD, link_.c_str(), RENAME_EXCHANGE);
  }
  return swaps_;
}

}  // namespace platform::fake
