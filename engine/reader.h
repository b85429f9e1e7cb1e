// Opens, validates and loads archives, and extracts them.
#pragma once

#include <cstdint>
#include <string>

#include "engine/reporter.h"

namespace engine {

enum TExtractRequest : uint8_t { erExtract = 0, erTestStructures = 1, erLoadStructures = 2 };
enum TArchiveKind : uint8_t { akDefault = 0, akSFX = 1, akUnrecognised = 2 };

struct ArchiveLocation {
  TArchiveKind archiveKind = akUnrecognised;
  int64_t stubLength = -1;
  uint8_t endMarkLength = 12;
  int64_t archiveStart = -1;
};

// Fills LoadedArchive; for erExtract writes the files below
// destinationFolder.  Returns the result byte (0 success) and sets message.
// password: UTF-8 (ANSI code page).  May raise ECipher during extraction
// (message then stays the ERROR(99) text).
uint8_t ExtractArchive(TExtractRequest request, const std::string& archivePath,
                       const std::string& destinationFolder, bool forceOverwrite,
                       bool forceCreateFolders, const std::string& password,
                       ArchiveLocation& location, std::string& message, EngineReporter& reporter);

}  // namespace engine
