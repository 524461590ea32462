// The image of the installation script shipped with the TIRAX package, assembled at build time
// from shipped_script.tsc.
#pragma once

#include <cstdint>
#include <span>

#include "install/script/script_image.h"

namespace shipped {

std::span<const uint8_t, script::ScriptImage::kSize> ShippedImage();

}  // namespace shipped
