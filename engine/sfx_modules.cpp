// Loads the SFX module library into the engine-wide module collection and
// answers which modules it holds.
#include "engine/sfx_modules.h"

#include <algorithm>

#include <new>

#include "engine/utilities.h"
#include "platform/platform.h"

namespace engine {

uint8_t LoadSFXModules(const std::string& path, TSFXModuleCollection& collection) {
  // The library is read once per run.
  if (!collection.empty()) return 0;

  // The path is already in the ANSI code page (UTF-8 here); converting it
  // again could only damage a host name that is not valid UTF-8.
  TArrayOfByte file;
  if (ReadWholeFile(path, file, false) != 0) return mlUnreadable;
  // A file too short to hold the count cannot be a library.
  if (file.size() < kSFXLibraryHeaderSize) return mlUnreadable;

  const uint32_t count = GetU32(&file[kSFXLibraryCountOffset]);
  if (count == 0) return mlNoModules;

  // Descriptors first.  Their room is checked before the collection is sized,
  // so that a damaged count cannot ask for a huge collection; the result is
  // the same one that the element-by-element check gives.
  uint64_t position = kSFXLibraryHeaderSize;
  if (uint64_t(count) * kSFXModuleDescriptorSize > file.size() - position) return mlDescriptorsPastEnd;
  TSFXModuleCollection modules(count);
  for (TZorbexSFXModuleDataBlockDescriptorMemory& m : modules) {
    const uint8_t* d = &file[position];
    m.ZorbexSFXModuleType = d[0];
    m.ZorbexSFXModuleNormalDataSize = GetU32(d + 1);
    m.ZorbexSFXModuleNormalDataChecksumCRC32 = GetU32(d + 5);
    m.ZorbexSFXModuleCommpressedDataSize = GetU32(d + 9);
    m.ZorbexSFXModuleCommpressedDataChecksumCRC32 = GetU32(d + 13);
    m.ZorbexSFXModuleEncryptedDataSize = GetU32(d + 17);
    m.ZorbexSFXModuleEncryptedDataChecksumCRC32 = GetU32(d + 21);
    m.ZorbexSFXModuleDataStartOffset = GetU32(d + 25);
    position += kSFXModuleDescriptorSize;
  }

  // Then the stored data, module after module: each module's data begin
  // where the previous one's end (the start-offset field is not used).
  for (TZorbexSFXModuleDataBlockDescriptorMemory& m : modules) {
    const uint64_t compressedSize = m.ZorbexSFXModuleCommpressedDataSize;
    if (position + compressedSize > file.size()) return mlDataPastEnd;
    // Deflate cannot expand data by more than 1032 to 1 (plus the stream's
    // few bytes of framing): a normal size beyond that cannot be right, and
    // is refused before room for it is asked for, so that a damaged size
    // cannot make the loader reserve gigabytes.
    if (uint64_t(m.ZorbexSFXModuleNormalDataSize) > compressedSize * kDeflateMaximumRatio + kStreamFraming)
      return mlCannotInflate;
    m.ZorbexSFXModuleDataCompressedState.assign(file.begin() + position, file.begin() + position + compressedSize);
    position += compressedSize;

    uint32_t inflatedLength = m.ZorbexSFXModuleNormalDataSize;
    if (DecompressDataBlock(m.ZorbexSFXModuleDataCompressedState, m.ZorbexSFXModuleCommpressedDataSize,
                            m.ZorbexSFXModuleDataNormalState, inflatedLength) != 0)
      return mlCannotInflate;
    if (Crc32(m.ZorbexSFXModuleDataNormalState) != m.ZorbexSFXModuleNormalDataChecksumCRC32) return mlChecksum;
  }

  // Only a library that loaded completely becomes the collection; after any
  // failure it stays empty.
  collection = std::move(modules);
  return 0;
}

bool SFXModulesLoaded(const TSFXModuleCollection& collection) { return !collection.empty(); }

uint8_t FindSFXModule(uint8_t wantedType, const TSFXModuleCollection& collection, uint8_t& index) {
  index = 255;
  if (collection.empty()) return mfEmptyCollection;
  // The index is one byte and 255 means "not found": only the first 255
  // elements can be returned.  The last match wins.
  const size_t searchable = collection.size() < 255 ? collection.size() : 255;
  bool found = false;
  for (size_t i = 0; i < searchable; ++i) {
    if (collection[i].ZorbexSFXModuleType == wantedType) {
      index = uint8_t(i);
      found = true;
    }
  }
  return found ? 0 : mfNoSuchType;
}

bool WriteSFXStub(platform::File& file, const TZorbexSFXModuleDataBlockDescriptorMemory& module) {
  const size_t size = module.ZorbexSFXModuleNormalDataSize;
  const size_t available = std::min(size, module.ZorbexSFXModuleDataNormalState.size());
  if (available != 0 && file.Write(module.ZorbexSFXModuleDataNormalState.data(), available) != available) return false;
  return available == size;
}

}  // namespace engine
