// scriptasm: assembles installation script source into a script image, and prints any image back
// as source.
//
//   scriptasm asm SOURCE IMAGE.img
//   scriptasm asm --cpp [--function NS::NAME] [--include HEADER] SOURCE OUT.cpp
//   scriptasm dis IMAGE.img [OUT]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/host/command_line.h"
#include "tools/scriptasm/scriptasm.h"

namespace {

constexpr platform::ProgramUsage kUsage{
    "scriptasm",
    "scriptasm asm SOURCE IMAGE.img\n"
    "scriptasm asm --cpp [--function NS::NAME] [--include HEADER] SOURCE OUT.cpp\n"
    "scriptasm dis IMAGE.img [OUT]\n"
    "scriptasm --help | --version",
    "asm assembles installation script source into a script image (or a C++ array of it);\n"
    "dis prints an image back as source, to standard output or OUT.\n"};

int Usage(const std::string& problem) {
  return platform::UsageError(kUsage, problem);
}

bool ReadFile(const std::string& path, std::string* contents) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  contents->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Writes beside the target and renames over it, so a failed write never leaves half a file.
bool WriteFile(const std::string& path, std::string_view contents) {
  std::string temporary = path + ".partial";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    out.close();
    if (!out) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) std::remove(temporary.c_str());
  return !error;
}

int Assemble(std::vector<std::string> args) {
  bool cpp = false;
  std::string function = "ScriptImageBytes";
  std::string header;
  std::vector<std::string> files;
  for (size_t k = 0; k < args.size(); ++k) {
    if (args[k] == "--cpp") {
      cpp = true;
    } else if ((args[k] == "--function" || args[k] == "--include") && k + 1 < args.size()) {
      (args[k] == "--function" ? function : header) = args[k + 1];
      ++k;
    } else if (args[k].starts_with("--")) {
      return Usage(args[k] == "--function" || args[k] == "--include"
                       ? "option " + args[k] + " needs a value"
                       : "unknown option " + args[k]);
    } else {
      files.push_back(args[k]);
    }
  }
  if (files.size() != 2) return Usage("asm needs a SOURCE and an output file");
  std::string source;
  if (!ReadFile(files[0], &source)) {
    std::cerr << "scriptasm: cannot read " << files[0] << "\n";
    return 1;
  }
  std::string error;
  std::optional<scriptasm::Image> image = scriptasm::AssembleScript(source, &error);
  if (!image) {
    std::cerr << files[0] << ": " << error << "\n";
    return 1;
  }
  std::string name = std::filesystem::path(files[0]).filename().string();
  std::string output =
      cpp ? scriptasm::ImageAsCpp(*image, function, header, name)
          : std::string(reinterpret_cast<const char*>(image->data()), image->size());
  if (!WriteFile(files[1], output)) {
    std::cerr << "scriptasm: cannot write " << files[1] << "\n";
    return 1;
  }
  return 0;
}

int Disassemble(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) return Usage("dis needs an IMAGE and at most an OUT");
  std::string bytes;
  if (!ReadFile(args[0], &bytes)) {
    std::cerr << "scriptasm: cannot read " << args[0] << "\n";
    return 1;
  }
  if (bytes.size() != scriptasm::kImageSize) {
    std::cerr << "scriptasm: " << args[0] << " holds " << bytes.size()
              << " bytes; a script image has " << scriptasm::kImageSize << "\n";
    return 1;
  }
  std::span<const uint8_t, scriptasm::kImageSize> image(
      reinterpret_cast<const uint8_t*>(bytes.data()), scriptasm::kImageSize);
  std::string listing = scriptasm::DisassembleScript(image);
  if (args.size() == 1) {
    std::cout << listing;
    return std::cout.good() ? 0 : 1;
  }
  if (!WriteFile(args[1], listing)) {
    std::cerr << "scriptasm: cannot write " << args[1] << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (auto status = platform::HostToolOption(argc, argv, kUsage)) return *status;
  if (argc < 2) return Usage("no command given");
  std::string command = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "asm") return Assemble(args);
  if (command == "dis") return Disassemble(args);
  return Usage((command.starts_with("-") ? "unknown option " : "unknown command ") + command);
}
