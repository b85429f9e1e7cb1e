// Converts a default archive to an SFX archive (stub, end mark, archive) and
// back, by plain copying in 32 MiB chunks: nothing of the archive is
// decompressed, decrypted or rewritten.
#include "engine/conversion.h"

#include <memory>
#include <new>

#include "engine/reader.h"
#include "engine/structure_reader.h"
#include "engine/state.h"
#include "platform/platform.h"

namespace engine {

namespace {

// The destination is written under a temporary name beside its path and
// renamed into place only when the conversion succeeded: a failure leaves
// whatever was at the destination path as it was, and never a stub without
// its archive.
using Destination = std::unique_ptr<platform::ReplacementFile>;

// The failure results of one copy: full chunk no memory, short read, short
// write; last chunk no memory, short read, short write.
struct CopyCodes {
  uint8_t noMemory, read, write, lastNoMemory, lastRead, lastWrite;
};
constexpr CopyCodes kToSFXCopy{tsChunkNoMemory,     tsChunkRead,     tsChunkWrite,
                               tsLastChunkNoMemory, tsLastChunkRead, tsLastChunkWrite};
constexpr CopyCodes kToDefaultCopy{tdChunkNoMemory,     tdChunkRead,     tdChunkWrite,
                                   tdLastChunkNoMemory, tdLastChunkRead, tdLastChunkWrite};

// Copies length bytes from source to destination in chunks of the block
// size, one buffer at a time.
uint8_t CopyInChunks(platform::File& source, platform::File& destination, uint64_t length, const CopyCodes& codes) {
  const uint64_t fullChunks = length / kBlockSize;
  const uint64_t rest = length % kBlockSize;
  // One chunk buffer serves every full chunk.
  std::unique_ptr<uint8_t[]> buffer;
  for (uint64_t i = 0; i < fullChunks; ++i) {
    if (!buffer) buffer.reset(new (std::nothrow) uint8_t[kBlockSize]);
    if (!buffer) return codes.noMemory;
    if (source.Read(buffer.get(), kBlockSize) != kBlockSize) return codes.read;
    if (destination.Write(buffer.get(), kBlockSize) != kBlockSize) return codes.write;
  }
  if (rest != 0) {
    buffer.reset();  // one buffer at a time
    buffer.reset(new (std::nothrow) uint8_t[size_t(rest)]);
    if (!buffer) return codes.lastNoMemory;
    if (source.Read(buffer.get(), size_t(rest)) != rest) return codes.lastRead;
    if (destination.Write(buffer.get(), size_t(rest)) != rest) return codes.lastWrite;
  }
  return 0;
}

}  // namespace

uint8_t ConvertDefaultArchiveToSFXArchive(const std::string& sourcePath, const std::string& destinationPath,
                                          const TSFXModuleCollection& collection, uint8_t modulePosition) {
  // Replacing the destination would replace the source itself.
  if (platform::SameFile(sourcePath, destinationPath)) return kConvertSameFile;

  // A read-only destination is replaced too: its attributes do not protect it.
  if (!platform::CanReplaceFile(destinationPath, true)) return tsCannotReplaceDestination;

  Destination destination = platform::ReplacementFile::Create(destinationPath);
  if (!destination) return tsCannotCreateDestination;

  if (modulePosition >= collection.size()) return tsModuleMissing;
  const TZorbexSFXModuleDataBlockDescriptorMemory& module = collection[modulePosition];

  if (!WriteSFXStub(destination->file(), module)) return tsCannotWriteStub;

  // The end mark, in two halves.
  if (destination->file().Write(kSFXStubEndMark, 6) != 6) return tsCannotWriteEndMarkFirstHalf;
  if (destination->file().Write(kSFXStubEndMark + 6, 6) != 6) return tsCannotWriteEndMarkSecondHalf;

  std::unique_ptr<platform::File> source = platform::File::Open(sourcePath, platform::OpenMode::Read);
  if (!source) return tsCannotOpenSource;
  // Archives of any length are copied whole.
  const int64_t length = source->SeekEnd();
  if (length < 0 || source->Seek(0) != 0) return tsCannotOpenSource;
  if (length == 0) return tsEmptySource;

  if (uint8_t code = CopyInChunks(*source, destination->file(), uint64_t(length), kToSFXCopy)) return code;
  source->Close();
  return destination->Commit() ? 0 : tsCannotCreateDestination;
}

uint8_t ConvertDefaultArchiveToSFXArchive(const TEngineState& state, const std::string& sourcePath,
                                          const std::string& destinationPath, uint8_t modulePosition) {
  return ConvertDefaultArchiveToSFXArchive(sourcePath, destinationPath, state.sfxModules, modulePosition);
}

uint8_t ConvertSFXArchiveToDefaultArchive(const std::string& sourcePath, const std::string& destinationPath) {
  if (platform::SameFile(sourcePath, destinationPath)) return kConvertSameFile;

  // A read-only destination is replaced too: its attributes do not protect it.
  if (!platform::CanReplaceFile(destinationPath, true)) return tdCannotReplaceDestination;

  // The source must load as an archive, and as an SFX archive.
  // Only where it lies is kept (LoadArchive touches no engine state).
  ArchiveLocation location;
  {
    const TArchiveLoad load = LoadArchive(sourcePath);
    if (load.code != 0) return tdNotAnArchive;
    location = load.location;
  }
  if (location.archiveKind != akSFX) return tdNotSFX;

  std::unique_ptr<platform::File> source = platform::File::Open(sourcePath, platform::OpenMode::Read);
  if (!source) return tdCannotOpenSource;
  const int64_t length = source->SeekEnd();
  if (location.archiveStart < 0 || location.archiveStart >= length) return tdNoArchiveData;
  if (source->Seek(location.archiveStart) != location.archiveStart) return tdSeekFailed;
  const uint64_t copied = uint64_t(length - location.archiveStart);

  Destination destination = platform::ReplacementFile::Create(destinationPath);
  if (!destination) return tdCannotCreateDestination;

  if (uint8_t code = CopyInChunks(*source, destination->file(), copied, kToDefaultCopy)) return code;
  source->Close();
  return destination->Commit() ? 0 : tdCannotCreateDestination;
}

}  // namespace engine
