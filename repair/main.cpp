// ZRBXRU32: the archive reconstruction utility.
#include "platform/platform.h"
#include "repair/utility.h"

int main(int argc, char** argv) {
  platform::SetCommandLine(argc, argv);
  return repair::RunReconstructionUtility(platform::CommandLineArguments());
}
