// Where the user manual lives on Windows: the compiled help file en-zrbx.chm
// beside the program, which the shell opens in the help viewer.
#include "platform/platform.h"

namespace platform {

std::vector<std::string> HelpFileCandidates() { return {ProgramFolder() + "en-zrbx.chm"}; }

}  // namespace platform
