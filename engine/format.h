// The VYK archive format: records, constants and little-endian helpers.
//
// Layout of an archive (offsets count from the header's first byte):
//   [SFX stub]["<SFXSTUBEND>"] header(201) | primary backup directory blocks |
//   primary backup file blocks | file data | directory blocks | file blocks
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace engine {

using TArrayOfByte = std::vector<uint8_t>;
// Sizes the array; false instead of a raised error when there is no room
// for it (or the length does not fit the address space).
bool TryResize(TArrayOfByte& bytes, uint64_t length);

constexpr uint32_t kBlockSize = 33554432;  // 32 MiB: segments, structure blocks, copy chunks
constexpr size_t kHeaderSize = 201;
constexpr size_t kLocatorSize = 40;
constexpr size_t kBlockDescriptorSize = 20;
constexpr size_t kSegmentElementSize = 20;
constexpr uint8_t kStoredStreamFirstByte = 0x70;    // zlib's 0x78 as stored
constexpr char kSFXStubEndMark[] = "<SFXSTUBEND>";  // 12 bytes, no terminator stored
constexpr size_t kSFXStubEndMarkLength = 12;
constexpr char kPlaceholderDestination[] = "Z:\\$$$$$$$$.$$$";
// Fixed parts of the stored records: a directory record is 20 + 2 x PathLength
// bytes, a file record 41 + 2 x its name + 20 x its segments.
constexpr size_t kDirectoryRecordFixedSize = 20;
constexpr size_t kFileRecordFixedSize = 41;
// Deflate never expands data by more than 1032 to 1; a zlib stream adds a
// few bytes of framing around that.  Lengths beyond this bound cannot come
// from the stored bytes they claim to, so readers refuse them before
// allocating anything.
constexpr uint64_t kDeflateMaximumRatio = 1032;
constexpr uint64_t kStreamFraming = 64;

enum TArchiveType : uint8_t {
  atDefault = 0,
  atWIN32TUISFXStub = 1,
  atWIN32GUISFXStub = 2,
  atWIN64TUISFXStub = 3,
  atWIN64GUISFXStub = 4,
};

// Header field offsets.
namespace header {
constexpr size_t kSignature = 0;
constexpr size_t kHeaderMarker = 4;
constexpr size_t kHeaderSize = 5;
constexpr size_t kCreationTime = 6;
constexpr size_t kArchiveSize = 14;
constexpr size_t kVersionMajor = 22;
constexpr size_t kVersionMinor = 23;
constexpr size_t kVersionRelease = 24;
constexpr size_t kArchiveTypeCode = 25;
constexpr size_t kPathsFormat = 26;
constexpr size_t kCompressionMethod = 27;
constexpr size_t kCipherType = 28;
constexpr size_t kFileDataSize = 29;
constexpr size_t kPrimaryBackupDirectoryStructure = 37;
constexpr size_t kPrimaryBackupFileStructure = 77;
constexpr size_t kDirectoryStructure = 117;
constexpr size_t kFileStructure = 157;
constexpr size_t kHeaderCRC32 = 197;
}  // namespace header

struct TStructureLocator {
  uint64_t Offset = 0;
  uint64_t SizeNotCompressedState = 0;
  uint64_t SizeCompressedState = 0;
  uint64_t ElementCount = 0;
  uint64_t BlockCount = 0;
};

// The 201-byte header, decoded.
struct TArchiveHeader {
  uint8_t Signature[4] = {'V', 'Y', 'K', '!'};
  uint8_t HeaderMarker = 0x40;
  uint8_t HeaderSize = 0xC9;
  double CreationTime = 0;
  uint64_t ArchiveSize = 0;
  uint8_t VersionMajor = 1, VersionMinor = 0, VersionRelease = 0;
  uint8_t ArchiveTypeCode = 0;
  uint8_t PathsFormat = 0;
  uint8_t CompressionMethod = 0;
  uint8_t CipherType = 0;
  uint64_t FileDataSize = 0;
  TStructureLocator PrimaryBackupDirectoryStructure;
  TStructureLocator PrimaryBackupFileStructure;
  TStructureLocator DirectoryStructure;
  TStructureLocator FileStructure;
  uint32_t HeaderCRC32 = 0;
};

// Encodes the header into 201 bytes; HeaderCRC32 is written as it stands.
void EncodeHeader(const TArchiveHeader& h, uint8_t out[kHeaderSize]);
TArchiveHeader DecodeHeader(const uint8_t in[kHeaderSize]);
// Decodes the 40-byte locator that starts at p.
TStructureLocator DecodeLocator(const uint8_t* p);
// CRC-32 of header bytes 0 to 196.
uint32_t ComputeHeaderCRC(const uint8_t bytes[kHeaderSize]);

struct TSegmentChecksumElement {
  uint32_t SegmentSizeNotCompressedState = 0;
  uint32_t SegmentSizeCompressedState = 0;
  uint32_t SegmentCRC32NotCompressedState = 0;
  uint32_t SegmentCRC32CompressedState = 0;
  uint32_t SegmentCRC32ProtectedState = 0;
};

// Folder record as enumeration builds it (both path forms).
struct TZorbexDirectoryPathRecordTemporary {
  uint16_t AbsolutePathElementLength = 0;
  std::u16string AbsolutePathW;
  uint16_t RelativePathElementLength = 0;
  std::u16string RelativePathW;
  uint16_t Attributes = 0;
  double DirectoryAge = 0;
  uint64_t Index = 0;
};

// Folder record as stored in an archive and loaded from it.
struct TZorbexDirectoryPathRecord {
  uint16_t PathLength = 0;
  std::u16string PathW;
  uint16_t Attributes = 0;
  double DirectoryAge = 0;
  uint64_t Index = 0;
};

struct TZorbexFileRecord {
  uint16_t FileNameElementLength = 0;
  std::u16string FileNameW;
  uint16_t Attributes = 0;
  double FileAge = 0;
  uint64_t DirectoryIndex = 0;
  uint64_t SizeOfFileBeforeCompression = 0;
  uint64_t SizeOfFileAfterCompression = 0;
  uint8_t ExtendedAttributesB = 0;
  uint32_t TotalCountOfDIV_MODElementsForFile = 0;
  std::vector<TSegmentChecksumElement> CRCArray;
};

// Block descriptor as stored (20 bytes); the directory and file structures
// share the layout.
struct TStructureBlockDescriptor {
  uint32_t DataSizeNotCompressedState = 0;
  uint32_t DataSizeCompressedState = 0;
  uint32_t HashNotCompressedState = 0;
  uint32_t HashCompressedState = 0;
  uint32_t HashDigest = 0;
};
using TDirectoryStructure0To32MBBlockFile = TStructureBlockDescriptor;
using TFileStructure0To32MBBlockFile = TStructureBlockDescriptor;

// CRC-32 of the first four descriptor fields as 16 little-endian bytes.
uint32_t ComputeDescriptorDigest(const TStructureBlockDescriptor& d);
// A block descriptor from its 20 stored bytes (five little-endian words).
TStructureBlockDescriptor DecodeBlockDescriptor(const uint8_t* p);

// A structure block in memory: its slice, its stored form and descriptor.
struct TStructureBlockMemory {
  TArrayOfByte DataNotCompressedState;
  TArrayOfByte DataCompressedState;
  TStructureBlockDescriptor Descriptor;
};
using TDirectoryStructure0To32MBBlockMemory = TStructureBlockMemory;
using TFileStructure0To32MBBlockMemory = TStructureBlockMemory;

// Little-endian, unaligned access.
inline void PutU16(TArrayOfByte& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
inline void PutU32(TArrayOfByte& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
inline void PutU64(TArrayOfByte& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
inline void PutDouble(TArrayOfByte& out, double d) {
  uint64_t v;
  std::memcpy(&v, &d, 8);
  PutU64(out, v);
}
inline void PutText(TArrayOfByte& out, const std::u16string& s) {
  for (char16_t c : s) PutU16(out, uint16_t(c));
}
inline uint16_t GetU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t GetU64(const uint8_t* p) { return uint64_t(GetU32(p)) | (uint64_t(GetU32(p + 4)) << 32); }
inline double GetDouble(const uint8_t* p) {
  uint64_t v = GetU64(p);
  double d;
  std::memcpy(&d, &v, 8);
  return d;
}
inline void SetU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void SetU64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}

// CRC-32 (zlib crc32 from 0).
uint32_t Crc32(const uint8_t* data, size_t length);
inline uint32_t Crc32(const TArrayOfByte& data) { return Crc32(data.data(), data.size()); }

// Segments of a file of the given length: full 32 MiB segments and a last
// partial one; only SegmentSizeNotCompressedState is set.
std::vector<TSegmentChecksumElement> MakeSegments(uint64_t size);

}  // namespace engine
