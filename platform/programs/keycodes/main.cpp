#include "platform/host/host_main.h"
#include "platform/programs/keycodes/keycodes.h"

int main(int argc, char** argv) {
  return platform::RunOnHost(argc, argv, platform::RunKeycodes);
}
