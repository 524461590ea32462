// The class of the display adapter, asked of the video BIOS newest function first.
#pragma once

#include <string>

#include "platform/bios/video.h"

namespace trajconv {

// "MDA", "CGA", "EGA", "VGA", "PGA", or an empty text for a display the BIOS reports but that has
// no class here (MCGA among them).
std::string DetectAdapter(platform::Video& video);

}  // namespace trajconv
