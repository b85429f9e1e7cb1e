// Writes a new archive (default or SFX) from a source list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/progress_sink.h"
#include "engine/results.h"

namespace engine {

struct TEngineState;

// Every result of creation but success, named after what failed.  Some
// numbers have more than one text (the structure a failure belongs to).
enum class TCreateFailure : uint8_t {
  NameCollision,
  CannotReplaceDestination,
  MayNotReplaceDestination,
  EnumerationFailed,
  ExecutableFlagNotSet,
  CannotCreateArchive,
  ModulesNotInitialised,
  ModuleNotFound,
  CannotWriteStub,
  CannotWriteStubEndMark,
  CannotWriteHeaderPlaceholder,
  Aborted,
  CannotOpenInput,
  InputChanged,
  NoMemory,
  CannotReadInput,
  CannotCompressSegment,
  UnknownCipher,
  CannotEncrypt,
  CannotWriteData,
  CannotCompressPrimaryBackupFolders,
  CannotCompressFolders,
  CannotCompressPrimaryBackupFiles,
  CannotCompressFiles,
  CannotWritePrimaryBackupFolders,
  CannotWriteFolders,
  CannotWritePrimaryBackupFiles,
  CannotWriteFiles,
  SeekFailed,
  CannotWriteHeader,
  SegmentSizePrimaryBackupFolders,
  SegmentSizePrimaryBackupFiles,
  SegmentSizeFiles,
  SegmentSizeFolders,
  Count
};
// The texts of TCreateFailure, in its order (which is that of the numbers):
// row i names value i.
using TCreateResultText = TNamedResultText<TCreateFailure>;
extern const TCreateResultText kCreateResults[size_t(TCreateFailure::Count)];
constexpr char kArchiveCreatedMessage[] = "INFORMATION: Archive file created.";

struct CreateResult {
  uint8_t code = 0;
  std::string message;
  // With success: one "WARNING: " line (no line end) for each thing the
  // enumeration had to leave out, naming its host path and the reason.  The
  // archive holds the rest; the front ends show these after the message.
  std::vector<std::string> warnings;
};

// Enumerates the sources into the state (its enumeration lists and
// loaded.files) and writes the archive, taking an SFX archive's stub from
// the state's sfxModules; the state's loaded header and files are then the
// new archive's.  password: UTF-8 (ANSI code page).  compressionLevel: 0
// default, 1 fastest, 2 best, 3 stored.
CreateResult CreateArchive(TEngineState& state, const std::string& SourcePath, const std::string& DestinationPath,
                           bool OverwriteDestination, bool StoreAbsolutePaths, uint8_t ArchiveType, bool UsePassword,
                           const std::string& UserPassword, uint8_t CipherAlgorithmUsed, int CompressionLevel,
                           const std::vector<std::string>& SFXArchiveApplicationsToRunAsList, EngineReporter& Reporter);

}  // namespace engine
