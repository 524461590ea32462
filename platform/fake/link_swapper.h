// A race for tests: a thread that swaps a directory with a host link as fast as it can, so that
// every lookup of a path through the directory may meet either one.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace platform::fake {

class LinkSwapper {
 public:
  // Starts swapping the directory and the link (both host paths, both present) at once.
  LinkSwapper(std::string dir, std::string link);
  ~LinkSwapper() { Stop(); }
  LinkSwapper(const LinkSwapper&) = delete;
  LinkSwapper& operator=(const LinkSwapper&) = delete;
  // Stops, puts the directory back under its own name and says how many swaps were made.
  long Stop();

 private:
  std::string dir_, link_;
  std::atomic<bool> stop_{false};
  std::atomic<long> swaps_{0};
  std::thread thread_;
};

}  // namespace platform::fake
