// Encoding of the archive header and the checksums of the archive format.
#include "engine/format.h"

#include <cstdint>
#include <new>
#include <stdexcept>

#include "engine/codec.h"

namespace engine {

namespace {

// Writes the five 64-bit fields of a locator back to back at offsets 0 to 32, so one locator takes
// 40 bytes, in the same order DecodeLocator reads them.
void PutLocator(uint8_t* p, const TStructureLocator& l) {
  SetU64(p, l.Offset);
  SetU64(p + 8, l.SizeNotCompressedState);
  SetU64(p + 16, l.SizeCompressedState);
  SetU64(p + 24, l.ElementCount);
  SetU64(p + 32, l.BlockCount);
}

}  // namespace

// Reads a 20-byte descriptor. Bytes 0 to 15 are the same four fields, in the same order, that
// ComputeDescriptorDigest hashes, so HashDigest at byte 16 can be checked against them.
TStructureBlockDescriptor DecodeBlockDescriptor(const uint8_t* p) {
  TStructureBlockDescriptor d;
  d.DataSizeNotCompressedState = GetU32(p);
  d.DataSizeCompressedState = GetU32(p + 4);
  d.HashNotCompressedState = GetU32(p + 8);
  d.HashCompressedState = GetU32(p + 12);
  d.HashDigest = GetU32(p + 16);
  return d;
}

TStructureLocator DecodeLocator(const uint8_t* p) {
  TStructureLocator l;
  l.Offset = GetU64(p);
  l.SizeNotCompressedState = GetU64(p + 8);
  l.SizeCompressedState = GetU64(p + 16);
  l.ElementCount = GetU64(p + 24);
  l.BlockCount = GetU64(p + 32);
  return l;
}

uint32_t Crc32(const uint8_t* data, size_t length) { return CodecCrc32(data, length); }

// Reports a failed allocation as false instead of throwing. The SIZE_MAX test comes first because
// on a 32-bit build a larger length would be cut short by the cast and the resize would succeed at
// the wrong size.
bool TryResize(TArrayOfByte& bytes, uint64_t length) {
  if (length > SIZE_MAX) return false;
  try {
    bytes.resize(static_cast<size_t>(length));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

// Zeroing the buffer first gives any byte between the named offsets a fixed value, which matters
// because ComputeHeaderCRC hashes every byte before the CRC field.
void EncodeHeader(const TArchiveHeader& h, uint8_t out[kHeaderSize]) {
  std::memset(out, 0, kHeaderSize);
  std::memcpy(out + header::kSignature, h.Signature, 4);
  out[header::kHeaderMarker] = h.HeaderMarker;
  out[header::kHeaderSize] = h.HeaderSize;
  // The creation time's 8 bytes are copied as a raw bit pattern through memcpy and stored as a
  // 64-bit value; DecodeHeader reads them back with GetDouble.
  uint64_t time;
  std::memcpy(&time, &h.CreationTime, 8);
  SetU64(out + header::kCreationTime, time);
  SetU64(out + header::kArchiveSize, h.ArchiveSize);
  out[header::kVersionMajor] = h.VersionMajor;
  out[header::kVersionMinor] = h.VersionMinor;
  out[header::kVersionRelease] = h.VersionRelease;
  out[header::kArchiveTypeCode] = h.ArchiveTypeCode;
  out[header::kPathsFormat] = h.PathsFormat;
  out[header::kCompressionMethod] = h.CompressionMethod;
  out[header::kCipherType] = h.CipherType;
  SetU64(out + header::kFileDataSize, h.FileDataSize);
  PutLocator(out + header::kPrimaryBackupDirectoryStructure, h.PrimaryBackupDirectoryStructure);
  PutLocator(out + header::kPrimaryBackupFileStructure, h.PrimaryBackupFileStructure);
  PutLocator(out + header::kDirectoryStructure, h.DirectoryStructure);
  PutLocator(out + header::kFileStructure, h.FileStructure);
  // The CRC is written exactly as the caller holds it. Because ComputeHeaderCRC stops at this
  // field, encoding, hashing and then setting the field gives the same value.
  SetU32(out + header::kHeaderCRC32, h.HeaderCRC32);
}

TArchiveHeader DecodeHeader(const uint8_t in[kHeaderSize]) {
  TArchiveHeader h;
  std::memcpy(h.Signature, in + header::kSignature, 4);
  h.HeaderMarker = in[header::kHeaderMarker];
  h.HeaderSize = in[header::kHeaderSize];
  h.CreationTime = GetDouble(in + header::kCreationTime);
  h.ArchiveSize = GetU64(in + header::kArchiveSize);
  h.VersionMajor = in[header::kVersionMajor];
  h.VersionMinor = in[header::kVersionMinor];
  h.VersionRelease = in[header::kVersionRelease];
  h.ArchiveTypeCode = in[header::kArchiveTypeCode];
  h.PathsFormat = in[header::kPathsFormat];
  h.CompressionMethod = in[header::kCompressionMethod];
  h.CipherType = in[header::kCipherType];
  h.FileDataSize = GetU64(in + header::kFileDataSize);
  h.PrimaryBackupDirectoryStructure = DecodeLocator(in + header::kPrimaryBackupDirectoryStructure);
  h.PrimaryBackupFileStructure = DecodeLocator(in + header::kPrimaryBackupFileStructure);
  h.DirectoryStructure = DecodeLocator(in + header::kDirectoryStructure);
  h.FileStructure = DecodeLocator(in + header::kFileStructure);
  h.HeaderCRC32 = GetU32(in + header::kHeaderCRC32);
  return h;
}

// The length passed is the CRC field's offset, so the checksum covers every header byte before the
// field and never the field itself.
uint32_t ComputeHeaderCRC(const uint8_t bytes[kHeaderSize]) { return Crc32(bytes, header::kHeaderCRC32); }

uint32_t ComputeDescriptorDigest(const TStructureBlockDescriptor& d) {
  uint8_t bytes[16];
  SetU32(bytes, d.DataSizeNotCompressedState);
  SetU32(bytes + 4, d.DataSizeCompressedState);
  SetU32(bytes + 8, d.HashNotCompressedState);
  SetU32(bytes + 12, d.HashCompressedState);
  return Crc32(bytes, sizeof bytes);
}

// Splits a size into whole blocks plus one shorter last segment. For example, 2.5 blocks gives two
// segments of kBlockSize and one of half a block, and a size of 0 gives an empty list. Only the
// uncompressed size of each segment is filled in.
std::vector<TSegmentChecksumElement> MakeSegments(uint64_t size) {
  std::vector<TSegmentChecksumElement> segments;
  const uint64_t full = size / kBlockSize;
  const uint64_t rest = size % kBlockSize;
  segments.reserve(full + (rest != 0 ? 1 : 0));
  for (uint64_t k = 0; k < full; ++k) {
    TSegmentChecksumElement e;
    e.SegmentSizeNotCompressedState = kBlockSize;
    segments.push_back(e);
  }
  if (rest != 0) {
    TSegmentChecksumElement e;
    // rest is smaller than kBlockSize, which itself fits the same 32-bit field, so the narrowing
    // keeps its value.
    e.SegmentSizeNotCompressedState = uint32_t(rest);
    segments.push_back(e);
  }
  return segments;
}

}  // namespace engine
