// PE executable images and SFX module libraries for tests, built with the
// same writers the build-time tools use.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/pe_image.h"

namespace testsupport {

// The image of a layout, as a byte string.
std::string BuildPEImage(const peimage::Layout& layout);
// The placeholder extractor stub of archive type 1 to 4, as the build writes it.
std::string StubImage(int type);
// A module library holding the given (type, stub) pairs in order.
std::string PackSFXLibrary(const std::vector<std::pair<uint8_t, std::string>>& modules);

// Little-endian field access inside a byte string.
uint32_t ReadU32(const std::string& bytes, size_t offset);
void WriteU32(std::string& bytes, size_t offset, uint32_t value);
void WriteU16(std::string& bytes, size_t offset, uint16_t value);

}  // namespace testsupport
