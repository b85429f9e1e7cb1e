// The SFX module library "ZRBXSFXM.DAT": the extractor stubs an SFX archive
// starts with, loaded once per run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/format.h"

namespace platform {
class File;
}

namespace engine {

constexpr size_t kSFXLibraryHeaderSize = 1083;
constexpr size_t kSFXLibraryCountOffset = 1075;
constexpr size_t kSFXModuleDescriptorSize = 29;
constexpr char kSFXModuleLibraryName[] = "ZRBXSFXM.DAT";

struct TZorbexSFXModuleDataBlockDescriptorMemory {
  uint8_t ZorbexSFXModuleType = 0;
  uint32_t ZorbexSFXModuleNormalDataSize = 0;
  uint32_t ZorbexSFXModuleNormalDataChecksumCRC32 = 0;
  uint32_t ZorbexSFXModuleCommpressedDataSize = 0;
  uint32_t ZorbexSFXModuleCommpressedDataChecksumCRC32 = 0;
  uint32_t ZorbexSFXModuleEncryptedDataSize = 0;
  uint32_t ZorbexSFXModuleEncryptedDataChecksumCRC32 = 0;
  uint32_t ZorbexSFXModuleDataStartOffset = 0;
  TArrayOfByte ZorbexSFXModuleDataNormalState;
  TArrayOfByte ZorbexSFXModuleDataCompressedState;
};
using TSFXModuleCollection = std::vector<TZorbexSFXModuleDataBlockDescriptorMemory>;

// The collection a run uses is the sfxModules of its engine state
// (engine/state.h).

// Results of LoadSFXModules.
enum TModuleLoadResult : uint8_t {
  mlUnreadable = 1,
  mlNoModules = 2,
  mlDescriptorsPastEnd = 3,
  mlDataPastEnd = 4,
  mlCannotInflate = 5,
  mlChecksum = 7,
};
// Results of FindSFXModule.
enum TModuleFindResult : uint8_t { mfEmptyCollection = 1, mfNoSuchType = 3 };

// 0 loaded (or already loaded), or a TModuleLoadResult.  On failure the
// collection is left empty.
uint8_t LoadSFXModules(const std::string& path, TSFXModuleCollection& collection);
bool SFXModulesLoaded(const TSFXModuleCollection& collection);
// Writes the module's stub program (its normal-state bytes, never more than
// the module holds); true when all ZorbexSFXModuleNormalDataSize bytes went out.
bool WriteSFXStub(platform::File& file, const TZorbexSFXModuleDataBlockDescriptorMemory& module);

// 0 found, or a TModuleFindResult; index 255 unless found.
uint8_t FindSFXModule(uint8_t wantedType, const TSFXModuleCollection& collection, uint8_t& index);

}  // namespace engine
