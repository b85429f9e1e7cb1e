// Packs extractor stubs into the SFX module library:
//   sfx_packer <out.dat> <type> <file> [<type> <file> ...]
// The modules are stored in the order given.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "tools/sfx_library.h"

// Reads the whole file in 64 KiB chunks; an empty file still succeeds with no bytes, which the
// caller rejects separately.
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

// Little-endian read that yields 0 when fewer than four bytes remain, so the header checks below
// reject short images instead of reading past the end.
static uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return at + 4 <= b.size()
             ? uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24
             : 0;
}

// An archive is found right where the stub's furthest section ends: a stub
// with bytes after that point (symbols, a signature, an overlay) would hide
// it.  Returns an empty text for a stub that ends there, else the fault.
static std::string CheckStubEnd(const std::vector<uint8_t>& image) {
  if (image.size() < 64 || image[0] != 'M' || image[1] != 'Z') return "not an executable";
  const size_t pe = Get32(image, 60);
  // 0x4550 is the signature bytes 'P','E',0,0 read little-endian; this bound also covers the count
  // and size fields read next.
  if (pe + 24 > image.size() || Get32(image, pe) != 0x4550) return "no PE header";
  const unsigned sections = image[pe + 6] | image[pe + 7] << 8;
  const size_t optional = image[pe + 20] | image[pe + 21] << 8;
  const size_t table = pe + 24 + optional;
  uint64_t end = 0;
  for (unsigned i = 0; i < sections; ++i) {
    const size_t s = table + 40 * size_t(i);
    if (s + 40 > image.size()) return "section table past the end";
    // A section ends at its raw pointer plus raw size, summed in 64 bits so two large fields
    // cannot wrap. For a Build stub the headers fill 0x200 and each of the three sections takes
    // 0x200, so the sections end at 0x800, the file size.
    end = std::max<uint64_t>(end, uint64_t(Get32(image, s + 16)) + Get32(image, s + 20));
  }
  if (end != image.size())
    return "the file is " + std::to_string(image.size()) + " bytes but its sections end at " + std::to_string(end) +
           " (strip it; no overlay or signature)";
  return std::string();
}

int main(int argc, char** argv) {
  // The program name and output path must be followed by at least one whole type and file pair.
  if (argc < 4 || (argc - 2) % 2 != 0) {
    std::fprintf(stderr, "usage: sfx_packer <out.dat> <type> <file> [<type> <file> ...]\n");
    return 2;
  }
  std::vector<sfxlibrary::Module> modules;
  for (int i = 2; i + 1 < argc; i += 2) {
    char* end = nullptr;
    const long type = std::strtol(argv[i], &end, 10);
    // An empty argument leaves the number at 0, which the range check rejects.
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
    if (const std::string fault = CheckStubEnd(module.data); !fault.empty()) {
      std::fprintf(stderr, "sfx_packer: %s: %s\n", argv[i + 1], fault.c_str());
      return 1;
    }
    modules.push_back(std::move(module));
  }
  std::vector<uint8_t> library;
  try {
    // Pack throws only when zlib fails or gives an unexpected stream header.
    library = sfxlibrary::Pack(modules);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sfx_packer: %s\n", e.what());
    return 1;
  }
  // The output is opened only after every input has been checked and packed, so a bad input leaves
  // any existing file untouched.
  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  const bool ok = std::fwrite(library.data(), 1, library.size(), f) == library.size();
  // A write error may surface only when fclose flushes the buffer, so both results are checked.
  if (std::fclose(f) != 0 || !ok) {
    std::fprintf(stderr, "sfx_packer: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
