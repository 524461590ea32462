// TRAJCONV.EXE: takes no arguments.
#include "platform/host/host_main.h"
#include "utilities/trajconv/trajconv.h"

int main(int argc, char** argv) {
  return platform::RunOnHost(
      argc, argv, [](platform::Machine& machine, const std::vector<std::string>&) -> int {
        trajconv::RunTrajconv(machine);
      });
}
