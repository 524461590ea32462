// The installer: runs the installation script attached to its own executable by scriptasm build,
// or, when none is attached, the one compiled into it.
#include <filesystem>
#include <string>
#include <string_view>

#include "install/engine/startup.h"
#include "install/script/attached_image.h"
#include "install/script/engine_mark.h"
#include "install/shipped/shipped_image.h"
#include "platform/host/command_line.h"
#include "platform/host/host_main.h"
#include "platform/journal/command.h"

namespace {

// scriptasm build attaches scripts only to an executable that carries this mark.
[[gnu::used, gnu::section(".tirax_engine")]] const char kEngineMark[] = TIRAX_ENGINE_MARK;

// What every installer says of its journals, after its own words.
constexpr std::string_view kJournalDetails =
    "Every run keeps a journal of what it changes, in $XDG_STATE_HOME/tirax-companion\n"
    "(~/.local/state/tirax-companion): --undo takes the last run back (or RUN), putting back\n"
    "what it replaced byte for byte and leaving alone a file changed since; --list shows the\n"
    "runs. Removing that directory forgets them.\n";

constexpr std::string_view kShippedName = "tirax-install";
constexpr std::string_view kShippedDetails =
    "Runs the installation script compiled into it: the opening screen, then the options menu\n"
    "(COPY to a directory of your choice, PRINT the manual, EXIT). Run it from the installation\n"
    "disk's directory, which becomes drive A: or the first free letter. BW or ONECOLOR as the\n"
    "first argument give monochrome output.\n"
    "Keys: Up, Down and Enter choose; Esc goes back. To quit: EXIT in the options menu, or Esc\n"
    "on the opening screen.\n";

// An installer built with its own script says nothing of the shipped one's screens; it goes
// under the name it was given.
constexpr std::string_view kAttachedDetails =
    "Runs the installation script attached to it; its screens, menus and keys are the\n"
    "script's own. Run it from the installation disk's directory, which becomes drive A: or the\n"
    "first free letter. BW or ONECOLOR as the first argument give monochrome output.\n";

std::string BaseName(const char* path) {
  const std::string_view p = path ? path : "";
  const std::string_view name = p.substr(p.find_last_of('/') + 1);
  return std::string(name.empty() ? "install" : name);
}

// The installer's own path, as --list shows which installer a run was.
std::string InstallerPath() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string("tirax-install") : self.string();
}

}  // namespace

int main(int argc, char** argv) {
  const script::AttachedImage attached = script::ReadAttachedImage("/proc/self/exe");
  const bool shipped = attached.found == script::AttachedImage::Found::kNone;
  const std::string name =
      shipped ? std::string(kShippedName) : BaseName(argc > 0 ? argv[0] : nullptr);
  if (auto status = platform::journal::JournalOption(argc, argv, name)) return *status;
  const std::string synopsis = name + " [BW | ONECOLOR]\n" + name + " --undo [RUN] | --list\n" +
                               name + " --help | --version";
  const std::string details =
      std::string(shipped ? kShippedDetails : kAttachedDetails) + std::string(kJournalDetails);
  if (auto status = platform::DosProgramOption(argc, argv, {name, synopsis, details}))
    return *status;
  const script::ScriptImage image(
      attached.found == script::AttachedImage::Found::kImage
          ? std::span<const uint8_t, script::ScriptImage::kSize>(attached.bytes)
          : shipped::ShippedImage());
  return platform::journal::WithStoppedRunNotices(name, [&] {
    return platform::RunOnHost(
        argc, argv, [&](platform::Machine& machine, const std::vector<std::string>& args) {
          if (attached.found == script::AttachedImage::Found::kDamaged)
            engine::StopDamagedImage(machine, attached.fault);
          return engine::RunInstallerOnHost(machine, image, args, InstallerPath());
        });
  });
}
