// Header encoding, header and descriptor checksums, segment cutting.
#include "engine/format.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

namespace {

using namespace engine;

// Every field gets a distinct value, so a misplaced field shows in the byte checks. The twenty
// locator fields are numbered 1000 to 1019 in the order listed.
TArchiveHeader SampleHeader() {
  TArchiveHeader h;
  h.CreationTime = 45123.5625;
  h.ArchiveSize = 0x0102030405060708ull;
  h.ArchiveTypeCode = atWIN64GUISFXStub;
  h.PathsFormat = 1;
  h.CompressionMethod = 0;
  h.CipherType = 1;
  h.FileDataSize = 0x1122334455ull;
  TStructureLocator* locators[] = {&h.PrimaryBackupDirectoryStructure, &h.PrimaryBackupFileStructure,
                                   &h.DirectoryStructure, &h.FileStructure};
  uint64_t v = 1000;
  for (TStructureLocator* l : locators) {
    l->Offset = v++;
    l->SizeNotCompressedState = v++;
    l->SizeCompressedState = v++;
    l->ElementCount = v++;
    l->BlockCount = v++;
  }
  h.HeaderCRC32 = 0xDEADBEEF;
  return h;
}

TEST(FormatHeader, EncodesFieldsAtTheirOffsetsAndDecodesBack) {
  const TArchiveHeader h = SampleHeader();
  uint8_t bytes[kHeaderSize];
  // 0xCC fill makes any byte EncodeHeader leaves unwritten visible in the round-trip comparison.
  std::memset(bytes, 0xCC, sizeof bytes);
  EncodeHeader(h, bytes);

  EXPECT_EQ(0, std::memcmp(bytes, "VYK!", 4));
  EXPECT_EQ(0x40, bytes[4]);
  EXPECT_EQ(0xC9, bytes[5]);
  double time;
  std::memcpy(&time, bytes + 6, 8);  // little-endian host
  EXPECT_EQ(45123.5625, time);
  // ArchiveSize is stored little-endian, lowest byte first.
  const uint8_t archiveSize[8] = {8, 7, 6, 5, 4, 3, 2, 1};
  EXPECT_EQ(0, std::memcmp(bytes + 14, archiveSize, 8));
  EXPECT_EQ(1, bytes[22]);
  EXPECT_EQ(0, bytes[23]);
  EXPECT_EQ(0, bytes[24]);
  EXPECT_EQ(4, bytes[25]);
  EXPECT_EQ(1, bytes[26]);
  EXPECT_EQ(0, bytes[27]);
  EXPECT_EQ(1, bytes[28]);
  // FileDataSize fills bytes 29 to 36, then 20 locator fields of 8 bytes fill 37 to 196, and
  // HeaderCRC32 starts at 197.
  EXPECT_EQ(0x1122334455ull, GetU64(bytes + 29));
  // Locators follow each other: five 64-bit fields each, numbered 1000 on.
  for (size_t k = 0; k < 20; ++k) EXPECT_EQ(1000 + k, GetU64(bytes + 37 + 8 * k)) << k;
  EXPECT_EQ(0xDEADBEEFu, GetU32(bytes + 197));

  // Decoding and re-encoding must reproduce every byte, and decoded fields must equal the
  // originals.
  const TArchiveHeader d = DecodeHeader(bytes);
  uint8_t again[kHeaderSize];
  EncodeHeader(d, again);
  EXPECT_EQ(0, std::memcmp(bytes, again, kHeaderSize));
  EXPECT_EQ(h.FileStructure.BlockCount, d.FileStructure.BlockCount);
  EXPECT_EQ(h.PrimaryBackupDirectoryStructure.Offset, d.PrimaryBackupDirectoryStructure.Offset);
  EXPECT_EQ(h.CreationTime, d.CreationTime);
}

// Flipping one bit in each byte in turn shows the checksum covers bytes 0 to 196 and none from 197
// on. The stored CRC field and anything after it can therefore change without altering it.
TEST(FormatHeader, CrcCoversBytesZeroTo196Only) {
  uint8_t bytes[kHeaderSize];
  EncodeHeader(SampleHeader(), bytes);
  const uint32_t crc = ComputeHeaderCRC(bytes);
  // zlib's crc32 with a zero seed is the reference value.
  EXPECT_EQ(uint32_t(crc32(0, bytes, 197)), crc);
  for (size_t k = 0; k < kHeaderSize; ++k) {
    uint8_t changed[kHeaderSize];
    std::memcpy(changed, bytes, kHeaderSize);
    changed[k] ^= 0x01;
    if (k < 197)
      EXPECT_NE(crc, ComputeHeaderCRC(changed)) << "byte " << k;
    else
      EXPECT_EQ(crc, ComputeHeaderCRC(changed)) << "byte " << k;
  }
}

// The digest is the zlib CRC-32 of the four 32-bit fields laid out little-endian, 16 bytes in all;
// HashDigest itself is excluded.
TEST(FormatDescriptor, DigestIsCrcOfTheFourFieldsLittleEndian) {
  TStructureBlockDescriptor d;
  d.DataSizeNotCompressedState = 0x01020304;
  d.DataSizeCompressedState = 0x05060708;
  d.HashNotCompressedState = 0x090A0B0C;
  d.HashCompressedState = 0x0D0E0F10;
  d.HashDigest = 0x12345678;  // not part of its own digest
  const uint8_t laidOut[16] = {4, 3, 2, 1, 8, 7, 6, 5, 0x0C, 0x0B, 0x0A, 9, 0x10, 0x0F, 0x0E, 0x0D};
  EXPECT_EQ(uint32_t(crc32(0, laidOut, 16)), ComputeDescriptorDigest(d));

  uint32_t TStructureBlockDescriptor::*fields[] = {
      &TStructureBlockDescriptor::DataSizeNotCompressedState, &TStructureBlockDescriptor::DataSizeCompressedState,
      &TStructureBlockDescriptor::HashNotCompressedState, &TStructureBlockDescriptor::HashCompressedState};
  for (auto field : fields) {
    TStructureBlockDescriptor changed = d;
    // Flipping bit 8 of any one of the four fields must change the digest.
    changed.*field ^= 0x100;
    EXPECT_NE(ComputeDescriptorDigest(d), ComputeDescriptorDigest(changed));
  }
}

TEST(FormatCrc, StandardCheckValue) {
  const char* text = "123456789";
  // 0xCBF43926 is the standard CRC-32 check value for "123456789"; an empty array gives 0.
  EXPECT_EQ(0xCBF43926u, Crc32(reinterpret_cast<const uint8_t*>(text), 9));
  EXPECT_EQ(0u, Crc32(TArrayOfByte{}));
}

// MakeSegments cuts a size into full kBlockSize segments plus one shorter remainder, and gives
// none for zero. For example, 3 * kBlockSize + 5 gives three full segments and one of 5 bytes.
// Compressed sizes and CRCs start at zero.
TEST(FormatSegments, FullSegmentsAndOneLastPartialSegment) {
  struct Case {
    uint64_t size;
    std::vector<uint32_t> lengths;
  };
  const Case cases[] = {
      {0, {}},
      {1, {1}},
      {kBlockSize - 1, {kBlockSize - 1}},
      {kBlockSize, {kBlockSize}},
      {uint64_t(kBlockSize) + 1, {kBlockSize, 1}},
      {3ull * kBlockSize + 5, {kBlockSize, kBlockSize, kBlockSize, 5}},
  };
  for (const Case& c : cases) {
    const auto segments = MakeSegments(c.size);
    ASSERT_EQ(c.lengths.size(), segments.size()) << c.size;
    for (size_t k = 0; k < segments.size(); ++k) {
      EXPECT_EQ(c.lengths[k], segments[k].SegmentSizeNotCompressedState) << c.size;
      EXPECT_EQ(0u, segments[k].SegmentSizeCompressedState);
      EXPECT_EQ(0u, segments[k].SegmentCRC32NotCompressedState);
    }
  }
}

}  // namespace
