// Writes the four placeholder extractor stubs stub1.exe to stub4.exe into a
// folder: minimal PE executables (32-bit and 64-bit, text mode and graphical)
// that end exactly where their last section ends.  The output is the same on
// every run.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/pe_image.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pe_stub_writer <output folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  for (int type = 1; type <= 4; ++type) {
    const std::vector<uint8_t> image = peimage::Build(peimage::StubLayout(type));
    const std::string path = folder + "/stub" + std::to_string(type) + ".exe";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
      std::perror(path.c_str());
      return 1;
    }
    const bool ok = std::fwrite(image.data(), 1, image.size(), f) == image.size();
    if (std::fclose(f) != 0 || !ok) {
      std::fprintf(stderr, "pe_stub_writer: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
