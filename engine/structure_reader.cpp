// Reading an archive's structures: recognition, the header checks, and the
// loading of the folder and file structures into a TLoadedArchive.
#include "engine/structure_reader.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "engine/exe_header.h"
#include "engine/format.h"
#include "engine/records.h"
#include "engine/utilities.h"

namespace engine {

namespace {

// a + b * c without wrapping; false when the value does not fit.
bool CheckedMulAdd(uint64_t a, uint64_t b, uint64_t c, uint64_t& out) {
  uint64_t product;
  if (__builtin_mul_overflow(b, c, &product)) return false;
  return !__builtin_add_overflow(a, product, &out);
}

// The result numbers of one structure's loading steps.
struct StructureCodes {
  uint8_t boundsSFX, boundsDefault, seekSFX, seekDefault, noBlocks, roomBlocks, descriptorRead, digest, roomStored,
      readStored, packedChecksum, inflate, normalChecksum, roomJoined;
};
constexpr StructureCodes kDirectoryCodes{lrFoldersOutsideSFX,     lrFoldersOutside,        lrFoldersSeekSFX,
                                         lrFoldersSeek,           lrFoldersNoBlocks,       lrFoldersNoMemory,
                                         lrFoldersDescriptorRead, lrFoldersDigest,         lrFoldersStoredNoMemory,
                                         lrFoldersStoredRead,     lrFoldersPackedChecksum, lrFoldersInflate,
                                         lrFoldersNormalChecksum, lrFoldersJoinedNoMemory};
constexpr StructureCodes kFileCodes{lrFilesOutsideSFX,     lrFilesOutside,       lrFilesSeekSFX,        lrFilesSeek,
                                    lrFilesNoBlocks,       lrFilesNoMemory,      lrFilesDescriptorRead, lrFilesDigest,
                                    lrFilesStoredNoMemory, lrFilesStoredRead,    lrFilesPackedChecksum, lrFilesInflate,
                                    lrFilesNormalChecksum, lrFilesJoinedNoMemory};

// a * b + c, or UINT64_MAX when that does not fit.
uint64_t SaturatingMulAdd(uint64_t a, uint64_t b, uint64_t c) {
  uint64_t out;
  return CheckedMulAdd(c, a, b, out) ? out : UINT64_MAX;
}

// Reads the next block of a structure (its descriptor, then its stored
// bytes) into block, checks and inflates it, and appends its bytes to joined
// (joinedLength of the locator's length so far).  0 or the failing step's
// number.
uint8_t LoadBlock(platform::File& file, const ArchivePlace& place, const TStructureLocator& loc,
                  const StructureCodes& codes, TStructureBlockMemory& block, TArrayOfByte& joined,
                  uint64_t& joinedLength) {
  // Word by word, as the descriptor was written.
  uint8_t raw[kBlockDescriptorSize];
  for (size_t word = 0; word < kBlockDescriptorSize; word += 4)
    if (file.Read(raw + word, 4) != 4) return codes.descriptorRead;
  TStructureBlockDescriptor& d = block.Descriptor;
  d = DecodeBlockDescriptor(raw);
  if (ComputeDescriptorDigest(d) != d.HashDigest) return codes.digest;

  // A stored length beyond the end of the file can only end in a short
  // read: report that without allocating the claimed length first.
  const int64_t position = file.Position();
  if (position < 0 || static_cast<uint64_t>(d.DataSizeCompressedState) >
                          static_cast<uint64_t>(std::max<int64_t>(place.fileLength - position, 0)))
    return codes.readStored;
  if (!TryResize(block.DataCompressedState, d.DataSizeCompressedState)) return codes.roomStored;
  if (file.Read(block.DataCompressedState.data(), d.DataSizeCompressedState) != d.DataSizeCompressedState)
    return codes.readStored;
  if (Crc32(block.DataCompressedState) != d.HashCompressedState) return codes.packedChecksum;

  // A block never holds more than the block size, nor more than its stored
  // bytes can inflate to, and the blocks together never more than the
  // locator's length: each is refused before room for it is made.
  if (d.DataSizeNotCompressedState > kBlockSize || block.DataCompressedState.empty() ||
      d.DataSizeNotCompressedState > uint64_t(d.DataSizeCompressedState) * kDeflateMaximumRatio + kStreamFraming ||
      d.DataSizeNotCompressedState > loc.SizeNotCompressedState - joinedLength)
    return codes.inflate;
  uint32_t produced = d.DataSizeNotCompressedState;
  if (DecompressDataBlock(block.DataCompressedState.data(), block.DataCompressedState.size(), d.DataSizeCompressedState,
                          block.DataNotCompressedState, produced) != 0)
    return codes.inflate;
  // A stream that ends short of its stated length is damage, not zeros.
  if (produced != d.DataSizeNotCompressedState) return codes.inflate;
  if (Crc32(block.DataNotCompressedState) != d.HashNotCompressedState) return codes.normalChecksum;
  // Fits the reservation LoadStructure made, so appending never reallocates.
  joined.insert(joined.end(), block.DataNotCompressedState.begin(), block.DataNotCompressedState.end());
  joinedLength += d.DataSizeNotCompressedState;
  return 0;
}

// Reads, checks and inflates every block of one structure and joins the
// inflated bytes.  Returns 0 or the failing step's number.
//
// The joined bytes are reserved once, at the locator's SizeNotCompressedState,
// and each block is inflated into one working buffer and appended at once, so
// memory never exceeds the joined length plus one block.  A joined length that
// the stored bytes cannot produce (deflate's ratio, or more than the blocks
// can hold) is refused before anything is reserved, and a block that would
// carry the joined bytes past that length is refused before it is inflated:
// both are the structure's inflate failure, since the stored data cannot
// inflate to what the locator says.  A length the address space cannot hold
// (a 32-bit build) is the structure's out-of-memory failure.
uint8_t LoadStructure(platform::File& file, const ArchivePlace& place, const TStructureLocator& loc,
                      const StructureCodes& codes, TArrayOfByte& joined) {
  // Bounds against ArchiveSize: the 20-byte descriptors lie in the region
  // together with the stored bytes, for both structures, so a block count
  // the archive cannot hold is refused here as damage, before anything is
  // reserved for it.  A sum that wraps is out of bounds as well.
  uint64_t end = 0;
  bool inside = CheckedMulAdd(loc.Offset, loc.BlockCount, kBlockDescriptorSize, end) &&
                !__builtin_add_overflow(end, loc.SizeCompressedState, &end) && end <= place.archiveSize;
  if (!inside) return place.sfx ? codes.boundsSFX : codes.boundsDefault;

  const int64_t target = place.start + static_cast<int64_t>(loc.Offset);
  if (file.Seek(target) != target) return place.sfx ? codes.seekSFX : codes.seekDefault;

  if (loc.BlockCount == 0) return codes.noBlocks;

  // Only one working block is held at a time, whatever the block count.
  TStructureBlockMemory block;

  const uint64_t joinedLimit = std::min(SaturatingMulAdd(loc.SizeCompressedState, kDeflateMaximumRatio,
                                                         SaturatingMulAdd(loc.BlockCount, kStreamFraming, 0)),
                                        SaturatingMulAdd(loc.BlockCount, kBlockSize, 0));
  if (loc.SizeNotCompressedState > joinedLimit) return codes.inflate;
  if (loc.SizeNotCompressedState > SIZE_MAX) return codes.roomJoined;
  try {
    TArrayOfByte().swap(joined);
    joined.reserve(static_cast<size_t>(loc.SizeNotCompressedState));
  } catch (const std::bad_alloc&) {
    return codes.roomJoined;
  } catch (const std::length_error&) {
    return codes.roomJoined;
  }

  uint64_t joinedLength = 0;
  for (uint64_t b = 0; b < loc.BlockCount; ++b)
    if (const uint8_t code = LoadBlock(file, place, loc, codes, block, joined, joinedLength)) return code;
  return 0;
}

// Decides whether the file is a default or an SFX archive.
uint8_t Recognise(const std::string& path, ArchiveLocation& location) {
  if (!platform::FileExists(path)) return lrFileNotFound;
  uint8_t probe[4];
  {
    std::unique_ptr<platform::File> file = platform::File::Open(path, platform::OpenMode::Read);
    if (!file) return lrCannotOpen;
    const int64_t length = file->SeekEnd();
    if (file->Seek(0) != 0) return lrSeekFailed;
    if (length <= 4) return lrNotSupported;
    if (file->Read(probe, 4) != 4) return lrCannotReadStart;
  }
  if (std::equal(probe, probe + 4, "VYK!")) {
    location.archiveKind = akDefault;
    return 0;
  }
  if (probe[0] == 'M' && probe[1] == 'Z') {
    int64_t stubEnd = -1, fileSize = -1, archiveStart = -1;
    if (LocateSFXArchive(true, path, stubEnd, fileSize, archiveStart) == 0) {
      location.archiveKind = akSFX;
      location.stubLength = stubEnd;
      location.endMarkLength = kSFXStubEndMarkLength;
      location.archiveStart = archiveStart;
      return 0;
    }
  }
  return lrNotAnArchive;
}

// Reads the header at the archive's start and checks its signature, the
// archive's length against the file's, and its checksum.
uint8_t ReadHeader(platform::File& file, const ArchiveLocation& location, uint8_t* header, ArchivePlace& place) {
  if (file.Seek(place.start) != place.start) return place.sfx ? lrSFXHeaderSeek : lrHeaderSeek;
  if (file.Read(header, kHeaderSize) != kHeaderSize) return lrCannotReadHeader;
  if (GetU32(header + header::kSignature) != GetU32(reinterpret_cast<const uint8_t*>("VYK!"))) return lrNoSignature;

  place.fileLength = file.SeekEnd();
  place.archiveSize = GetU64(header + header::kArchiveSize);
  if (place.sfx) {
    const int64_t stubAndMark = location.stubLength + int64_t(kSFXStubEndMarkLength);
    if (place.fileLength < stubAndMark || uint64_t(place.fileLength - stubAndMark) != place.archiveSize)
      return lrSFXLengthWrong;
  } else if (place.fileLength < 0 || uint64_t(place.fileLength) != place.archiveSize) {
    return lrLengthWrong;
  }
  if (GetU32(header + header::kHeaderCRC32) != Crc32(header, header::kHeaderCRC32)) return lrHeaderChecksum;
  return 0;
}

// Checks the header and loads both structures from the open archive.
uint8_t Load(platform::File& file, const ArchiveLocation& location, TLoadedArchive& loaded, ArchivePlace& place) {
  if (uint8_t code = ReadHeader(file, location, loaded.header, place)) return code;

  const TStructureLocator directory = DecodeLocator(loaded.header + header::kDirectoryStructure);
  const TStructureLocator files = DecodeLocator(loaded.header + header::kFileStructure);
  TArrayOfByte joined;
  uint8_t code = LoadStructure(file, place, directory, kDirectoryCodes, joined);
  if (code != 0) return code;
  if (joined.size() != directory.SizeNotCompressedState ||
      !ParseDirectoryRecords(joined, directory.ElementCount, loaded.folders))
    return lrFolderRecordsDamaged;

  code = LoadStructure(file, place, files, kFileCodes, joined);
  if (code != 0) return code;
  if (joined.size() != files.SizeNotCompressedState ||
      !ParseFileRecords(joined, files.ElementCount, loaded.folders.size(), loaded.files))
    return lrFileRecordsDamaged;
  return 0;
}

}  // namespace

uint8_t OpenArchive(const std::string& path, ArchiveLocation& location, TLoadedArchive& loaded,
                    std::unique_ptr<platform::File>& file, ArchivePlace& place) {
  uint8_t code = Recognise(path, location);
  if (code != 0) return code;
  place = ArchivePlace();
  place.sfx = location.archiveKind == akSFX;
  place.start = place.sfx ? location.archiveStart : 0;
  file = platform::File::Open(path, platform::OpenMode::Read);
  if (!file) return lrCannotReopen;
  code = Load(*file, location, loaded, place);
  if (code != 0) file.reset();
  return code;
}

bool LocateFileData(const TLoadedArchive& loaded, const ArchivePlace& place, int64_t& start, int64_t& end) {
  const uint8_t* header = loaded.header;
  const TStructureLocator backupDirectory = DecodeLocator(header + header::kPrimaryBackupDirectoryStructure);
  const TStructureLocator backupFiles = DecodeLocator(header + header::kPrimaryBackupFileStructure);
  uint64_t dataStart = 0;
  if (!CheckedMulAdd(uint64_t(place.start) + kHeaderSize + backupDirectory.SizeCompressedState,
                     backupDirectory.BlockCount, kBlockDescriptorSize, dataStart) ||
      !CheckedMulAdd(dataStart, backupFiles.BlockCount, kBlockDescriptorSize, dataStart) ||
      __builtin_add_overflow(dataStart, backupFiles.SizeCompressedState, &dataStart) || dataStart > uint64_t(INT64_MAX))
    return false;
  start = int64_t(dataStart);
  end = place.start + int64_t(DecodeLocator(header + header::kDirectoryStructure).Offset);
  return true;
}

TArchiveLoad LoadArchive(const std::string& archivePath) {
  TArchiveLoad load;
  std::unique_ptr<platform::File> file;
  ArchivePlace place;
  load.code = OpenArchive(archivePath, load.location, load.archive, file, place);
  load.message = load.code == 0 ? kStructuresOnlySuccess : ResultTextOf(kLoadResults, load.code);
  return load;
}

}  // namespace engine
