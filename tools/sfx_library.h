// Packs extractor stubs into an SFX module library file image:
//   0     1075 bytes of header text, zero padded (ignored by the loader)
//   1075  module count (32-bit)
//   1079  4 reserved bytes (0)
//   1083  one 29-byte descriptor per module
//   then  every module's stored data, in descriptor order
// Each module is compressed with zlib's compress2 at the default level and
// stored with its first byte 0x78 replaced by 0x70.  Header-only so that the
// build-time packer and the tests share it.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace sfxlibrary {

constexpr size_t kHeaderSize = 1083;
constexpr size_t kCountOffset = 1075;
constexpr size_t kDescriptorSize = 29;
constexpr char kHeaderText[] =
    "Quillmoor archiver SFX module library\r\n"
    "Extractor stubs for self-extracting VYK archives, compressed with zlib.\r\n";

struct Module {
  uint8_t type = 0;
  std::vector<uint8_t> data;  // the stub program
};

inline void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

inline uint32_t Crc(const std::vector<uint8_t>& bytes) { return uint32_t(crc32(0L, bytes.data(), uInt(bytes.size()))); }

// Compresses a stub into the stored stream form.  Throws when zlib fails.
inline std::vector<uint8_t> StoreCompressed(const std::vector<uint8_t>& data) {
  uLongf length = compressBound(uLong(data.size()));
  std::vector<uint8_t> out(length);
  if (compress2(out.data(), &length, data.data(), uLong(data.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
    throw std::runtime_error("zlib compress2 failed");
  out.resize(length);
  if (out.empty() || out[0] != 0x78) throw std::runtime_error("unexpected zlib stream header");
  out[0] = 0x70;
  return out;
}

inline std::vector<uint8_t> Pack(const std::vector<Module>& modules) {
  std::vector<uint8_t> out(kHeaderSize + kDescriptorSize * modules.size(), 0);
  std::memcpy(out.data(), kHeaderText, sizeof kHeaderText - 1);
  Put32(out, kCountOffset, uint32_t(modules.size()));
  size_t dataOffset = out.size();
  for (size_t i = 0; i < modules.size(); ++i) {
    const std::vector<uint8_t> stored = StoreCompressed(modules[i].data);
    const size_t d = kHeaderSize + kDescriptorSize * i;
    out[d] = modules[i].type;
    Put32(out, d + 1, uint32_t(modules[i].data.size()));
    Put32(out, d + 5, Crc(modules[i].data));
    Put32(out, d + 9, uint32_t(stored.size()));
    Put32(out, d + 13, Crc(stored));
    Put32(out, d + 17, 0);  // encrypted size: not encrypted
    Put32(out, d + 21, 0);
    Put32(out, d + 25, uint32_t(dataOffset));
    out.insert(out.end(), stored.begin(), stored.end());
    dataOffset += stored.size();
  }
  return out;
}

}  // namespace sfxlibrary
