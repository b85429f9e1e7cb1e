// Where the user manual lives on Linux: its first page in manual/ beside the
// program (the build folder, or an install that keeps it there), then in
// share/zorbex/manual/ of the prefix the program is installed in (the
// programs live in <prefix>/lib/zorbex/: /usr/lib/zorbex/ has its manual in
// /usr/share/zorbex/manual/).
#include "platform/platform.h"

namespace platform {

std::vector<std::string> HelpFileCandidates() {
  const std::string folder = ProgramFolder();  // drive form, ends in a backslash
  std::vector<std::string> candidates{folder + "manual\\index.html"};
  // Two folders up from the program's folder, when it is that deep.
  std::string prefix = folder;
  for (int up = 0; up < 2; ++up) {
    if (!prefix.empty() && prefix.back() == '\\') prefix.pop_back();
    const size_t cut = prefix.find_last_of('\\');
    if (cut == std::string::npos) return candidates;
    prefix.resize(cut);
  }
  candidates.push_back(prefix + "\\share\\zorbex\\manual\\index.html");
  return candidates;
}

}  // namespace platform
