/*
 * Converts the build-time writers' byte vectors (PE images built from a layout, and packed module
 * libraries) into std::string for tests. It also reads and patches little-endian 16- and 32-bit
 * fields in such strings by offset, and at() throws std::out_of_range when a field runs past the
 * end.
 */
#include "tests/support/pe_builder.h"

#include "tools/sfx_library.h"

namespace testsupport {

std::string BuildPEImage(const peimage::Layout& layout) {
  const std::vector<uint8_t> image = peimage::Build(layout);
  return std::string(image.begin(), image.end());
}

std::string StubImage(int type) { return BuildPEImage(peimage::StubLayout(type)); }

std::string PackSFXLibrary(const std::vector<std::pair<uint8_t, std::string>>& modules) {
  std::vector<sfxlibrary::Module> list;
  for (const auto& [type, data] : modules) list.push_back({type, std::vector<uint8_t>(data.begin(), data.end())});
  const std::vector<uint8_t> library = sfxlibrary::Pack(list);
  return std::string(library.begin(), library.end());
}

uint32_t ReadU32(const std::string& bytes, size_t offset) {
  uint32_t v = 0;
  // Reads from the highest byte down, shifting the result left each time: bytes 78 56 34 12 give
  // 0x12345678.
  for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(bytes.at(offset + i));
  return v;
}

void WriteU32(std::string& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.at(offset + i) = char(uint8_t(value >> (8 * i)));
}

void WriteU16(std::string& bytes, size_t offset, uint16_t value) {
  for (int i = 0; i < 2; ++i) bytes.at(offset + i) = char(uint8_t(value >> (8 * i)));
}

}  // namespace testsupport
