// The console device in use: the host's own (a terminal on Linux, the Win32
// console on Windows) unless another one is installed, as tests install a
// memory device.
#include "platform/console_device.h"
#include "platform/internal.h"

namespace platform {

namespace {

ConsoleDevice* installed = nullptr;

}  // namespace

ConsoleDevice& Console() {
  if (installed != nullptr) return *installed;
  return detail::HostConsole();
}

void SetConsole(ConsoleDevice* device) { installed = device; }

}  // namespace platform
