// Prints the Windows host's text of day-count date-times given as arguments,
// one per line: the end-to-end tests run it under wine to know what the
// Windows programs show for a date.
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) std::printf("%s\n", platform::FormatDateTime(std::strtod(argv[i], nullptr)).c_str());
  return 0;
}
