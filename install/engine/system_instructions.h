// The instructions that check the machine and act on the system: the installation log, free
// space, the DOS version, the current directory, small text files, and a restart. Each is called
// with the operand and text cursors on its own operands and fetches them itself.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "install/engine/interpreter.h"

namespace engine {

// NEEDSPACE's eight digits, least significant first, as one number (99,999,999 at most for
// digits 0..9; larger digit bytes still give an exact 32-bit result).
int32_t RequiredBytesFrom(const std::array<uint8_t, 8>& digits);

// The drive CHECKSPACE checks (1 is A:): the last letter in A..Z order that the upper-cased text
// holds followed by a colon; C: (3) when there is none.
int DriveNamedIn(std::string_view upperText);

// True when DOS major.minor is older than the version demanded (3.20 is older than 3.30; 5.0 is
// not).
bool DosOlderThan(int major, int minor, int demandedMajor, int demandedMinor);

// The message a restart request ends the program with: this host is never restarted.
std::string_view RestartMessage(bool cold);

void OpenLogFile(Engine& engine);  // OPENLOG
void NeedSpace(Engine& engine);    // NEEDSPACE
void CheckSpace(Engine& engine);   // CHECKSPACE
void NeedDos(Engine& engine);      // NEEDDOS
void ChangeDir(Engine& engine);    // CHDIR
void WriteFile(Engine& engine);    // WRITEFILE
// COLDBOOT, WARMBOOT: the program ends at once, the screen as it stands and no file closed, with a
// message that a restart was requested.
[[noreturn]] void Restart(Engine& engine, bool cold);

}  // namespace engine
