// Converts default archives to SFX archives and back by plain copying.
#pragma once

#include <cstdint>
#include <string>

#include "engine/sfx_modules.h"

namespace engine {

struct TEngineState;

// Results of the conversion to an SFX archive.
enum TToSFXResult : uint8_t {
  tsCannotReplaceDestination = 1,
  tsCannotCreateDestination = 2,  // also: the finished file could not take its place
  tsModuleMissing = 4,
  tsCannotWriteStub = 5,
  tsCannotWriteEndMarkFirstHalf = 6,
  tsCannotWriteEndMarkSecondHalf = 7,
  tsCannotOpenSource = 8,
  tsEmptySource = 9,
  tsChunkNoMemory = 10,
  tsChunkRead = 11,
  tsChunkWrite = 12,
  tsLastChunkNoMemory = 13,
  tsLastChunkRead = 14,
  tsLastChunkWrite = 15,
};
// Results of the conversion to a default archive.
enum TToDefaultResult : uint8_t {
  tdCannotReplaceDestination = 1,
  tdNotAnArchive = 2,
  tdNotSFX = 3,
  tdCannotOpenSource = 4,
  tdNoArchiveData = 5,
  tdSeekFailed = 6,
  tdCannotCreateDestination = 7,  // also: the finished file could not take its place
  tdChunkNoMemory = 9,
  tdChunkRead = 10,
  tdChunkWrite = 11,
  tdLastChunkNoMemory = 12,
  tdLastChunkRead = 13,
  tdLastChunkWrite = 14,
};
// Both: the destination names the source itself (refused before anything
// is deleted).
constexpr uint8_t kConvertSameFile = 16;

// The stub is the module at modulePosition of the collection: of the
// state's sfxModules in the first form, which the front ends call.
uint8_t ConvertDefaultArchiveToSFXArchive(const TEngineState& state, const std::string& sourcePath,
                                          const std::string& destinationPath, uint8_t modulePosition);
uint8_t ConvertDefaultArchiveToSFXArchive(const std::string& sourcePath, const std::string& destinationPath,
                                          const TSFXModuleCollection& collection, uint8_t modulePosition);
// Loads the source's structures on their own (LoadArchive), so it needs and
// changes no engine state.
uint8_t ConvertSFXArchiveToDefaultArchive(const std::string& sourcePath, const std::string& destinationPath);

}  // namespace engine
