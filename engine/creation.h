// Writes a new archive (default or SFX) from a source list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/reporter.h"

namespace engine {

struct CreateResult {
  uint8_t code = 0;
  std::string message;
};

// password: UTF-8 (ANSI code page).  compressionLevel: 0 default, 1 fastest,
// 2 best, 3 stored.
CreateResult CreateArchive(const std::string& SourcePath, const std::string& DestinationPath,
                           bool OverwriteDestination, bool StoreAbsolutePaths, uint8_t ArchiveType,
                           bool UsePassword, const std::string& UserPassword,
                           uint8_t CipherAlgorithmUsed, int CompressionLevel,
                           const std::vector<std::string>& SFXArchiveApplicationsToRunAsList,
                           EngineReporter& Reporter);

}  // namespace engine
