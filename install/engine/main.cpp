// The installer: runs the installation script compiled into it.
#include "install/engine/shipped_image.h"
#include "install/engine/startup.h"
#include "platform/host/host_main.h"

int main(int argc, char** argv) {
  const engine::ScriptImage image(engine::ShippedImage());
  return platform::RunOnHost(
      argc, argv, [&image](platform::Machine& machine, const std::vector<std::string>& args) {
        return engine::RunInstaller(machine, image, args);
      });
}
