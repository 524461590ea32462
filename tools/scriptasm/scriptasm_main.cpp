// scriptasm: assembles installation script source into a script image, prints any image back as
// source, checks a script for what an author gets wrong, builds an installer that carries it and
// runs it at once.
//
//   scriptasm asm SOURCE IMAGE.img
//   scriptasm asm --cpp [--function NS::NAME] [--include HEADER] SOURCE OUT.cpp
//   scriptasm dis IMAGE.img|INSTALLER [OUT]
//   scriptasm check [--disk DIR [--label LABEL]] SOURCE
//   scriptasm build [--engine INSTALLER] [--disk DIR [--label LABEL]] SOURCE OUT
//   scriptasm run SOURCE [ARGUMENTS]
#include <sys/stat.h>

#include <algorithm>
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

#include "install/engine/startup.h"
#include "install/script/attached_image.h"
#include "install/script/engine_mark.h"
#include "platform/journal/command.h"
#include "platform/host/command_line.h"
#include "platform/host/host_main.h"
#include "tools/common/host_files.h"
#include "tools/scriptasm/check.h"
#include "tools/scriptasm/disk_check.h"
#include "tools/scriptasm/scriptasm.h"

namespace {

namespace fs = std::filesystem;

constexpr platform::ProgramUsage kUsage{
    "scriptasm",
    "scriptasm check [--disk DIR [--label LABEL]] SOURCE\n"
    "scriptasm build [--engine INSTALLER] [--disk DIR [--label LABEL]] SOURCE OUT\n"
    "scriptasm run SOURCE [ARGUMENTS]\n"
    "scriptasm asm SOURCE IMAGE.img\n"
    "scriptasm asm --cpp [--function NS::NAME] [--include HEADER] SOURCE OUT.cpp\n"
    "scriptasm dis IMAGE.img|INSTALLER [OUT]\n"
    "scriptasm --help | --version",
    "check reports what is wrong with a script as FILE:LINE:COLUMN: error|warning: TEXT (errors\n"
    "make the status 1); --disk also checks that the installation disk DIR holds what the script\n"
    "copies, extracts and shows, and --label that DISKLABEL asks for the disk's LABEL. build and\n"
    "run check first and refuse a script with errors. build writes\n"
    "OUT, an installer that runs the script (INSTALLER: tirax-install or an installer built from\n"
    "it, found beside scriptasm when not named); run runs the script at once, in the terminal or\n"
    "headless with DOS_KEYS; asm assembles source into a script image (or a C++ array of it);\n"
    "dis prints an image, or the script an installer carries, back as source that assembles to\n"
    "the same bytes, to standard output or OUT.\n"};

int Usage(const std::string& problem) {
  return platform::UsageError(kUsage, problem);
}

bool ReadFile(const std::string& path, std::string* contents) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  contents->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The whole of a file the author names, put in place only once complete; on failure says why on
// standard error and the old file stays as it was.
bool WriteFile(const std::string& path, std::string_view contents, bool executable = false) {
  std::string error;
  if (tools::WriteWholeFile(path, contents, error, executable)) return true;
  std::cerr << "scriptasm: cannot write " << error << "\n";
  return false;
}

// Diagnostics as compilers write them, FILE:LINE:COLUMN: error|warning: TEXT, so that editors
// take the reader to the place.
void Report(std::ostream& out, const std::string& path,
            const std::vector<scriptasm::Diagnostic>& diagnostics) {
  for (const scriptasm::Diagnostic& d : diagnostics) {
    out << path << ":";
    if (d.line > 0) out << d.line << ":" << std::max(d.column, 1) << ":";
    out << (d.severity == scriptasm::Diagnostic::Severity::kError     ? " error: "
            : d.severity == scriptasm::Diagnostic::Severity::kWarning ? " warning: "
                                                                      : " note: ")
        << d.text << "\n";
  }
}

// Reads and assembles a source file; on failure says why, every error, on `out`.
std::optional<scriptasm::Assembly> AssembleFile(const std::string& path,
                                                std::ostream& out = std::cerr) {
  std::string source;
  if (!ReadFile(path, &source)) {
    std::cerr << "scriptasm: cannot read " << path << "\n";
    return std::nullopt;
  }
  std::vector<scriptasm::Diagnostic> errors;
  std::optional<scriptasm::Assembly> assembly = scriptasm::Assemble(source, &errors);
  if (!assembly) Report(out, path, errors);
  return assembly;
}

// What check and build look at beside the script: the installation disk, and its label.
struct DiskOptions {
  std::optional<std::string> disk;
  std::optional<std::string> label;
};

// Takes --disk DIR and --label LABEL out of the arguments; a usage problem, when there is one.
std::optional<std::string> TakeDiskOptions(std::vector<std::string>& args, DiskOptions* options) {
  for (size_t k = 0; k < args.size();) {
    if (args[k] != "--disk" && args[k] != "--label") {
      ++k;
      continue;
    }
    if (k + 1 >= args.size()) return "option " + args[k] + " needs a value";
    (args[k] == "--disk" ? options->disk : options->label) = args[k + 1];
    args.erase(args.begin() + static_cast<long>(k), args.begin() + static_cast<long>(k) + 2);
  }
  if (options->label && !options->disk) return "--label is the label of the --disk";
  if (options->disk && !fs::is_directory(*options->disk))
    return "--disk " + *options->disk + " is no directory";
  return std::nullopt;
}

// The script's findings, with those about its disk when one is given, in line order.
std::vector<scriptasm::Finding> Findings(const scriptasm::Assembly& assembly,
                                         const DiskOptions& options) {
  std::vector<scriptasm::Finding> findings =
      scriptasm::CheckScript(assembly, &scriptasm::StandardMessages());
  if (options.disk) {
    std::vector<scriptasm::Finding> disk =
        scriptasm::CheckDisk(assembly, *options.disk, options.label);
    findings.insert(findings.end(), disk.begin(), disk.end());
    std::stable_sort(findings.begin(), findings.end(),
                     [](const auto& a, const auto& b) { return a.line < b.line; });
  }
  return findings;
}

// Assembles and checks a source file for build and run: errors refuse, warnings are said and
// the work goes on. Both go to standard error.
std::optional<scriptasm::Assembly> AssembleChecked(const std::string& path,
                                                   const DiskOptions& options = {}) {
  std::optional<scriptasm::Assembly> assembly = AssembleFile(path);
  if (!assembly) return std::nullopt;
  std::vector<scriptasm::Finding> findings = Findings(*assembly, options);
  // What a check only tells (an archive's members) is for check to say.
  std::erase_if(findings, [](const scriptasm::Finding& f) {
    return f.severity == scriptasm::Finding::Severity::kNote;
  });
  Report(std::cerr, path, findings);
  for (const scriptasm::Finding& f : findings)
    if (f.severity == scriptasm::Finding::Severity::kError) {
      std::cerr << "scriptasm: " << path << " has errors; nothing was written\n";
      return std::nullopt;
    }
  return assembly;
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
  std::optional<scriptasm::Assembly> assembly = AssembleFile(files[0]);
  if (!assembly) return 1;
  const scriptasm::Image* image = &assembly->image;
  std::string name = std::filesystem::path(files[0]).filename().string();
  std::string output =
      cpp ? scriptasm::ImageAsCpp(*image, function, header, name)
          : std::string(reinterpret_cast<const char*>(image->data()), image->size());
  if (!WriteFile(files[1], output)) {
    return 1;
  }
  return 0;
}

int Disassemble(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2)
    return Usage("dis needs an IMAGE or INSTALLER and at most an OUT");
  std::string bytes;
  if (!ReadFile(args[0], &bytes)) {
    std::cerr << "scriptasm: cannot read " << args[0] << "\n";
    return 1;
  }
  // A script image as a file, or an installer: the image attached to it, else the one compiled
  // into it.
  scriptasm::Image image;
  if (bytes.size() == scriptasm::kImageSize) {
    std::copy(bytes.begin(), bytes.end(), image.begin());
  } else if (const script::AttachedImage attached = script::FindAttachedImage(bytes, bytes.size());
             attached.found != script::AttachedImage::Found::kNone) {
    if (attached.found == script::AttachedImage::Found::kDamaged) {
      std::cerr << "scriptasm: the script attached to " << args[0] << " is damaged: "
                << attached.fault << "\n";
      return 1;
    }
    image = attached.bytes;
  } else if (auto compiled = script::CompiledImage(bytes)) {
    std::copy(compiled->begin(), compiled->end(), image.begin());
  } else {
    std::cerr << "scriptasm: " << args[0] << " holds " << bytes.size()
              << " bytes and is no installer; a script image has " << scriptasm::kImageSize
              << "\n";
    return 1;
  }
  std::string listing = scriptasm::DisassembleScript(image);
  if (args.size() == 1) {
    std::cout << listing;
    return std::cout.good() ? 0 : 1;
  }
  if (!WriteFile(args[1], listing)) {
    return 1;
  }
  return 0;
}

int Check(std::vector<std::string> args) {
  DiskOptions options;
  if (auto problem = TakeDiskOptions(args, &options)) return Usage(*problem);
  if (args.size() != 1 || args[0].starts_with("--"))
    return Usage(args.size() == 1 ? "unknown option " + args[0] : "check needs one SOURCE");
  // Its report is its output: errors of every kind go to standard output together.
  std::optional<scriptasm::Assembly> assembly = AssembleFile(args[0], std::cout);
  if (!assembly) return 1;
  const std::vector<scriptasm::Finding> findings = Findings(*assembly, options);
  Report(std::cout, args[0], findings);
  for (const scriptasm::Finding& f : findings)
    if (f.severity == scriptasm::Finding::Severity::kError) return 1;
  return 0;
}

// The installer to attach an image to: the one named, else the one installed beside scriptasm,
// else the one of the build tree scriptasm was built in.
std::optional<std::string> FindEngine(const std::string& named) {
  if (!named.empty()) return named;
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  if (fs::is_regular_file(self.parent_path() / "tirax-install", error))
    return (self.parent_path() / "tirax-install").string();
#ifdef TIRAX_ENGINE_IN_BUILD_TREE
  const fs::path built = (self.parent_path() / TIRAX_ENGINE_IN_BUILD_TREE).lexically_normal();
  if (fs::is_regular_file(built, error)) return built.string();
#endif
  return std::nullopt;
}

int Build(std::vector<std::string> args) {
  DiskOptions options;
  if (auto problem = TakeDiskOptions(args, &options)) return Usage(*problem);
  std::string engine;
  std::vector<std::string> files;
  for (size_t k = 0; k < args.size(); ++k) {
    if (args[k] == "--engine" && k + 1 < args.size())
      engine = args[++k];
    else if (args[k].starts_with("--"))
      return Usage(args[k] == "--engine" ? "option --engine needs a value"
                                         : "unknown option " + args[k]);
    else
      files.push_back(args[k]);
  }
  if (files.size() != 2) return Usage("build needs a SOURCE and an OUT");
  std::optional<scriptasm::Assembly> assembly = AssembleChecked(files[0], options);
  if (!assembly) return 1;
  std::optional<std::string> enginePath = FindEngine(engine);
  if (!enginePath) {
    std::cerr << "scriptasm: cannot find the installer tirax-install; name it with --engine\n";
    return 1;
  }
  std::string executable;
  if (!ReadFile(*enginePath, &executable) || executable.empty()) {
    std::cerr << "scriptasm: cannot read the installer " << *enginePath << "\n";
    return 1;
  }
  if (!script::IsInstallerEngine(executable)) {
    std::cerr << "scriptasm: " << *enginePath
              << " is not an installer engine (tirax-install, or an installer built from it)\n";
    return 1;
  }
  if (!WriteFile(files[1], script::AttachImage(executable, assembly->image), true)) {
    return 1;
  }
  return 0;
}

int Run(const std::vector<std::string>& args) {
  if (args.empty()) return Usage("run needs a SOURCE");
  std::optional<scriptasm::Assembly> assembly = AssembleChecked(args[0]);
  if (!assembly) return 1;
  const script::ScriptImage image(assembly->image);
  std::vector<std::string> argText = {"scriptasm"};
  argText.insert(argText.end(), args.begin() + 1, args.end());
  std::vector<char*> argv;
  for (std::string& a : argText) argv.push_back(a.data());
  argv.push_back(nullptr);
  return platform::journal::WithStoppedRunNotices("tirax-install", [&] {
    return platform::RunOnHost(
        static_cast<int>(argText.size()), argv.data(),
        [&](platform::Machine& machine, const std::vector<std::string>& installerArgs) {
          return engine::RunInstallerOnHost(machine, image, installerArgs,
                                            "scriptasm run " + args[0]);
        });
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (auto status = platform::HostToolOption(argc, argv, kUsage)) return *status;
  if (argc < 2) return Usage("no command given");
  std::string command = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "asm") return Assemble(args);
  if (command == "dis") return Disassemble(args);
  if (command == "check") return Check(args);
  if (command == "build") return Build(args);
  if (command == "run") return Run(args);
  return Usage((command.starts_with("-") ? "unknown option " : "unknown command ") + command);
}
