// Converts default archives to SFX archives and back by plain copying.
#pragma once

#include <cstdint>
#include <string>

#include "engine/sfx_modules.h"

namespace engine {

// Result 16: the destination names the source itself (refused before
// anything is deleted).  Result 17: the source is 2 GiB or more.
constexpr uint8_t kConvertSameFile = 16;
constexpr uint8_t kConvertSourceTooLarge = 17;

uint8_t ConvertDefaultArchiveToSFXArchive(const std::string& sourcePath, const std::string& destinationPath,
                                          const TSFXModuleCollection& collection, uint8_t modulePosition);
uint8_t ConvertSFXArchiveToDefaultArchive(const std::string& sourcePath, const std::string& destinationPath);

}  // namespace engine
