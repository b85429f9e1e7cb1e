// Packs extractor stubs into the SFX module library:
//   sfx_packer <out.dat> <type> <file> [<type> <file> ...]
// The modules are stored in the order given.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "tools/sfx_library.h"

static bool ReadFile(const char* path, std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  bytes.clear();
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

int main(int argc, char** argv) {
  if (argc < 4 || (argc - 2) % 2 != 0) {
    std::fprintf(stderr, "usage: sfx_packer <out.dat> <type> <file> [<type> <file> ...]\n");
    return 2;
  }
  std::vector<sfxlibrary::Module> modules;
  for (int i = 2; i + 1 < argc; i += 2) {
    char* end = nullptr;
    const long type = std::strtol(argv[i], &end, 10);
    if (*end != '\0' || type < 1 || type > 255) {
      std::fprintf(stderr, "sfx_packer: invalid module type %s\n", argv[i]);
      return 2;
    }
    sfxlibrary::Module module;
    module.type = uint8_t(type);
    if (!ReadFile(argv[i + 1], module.data) || module.data.empty()) {
      std::fprintf(stderr, "sfx_packer: cannot read %s\n", argv[i + 1]);
      return 1;
    }
    modules.push_back(std::move(module));
  }
  std::vector<uint8_t> library;
  try {
    library = sfxlibrary::Pack(modules);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sfx_packer: %s\n", e.what());
    return 1;
  }
  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  const bool ok = std::fwrite(library.data(), 1, library.size(), f) == library.size();
  if (std::fclose(f) != 0 || !ok) {
    std::fprintf(stderr, "sfx_packer: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
