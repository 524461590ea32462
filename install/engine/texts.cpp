#include "install/engine/texts.h"

#include <optional>

#include "install/console/screen.h"

namespace engine {

using script::ScriptImage;

namespace {

constexpr size_t kLimit = console::kTextLimit;
constexpr size_t kPathLimit = 60;
// Far more replacements of one name than any text of 80 characters needs; only a pathological
// value could get near it, and the expansion must end whatever the values are.
constexpr int kReplacementLimit = 1000;

void ReplaceAll(std::string& text, std::string_view name,
                const std::function<std::string()>& value) {
  size_t from = 0;
  for (int n = 0; n < kReplacementLimit; ++n) {
    const size_t at = text.find(name, from);
    if (at == std::string::npos) return;
    const std::string v = value();
    text.replace(at, name.size(), v);
    if (text.size() > kLimit) text.resize(kLimit);
    // Searching again from the start is the rule. A value that holds its own name would be found
    // again for ever, so then the search goes on after the inserted value instead.
    from = v.find(name) == std::string::npos ? 0 : at + v.size();
  }
}

std::string CurrentPathValue(const std::function<std::string()>& currentPath) {
  std::string path = currentPath();
  if (path.size() > kPathLimit) path.resize(kPathLimit);
  return path;
}

}  // namespace

std::string ExpandVariables(std::string text, const ScriptVariables& v,
                            const std::function<std::string()>& currentPath) {
  auto stored = [](const std::string& value) { return [&value] { return value; }; };
  ReplaceAll(text, "$CHOICERESULT", stored(v.choiceResult));
  ReplaceAll(text, "$INPUTRESULT", stored(v.inputResult));
  ReplaceAll(text, "$BOOTDRIVE", stored(v.bootDrive));
  ReplaceAll(text, "$CURRENTPATH", [&] { return CurrentPathValue(currentPath); });
  ReplaceAll(text, "$CURRENTDRIVE", [&] { return CurrentPathValue(currentPath).substr(0, 2); });
  ReplaceAll(text, "$CURRENTDIR", [&] {
    const std::string path = CurrentPathValue(currentPath);
    return path.size() > 3 ? path.substr(3) : std::string();
  });
  ReplaceAll(text, "$USERVAR1", stored(v.userVar1));
  ReplaceAll(text, "$USERVAR2", stored(v.userVar2));
  ReplaceAll(text, "$USERVAR3", stored(v.userVar3));
  // Paths are written with doubled backslashes where a variable ends in one; a text without a
  // colon (\\SERVER) is no drive path and keeps them.
  if (text.find(':') != std::string::npos) {
    for (size_t at; (at = text.find("\\\\")) != std::string::npos;) text.erase(at, 1);
  }
  return text;
}

std::string FetchText(Engine& engine) {
  return FetchText(engine, engine.state.variables);
}

std::string FetchText(Engine& engine, const ScriptVariables& values) {
  std::string text;
  const int index = engine.state.textCursor;
  if (!engine.image.TextAt(index, &text))
    StopDamagedScript(engine, "text index " + std::to_string(index) + " is past the text table");
  ++engine.state.textCursor;
  return ExpandVariables(std::move(text), values,
                         [&engine] { return engine.machine.dos.CurrentPath(); });
}

std::string MessageLine(const ScriptImage& image, int index) {
  std::string line;
  if (!image.MessageAt(index, &line)) return "";
  return line;
}

std::string BootDriveFrom(std::string_view comspec) {
  std::string drive = "C:\\";
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string root = std::string(1, letter) + ":\\";
    if (comspec.find(root) != std::string_view::npos) drive = root;
  }
  return drive;
}

void FindBoot(Engine& engine) {
  engine.state.variables.bootDrive = BootDriveFrom(engine.machine.env.Get("COMSPEC").value_or(""));
}

}  // namespace engine
