// The instructions that work on files: the copy block, the edit block of a system file, and RUN
// and SHELL. Each reads its operands and texts (a block reads its inner instructions up to its
// end) and hands the work to the file operations and the archive extraction below.
#pragma once

#include "install/engine/interpreter.h"

namespace engine {

// The stored variables as they go into a command line: without "<", ">" and "|", so that a value
// the user typed cannot redirect or pipe the command. The script's own text keeps them.
ScriptVariables CommandLineValues(const ScriptVariables& variables);

// COPYBLOCK: called with the instruction position on COPYBLOCK; returns with it on COPYEND.
void CopyBlock(Engine& engine);
// EDITFILE: reads the block's instructions up to EDITEND and carries out the edit. Returns with
// the instruction position on EDITEND.
void EditBlock(Engine& engine);
// RUN: the program of the text, started directly.
void Run(Engine& engine);
// SHELL: the command line of the text, through COMMAND.COM on the boot drive; $BOOTDRIVE is set
// from COMSPEC first.
void Shell(Engine& engine);

}  // namespace engine
