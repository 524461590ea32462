// Golden screens: a screen compared with a file in the dump format. With UPDATE_GOLDEN=1 in the
// environment the file is written instead, so a reviewer can read the change in the diff.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/bios/video.h"

namespace platform::fake {

// path is relative to the source tree.
::testing::AssertionResult MatchesGolden(const Video& video, const std::string& path);
::testing::AssertionResult MatchesGoldenText(const std::string& text, const std::string& path);

}  // namespace platform::fake
