// Script texts: every text operand comes from the text table through FetchText, with the script
// variables in it replaced by their values.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "install/engine/interpreter.h"

namespace engine {

// The next text of the current instruction, variables expanded; the text cursor moves on by one.
std::string FetchText(Engine& engine);
// The same with values in place of the engine's stored variables (a command line gets them with
// the characters that would redirect or pipe taken out).
std::string FetchText(Engine& engine, const ScriptVariables& values);

// Replaces the variables in text, one name after the other in their fixed order, and reduces
// doubled backslashes in a text that holds a colon. currentPath gives the current drive and
// directory ("C:\TIRAX"), asked anew for each occurrence.
std::string ExpandVariables(std::string text, const ScriptVariables& variables,
                            const std::function<std::string()>& currentPath);

// Message table line index (0..78) up to its first fill character; empty outside the table.
std::string MessageLine(const script::ScriptImage& image, int index);

// The root of the last drive (in A..Z order) that COMSPEC names as "X:\"; C:\ when none.
std::string BootDriveFrom(std::string_view comspec);

// FINDBOOT: $BOOTDRIVE from the COMSPEC of the environment.
void FindBoot(Engine& engine);

}  // namespace engine
