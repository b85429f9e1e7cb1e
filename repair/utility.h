// ZRBXRU32, the archive reconstruction utility: checks every byte of an
// archive and, where it finds damage, writes a repaired copy beside it that
// holds every intact folder and file.
#pragma once

#include <string>
#include <vector>

namespace repair {

// Exit codes.
enum TUtilityExit : int {
  ueIntact = 0,         // the archive is intact (nothing written)
  ueDamaged = 1,        // damage found (and the repaired archive written when asked)
  ueUnrecoverable = 2,  // bad usage, not an archive, nothing recoverable, wrong password
  ueWriteFailed = 3,    // damage found and the repaired archive could not be written
};

// Runs the utility with the command-line arguments (without the program
// name); returns the exit code.
int RunReconstructionUtility(const std::vector<std::string>& arguments);

}  // namespace repair
