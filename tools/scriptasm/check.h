// What an author of an installation script gets wrong that the assembler cannot see: roads the
// script takes when it runs, and the limits of the engine's stacks and texts.
#pragma once

#include <string>
#include <vector>

#include "tools/scriptasm/scriptasm.h"

namespace scriptasm {

using Finding = Diagnostic;

// Checks an assembled script. stockMessages, when given, is an image whose message lines are the
// engine's standard dialog texts: a line kept as it stands there is not reported as unused.
// Findings come in source line order, each with the line and column it is about.
std::vector<Finding> CheckScript(const Assembly& assembly, const Image* stockMessages = nullptr);

}  // namespace scriptasm
