// Structure block writer: record serialisation, block cutting at the 32 MiB
// boundary, descriptors, verification dumps and their failure lines, and the
// written region bytes.  Expectations are computed with zlib and the test
// parser, not with the engine's own helpers.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "engine/format.h"
#include "engine/structure_writer.h"
#include "platform/platform.h"
#include "tests/support/archive_parser.h"
#include "tests/support/temp_drive.h"

namespace fs = std::filesystem;
using engine::TStructureKind;
using testsupport::Bytes;

namespace {

// 32 MiB, the size at which structure bytes are cut into blocks: exactly kBlock bytes stay one
// block, while one byte more makes two.
constexpr uint64_t kBlock = 33554432;

// Collects every debug line so the failure lines can be compared exactly; an empty list means
// every dump was written.
struct LineReporter : engine::EngineReporter {
  std::vector<std::string> lines;
  void ReportDebugLine(const std::string& text) override { lines.push_back(text); }
};

// Appends the low n bytes of v, least significant first; Le(b, 0x0102, 2) appends 02 01.
void Le(Bytes& b, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
// A 16-bit count of UTF-16 units followed by each unit as two bytes; u"ab" becomes 02 00 61 00 62
// 00.
void LeText(Bytes& b, const std::u16string& s) {
  Le(b, s.size(), 2);
  for (char16_t c : s) Le(b, c, 2);
}
// Copies the double's bit pattern into a 64-bit integer and writes it low byte first.
void LeDouble(Bytes& b, double d) {
  uint64_t v;
  std::memcpy(&v, &d, 8);
  Le(b, v, 8);
}

// A directory record is the chosen path text, then 2 attribute bytes, the 8-byte age and the
// 8-byte index. Records follow each other with nothing between them.
TEST(WriterSerialise, DirectoryRecordsInBothPathForms) {
  engine::TZorbexDirectoryPathRecordTemporary r;
  r.AbsolutePathW = u"C:\\Data\\Photos\\";
  r.AbsolutePathElementLength = uint16_t(r.AbsolutePathW.size());
  r.RelativePathW = u"\\Photos\\";
  r.RelativePathElementLength = uint16_t(r.RelativePathW.size());
  r.Attributes = 0x0011;
  r.DirectoryAge = 45000.25;
  r.Index = 7;
  for (bool absolute : {false, true}) {
    Bytes expected;
    LeText(expected, absolute ? r.AbsolutePathW : r.RelativePathW);
    Le(expected, 0x0011, 2);
    LeDouble(expected, 45000.25);
    Le(expected, 7, 8);
    Bytes got = engine::SerialiseDirectoryStructure({r, r}, absolute);
    Bytes twice = expected;
    twice.insert(twice.end(), expected.begin(), expected.end());
    EXPECT_EQ(got, twice) << absolute;
    // Fixed fields take 2 + 2 + 8 + 8 = 20 bytes plus 2 per unit. The relative path has 8 units,
    // so its record is 36 bytes.
    EXPECT_EQ(expected.size(), 20 + 2 * (absolute ? r.AbsolutePathW : r.RelativePathW).size());
  }
}

// The fixed part of a file record is 41 bytes: 2 (name count) + 2 + 8 + 8 + 8 + 8 + 1 + 4. Every
// segment then adds five 32-bit values, 20 bytes each.
TEST(WriterSerialise, FileRecordIs41PlusNamePlusSegments) {
  engine::TZorbexFileRecord f;
  // The é is a single UTF-16 unit, so the name counts 6 units and 12 bytes.
  f.FileNameW = u"a\u00e9.txt";
  f.FileNameElementLength = uint16_t(f.FileNameW.size());
  f.Attributes = 0x21;
  f.FileAge = 44000.5;
  // Its eight distinct bytes make a wrong byte order fail the comparison.
  f.DirectoryIndex = 0x0102030405060708ull;
  f.SizeOfFileBeforeCompression = uint64_t(kBlock) + 3;
  f.SizeOfFileAfterCompression = 999;
  f.ExtendedAttributesB = 1;
  f.TotalCountOfDIV_MODElementsForFile = 2;
  f.CRCArray = {{uint32_t(kBlock), 900, 0x11111111, 0x22222222, 0x33333333}, {3, 99, 0xA, 0xB, 0xC}};
  Bytes expected;
  LeText(expected, f.FileNameW);
  Le(expected, 0x21, 2);
  LeDouble(expected, 44000.5);
  Le(expected, f.DirectoryIndex, 8);
  Le(expected, f.SizeOfFileBeforeCompression, 8);
  Le(expected, 999, 8);
  Le(expected, 1, 1);
  Le(expected, 2, 4);
  for (const auto& s : f.CRCArray)
    for (uint32_t v : {s.SegmentSizeNotCompressedState, s.SegmentSizeCompressedState, s.SegmentCRC32NotCompressedState,
                       s.SegmentCRC32CompressedState, s.SegmentCRC32ProtectedState})
      Le(expected, v, 4);
  EXPECT_EQ(engine::SerialiseFileStructure({f}), expected);
  // 41 + 12 + 40 = 93 bytes for one record with two segments; an empty list serialises to nothing.
  EXPECT_EQ(expected.size(), 41u + 2 * 6 + 20 * 2);
  EXPECT_TRUE(engine::SerialiseFileStructure({}).empty());
}

// Every test gets a fresh drive with an out folder. Dumps are named by appending suffixes to the
// archive's host path.
class WriterBlocks : public ::testing::Test {
 protected:
  testsupport::TempDrive drive;
  void SetUp() override { drive.MakeDir("out"); }
  std::string Dest() const { return "C:\\out\\a.vyk"; }
  std::string DumpHost(const std::string& suffix) const { return drive.host() + "/out/a.vyk" + suffix; }

  // Checks one block's descriptor against its bytes, independently.
  static void CheckBlock(const engine::TStructureBlockMemory& b, const Bytes& slice) {
    EXPECT_EQ(b.DataNotCompressedState, slice);
    EXPECT_EQ(b.Descriptor.DataSizeNotCompressedState, slice.size());
    EXPECT_EQ(b.Descriptor.DataSizeCompressedState, b.DataCompressedState.size());
    ASSERT_FALSE(b.DataCompressedState.empty());
    EXPECT_EQ(b.DataCompressedState[0], 0x70);
    // Both hashes are checked with the test parser's CRC32, not the engine's.
    EXPECT_EQ(b.Descriptor.HashNotCompressedState, testsupport::ParserCrc32(slice));
    EXPECT_EQ(b.Descriptor.HashCompressedState, testsupport::ParserCrc32(b.DataCompressedState));
    // The digest is a CRC32 over 16 bytes: the four descriptor fields in the order uncompressed
    // size, compressed size, uncompressed hash, compressed hash, each little-endian.
    Bytes d16;
    Le(d16, b.Descriptor.DataSizeNotCompressedState, 4);
    Le(d16, b.Descriptor.DataSizeCompressedState, 4);
    Le(d16, b.Descriptor.HashNotCompressedState, 4);
    Le(d16, b.Descriptor.HashCompressedState, 4);
    EXPECT_EQ(b.Descriptor.HashDigest, testsupport::ParserCrc32(d16));
    Bytes inflated;
    // Inflating the stored bytes at the uncompressed size must give back the slice.
    ASSERT_TRUE(testsupport::InflateStored(b.DataCompressedState, uint32_t(slice.size()), inflated));
    EXPECT_EQ(inflated, slice);
  }
};

// A structure of 0 bytes makes one empty block, kBlock bytes one full block, and kBlock + 1 bytes
// a full block plus a 1-byte block. Besides the uncompressed dump there is one dump per block:
// earlier blocks as FULL parts, the last as the MOD part. The primary backup file kind writes only
// the MOD part.
TEST_F(WriterBlocks, CuttingAtTheBlockSizeWithDumps) {
  const struct {
    uint64_t length;
    TStructureKind kind;
    std::vector<uint64_t> blocks;
    std::vector<std::string> dumps;  // beside the not-compressed dump
  } cases[] = {
      {0, TStructureKind::File, {0}, {"_files_structure_mod_part_(compressed).dbg"}},
      {kBlock, TStructureKind::Directory, {kBlock}, {"_directory_structure_mod_part_(compressed).dbg"}},
      {kBlock + 1,
       TStructureKind::Directory,
       {kBlock, 1},
       {"_directory_structure_full_part_0_(compressed).dbg", "_directory_structure_mod_part_(compressed).dbg"}},
      {kBlock + 1,
       TStructureKind::PrimaryBackupDirectory,
       {kBlock, 1},
       {"primary_backup_directory_structure_full_part_0_(compressed).dbg",
        "primary_backup_directory_structure_mod_part_(compressed).dbg"}},
      {kBlock + 1,
       TStructureKind::PrimaryBackupFile,
       {kBlock, 1},  // no FULL-part dumps
       {"_primary_backup_files_structure_mod_part_(compressed).dbg"}},
  };
  // Indexed by the kind's integer value, so this order must match the enum: primary backup
  // directory, primary backup file, directory, file.
  const std::string plainName[] = {
      "primary_backup_directory_structure_(not_compressed).dbg", "_primary_backup_files_structure_(not_compressed).dbg",
      "_directory_structure_(not_compressed).dbg", "_files_structure_(not_compressed).dbg"};
  for (const auto& c : cases) {
    // Cleared for every case, so only this case's dumps are counted.
    fs::remove_all(drive.host() + "/out");
    drive.MakeDir("out");
    Bytes serialised(c.length);
    // A fixed pattern that steps about every fourth byte: i = 3 gives 393 >> 9 = 0, and i = 4
    // gives 524 >> 9 = 1.
    for (uint64_t i = 0; i < c.length; ++i) serialised[i] = uint8_t((i * 131) >> 9);
    LineReporter reporter;
    // Starts with five stale entries; the size check below shows the builder replaces the vector's
    // contents.
    std::vector<engine::TStructureBlockMemory> blocks(5);
    engine::TStructureLocator locator;
    // Preset to show the builder leaves Offset alone while it fills the sizes and counts.
    locator.Offset = 1234;
    ASSERT_EQ(engine::BuildStructureBlocks(serialised, 42, c.kind, Dest(), reporter, blocks, locator), 0);
    EXPECT_TRUE(reporter.lines.empty());
    ASSERT_EQ(blocks.size(), c.blocks.size()) << c.length;
    // position follows the slices through the input; stored sums only the compressed bytes,
    // without the descriptors.
    uint64_t position = 0, stored = 0;
    for (size_t b = 0; b < blocks.size(); ++b) {
      CheckBlock(blocks[b], Bytes(serialised.begin() + position, serialised.begin() + position + c.blocks[b]));
      position += c.blocks[b];
      stored += blocks[b].DataCompressedState.size();
    }
    EXPECT_EQ(locator.Offset, 1234u);
    EXPECT_EQ(locator.SizeNotCompressedState, c.length);
    EXPECT_EQ(locator.SizeCompressedState, stored);
    EXPECT_EQ(locator.ElementCount, 42u);
    EXPECT_EQ(locator.BlockCount, c.blocks.size());

    // Exactly these dumps: the whole structure, then one per part as stored.
    std::vector<std::string> expected{"a.vyk" + plainName[int(c.kind)]};
    for (const auto& d : c.dumps) expected.push_back("a.vyk" + d);
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(drive.host() + "/out")) found.push_back(e.path().filename().string());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected) << c.length;
    // The uncompressed dump holds the whole serialised structure, and the last dump named holds
    // the last block's stored bytes.
    EXPECT_EQ(testsupport::ReadHostFile(DumpHost(plainName[int(c.kind)])), serialised);
    EXPECT_EQ(testsupport::ReadHostFile(DumpHost(c.dumps.back())), blocks.back().DataCompressedState);
    if (c.dumps.size() == 2) {
      EXPECT_EQ(testsupport::ReadHostFile(DumpHost(c.dumps[0])), blocks[0].DataCompressedState);
    }
  }
}

// A folder holding a child sits on each dump name, so those dumps fail. The build still returns 0
// and makes its block; each failure only adds its exact line, compared character for character.
TEST_F(WriterBlocks, FailedDumpsOnlyReportTheirLine) {
  const struct {
    TStructureKind kind;
    std::string plainName, modName, plainLine, modLine;
  } cases[] = {
      {TStructureKind::PrimaryBackupDirectory, "primary_backup_directory_structure_(not_compressed).dbg",
       "primary_backup_directory_structure_mod_part_(compressed).dbg",
       ">>> VERIFY DEBUG: Error writing data to file (primary backup directory structure not compressed).",
       ">>> VERIFI DEBUG: Error writing data to file (Primary backup directory structure compressed, MOD part)."},
      {TStructureKind::PrimaryBackupFile, "_primary_backup_files_structure_(not_compressed).dbg",
       "_primary_backup_files_structure_mod_part_(compressed).dbg",
       ">>> VERIFY DEBUG: Error writing data to file (primary backup files structure not compressed).",
       ">>> VERIFY DEBUG: Error writing data to file (primary backup files structure compressed, MOD part)."},
      {TStructureKind::Directory, "_directory_structure_(not_compressed).dbg",
       "_directory_structure_mod_part_(compressed).dbg",
       ">>> VERIFI DEBUG: Error writing data to file (directory structure not compressed).",
       ">>> VERIFI DEBUG: Error writing data to file (directory structure compressed, MOD part)."},
      {TStructureKind::File, "_files_structure_(not_compressed).dbg", "_files_structure_mod_part_(compressed).dbg",
       ">>> VERIFI DEBUG: Error writing data to file (files structure not compressed).",
       ">>> VERIFI DEBUG: Error writing data to file (files structure compressed, MOD part)."},
  };
  const Bytes serialised{1, 2, 3, 4, 5};
  // Folders from earlier kinds stay, but each kind uses different names.
  for (const auto& c : cases) {
    // A folder in the way of a dump name can be neither deleted nor created.
    drive.MakeDir("out/a.vyk" + c.plainName + "/x");
    drive.MakeDir("out/a.vyk" + c.modName + "/x");
    LineReporter reporter;
    std::vector<engine::TStructureBlockMemory> blocks;
    engine::TStructureLocator locator;
    // Five bytes make a single block, so only the uncompressed and MOD-part dumps are attempted.
    EXPECT_EQ(engine::BuildStructureBlocks(serialised, 1, c.kind, Dest(), reporter, blocks, locator), 0);
    EXPECT_EQ(reporter.lines, (std::vector<std::string>{c.plainLine, c.modLine}));
    EXPECT_EQ(blocks.size(), 1u);
  }
  // FULL-part lines carry the block number.
  for (
      auto [kind, name, line] :
      {std::tuple{
           TStructureKind::PrimaryBackupDirectory, "primary_backup_directory_structure_full_part_0_(compressed).dbg",
           ">>> VERIFI DEBUG: Error writing data to file (Primary backup directory structure compressed, FULL part #0)."},
       std::tuple{TStructureKind::Directory, "_directory_structure_full_part_0_(compressed).dbg",
                  ">>> VERIFI DEBUG: Error writing data to file (directory structure compressed, FULL part #0)."}}) {
    // Cleared so that only the FULL-part name is blocked. kBlock + 1 zero bytes give two blocks,
    // and only part #0 fails, giving exactly one line.
    fs::remove_all(drive.host() + "/out");
    drive.MakeDir("out/a.vyk" + std::string(name) + "/x");
    LineReporter reporter;
    std::vector<engine::TStructureBlockMemory> blocks;
    engine::TStructureLocator locator;
    EXPECT_EQ(engine::BuildStructureBlocks(Bytes(kBlock + 1, 0), 1, kind, Dest(), reporter, blocks, locator), 0);
    EXPECT_EQ(reporter.lines, std::vector<std::string>{line});
  }
}

// The written region is each block's 20-byte descriptor followed by its stored bytes. For kBlock +
// 100 bytes there are two blocks, so 40 descriptor bytes.
TEST_F(WriterBlocks, WrittenRegionIsDescriptorThenStoredBytes) {
  Bytes serialised(kBlock + 100);
  // Repeats every 251 bytes, so the two blocks hold different byte sequences.
  for (size_t i = 0; i < serialised.size(); ++i) serialised[i] = uint8_t(i % 251);
  LineReporter reporter;
  std::vector<engine::TStructureBlockMemory> blocks;
  engine::TStructureLocator locator;
  ASSERT_EQ(engine::BuildStructureBlocks(serialised, 3, TStructureKind::File, Dest(), reporter, blocks, locator), 0);
  {
    // The inner scope ends the File object before the file is read back.
    auto file = platform::File::Create("C:\\out\\region.bin");
    ASSERT_TRUE(file);
    ASSERT_TRUE(engine::WriteStructureBlocks(*file, blocks));
  }
  Bytes region = testsupport::ReadHostFile(drive.host() + "/out/region.bin");
  ASSERT_EQ(region.size(), locator.SizeCompressedState + 20 * locator.BlockCount);
  size_t pos = 0;
  Bytes joined;
  for (const auto& b : blocks) {
    const uint8_t* d = region.data() + pos;
    // Bytes 0 to 3 hold the uncompressed size and 4 to 7 the stored size; bytes 16 to 19 hold
    // zlib's CRC32 of the first 16 bytes.
    EXPECT_EQ(uint32_t(crc32(0L, d, 16)), engine::GetU32(d + 16));
    const uint32_t stored = engine::GetU32(d + 4);
    Bytes bytes(d + 20, d + 20 + stored);
    EXPECT_EQ(bytes, b.DataCompressedState);
    Bytes inflated;
    ASSERT_TRUE(testsupport::InflateStored(bytes, engine::GetU32(d), inflated));
    joined.insert(joined.end(), inflated.begin(), inflated.end());
    // The next descriptor starts right after this block's stored bytes.
    pos += 20 + stored;
  }
  // The inflated blocks joined in order must rebuild the whole input.
  EXPECT_EQ(joined, serialised);
}

}  // namespace
