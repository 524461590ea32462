/*
 * Answers --help and --version and words the complaints about wrong options. The functions
 * returning an optional give the status to end with, or nullopt when the program should go on;
 * they do not exit themselves. HostToolOption and DosProgramOption share Answer and differ in how
 * many arguments they accept, while the refusals all go through UsageError.
 */
#include "platform/host/command_line.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/bios/cp437.h"
#include "platform/host/host_settings_help.h"

namespace platform {
namespace {

void Write(FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

std::optional<int> Answer(const ProgramUsage& usage, const char* argument, bool dos) {
  if (std::strcmp(argument, "--help") == 0) {
    std::string text = UsageText(usage);
    if (dos) text += kHostSettingsHelp;
    Write(stdout, text);
    // Output is buffered, so a failed write may show only at the flush; the status is then 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (std::strcmp(argument, "--version") == 0) {
    // A string_view need not end in a zero byte, so the length is passed along with the pointer.
    std::printf("%.*s (TIRAX companion programs) %s\n", static_cast<int>(usage.name.size()),
                usage.name.data(), TIRAX_VERSION);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  return std::nullopt;
}

}  // namespace

std::string UsageText(const ProgramUsage& usage) {
  std::string text;
  std::string_view rest = usage.synopsis;
  bool first = true;
  // Later lines are indented to stand under the first: "a x" and "a y" give "usage: a x" and "
  // a y". A line end closing the synopsis adds no empty line.
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    text += first ? "usage: " : "       ";
    text += rest.substr(0, end);
    text += '\n';
    first = false;
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  text += usage.details;
  return text;
}

int UsageError(const ProgramUsage& usage, std::string_view message) {
  std::string text(usage.name);
  text += ": ";
  // The message repeats what was typed: an argument's control bytes come back escaped.
  text += EscapeControls(message);
  text += '\n';
  text += UsageText(usage);
  Write(stderr, text);
  return 2;
}

std::optional<int> HostToolOption(int argc, char** argv, const ProgramUsage& usage) {
  if (argc < 2) return std::nullopt;
  return Answer(usage, argv[1], false);
}

std::optional<int> RefuseLongOptions(int argc, char** argv, const ProgramUsage& usage) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // What follows a bare "--" is operands, which may begin with dashes.
    if (arg == "--") break;
    if (arg.starts_with("--")) return UsageError(usage, "unknown option " + std::string(arg));
  }
  return std::nullopt;
}

int GetoptError(const ProgramUsage& usage, int result, int option) {
  // A printable option is shown as its character, other values as a decimal number, so 200 reads
  // "-200".
  const std::string name = option > ' ' && option < 127 ? std::string(1, static_cast<char>(option))
                                                        : std::to_string(option);
  return UsageError(
      usage, result == ':' ? "option -" + name + " needs a value" : "unknown option -" + name);
}

std::optional<int> DosProgramOption(int argc, char** argv, const ProgramUsage& usage) {
  // With more arguments than one, even --help is left to the program.
  if (argc != 2) return std::nullopt;
  return Answer(usage, argv[1], true);
}

}  // namespace platform
