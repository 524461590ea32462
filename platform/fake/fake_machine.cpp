#include "platform/fake/fake_machine.h"

#include <stdexcept>

#include "platform/cp437.h"

namespace platform::fake {
namespace {

std::vector<KeyEvent> MustParse(std::string_view script) {
  std::string error;
  auto keys = ParseKeyScript(script, &error);
  if (!keys) throw std::invalid_argument("bad key script in test: " + error);
  return *keys;
}

}  // namespace

DateTime FixedStart() { return *ParseDateTime("2026-12-20 14:30:00"); }

FakeMachine::FakeMachine(std::string_view keyScript, Environment env)
    : backend(MustParse(keyScript), FixedStart()), machine(backend, std::move(env)) {}

void FakeMachine::Type(std::string_view keyScript) { backend.AddKeys(MustParse(keyScript)); }

std::string FakeMachine::RowBytes(int row) const {
  std::string out;
  for (int c = 0; c < Video::kColumns; ++c)
    out += static_cast<char>(machine.video.CharAt(row - 1, c));
  return out;
}

std::string FakeMachine::Row(int row) const { return Cp437ToUtf8(RowBytes(row)); }

}  // namespace platform::fake
