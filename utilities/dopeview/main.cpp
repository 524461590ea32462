#include "platform/host/host_main.h"
#include "utilities/dopeview/dopeview.h"

int main(int argc, char** argv) {
  return platform::RunOnHost(argc, argv, [](platform::Machine& machine, const auto&) -> int {
    dopeview::RunDopeview(machine);
  });
}
