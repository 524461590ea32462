// For tests of rename plans: carrying a plan out on a set of names, as a directory would take it.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "utilities/common/renaming.h"

namespace utilities {

// The names after the plan; a rename of a name that is not there, or onto one that is, fails the
// test.
inline std::set<std::string> ApplyRenames(std::set<std::string> files,
                                          const std::vector<Rename>& plan) {
  for (const auto& r : plan) {
    EXPECT_TRUE(files.count(r.from)) << r.from;
    EXPECT_FALSE(files.count(r.to)) << r.from << " onto existing " << r.to;
    files.erase(r.from);
    files.insert(r.to);
  }
  return files;
}

}  // namespace utilities
