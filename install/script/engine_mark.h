// How an installer engine of this package is told from any other file, and where the script image
// compiled into it lies: two sections of its executable, found through the executable's section
// table (not by searching its bytes, which any program holding the same text would pass).
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "install/script/script_image.h"

// The mark's text; the engine's main puts it into the section kEngineSection.
#define TIRAX_ENGINE_MARK "tirax-install engine 1"

namespace script {

inline constexpr std::string_view kEngineSection = ".tirax_engine";
inline constexpr std::string_view kImageSection = ".tirax_image";

// The contents of the named section of an ELF executable (32 or 64 bits, either byte order);
// nullopt when the file is no such executable or has no section of that name with contents.
std::optional<std::string_view> ElfSection(std::string_view file, std::string_view name);

// The executable carries the engine's mark.
bool IsInstallerEngine(std::string_view executable);

// The script image compiled into an executable; nullopt when it carries none.
std::optional<std::span<const uint8_t, ScriptImage::kSize>> CompiledImage(
    std::string_view executable);

}  // namespace script
