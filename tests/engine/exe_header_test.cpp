// Ranged reads and the location of the archive behind an executable stub.
#include "engine/exe_header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "tests/support/pe_builder.h"
#include "tests/support/temp_drive.h"

namespace {

using testsupport::StubImage;

// The 12-byte mark that must follow the stub; the archive then starts 12 bytes past the stub end,
// which is why the tests expect stubEnd + 12.
const std::string kMark = "<SFXSTUBEND>";

class ExeHeaderTest : public ::testing::Test {
 protected:
  // Writes the bytes as C:\<name> and returns the drive-form path.
  std::string Put(const std::string& name, const std::string& bytes) {
    drive.WriteFile(name, bytes);
    return "C:\\" + name;
  }

  // Outputs are preset to -1, so a test can tell which ones the call left untouched.
  struct Located {
    uint8_t result;
    int64_t stubEnd, fileSize, archiveStart;
  };
  Located Locate(bool checkEndMark, const std::string& path) {
    Located l{0, -1, -1, -1};
    l.result = engine::LocateSFXArchive(checkEndMark, path, l.stubEnd, l.fileSize, l.archiveStart);
    return l;
  }

  testsupport::TempDrive drive;
};

// A missing file gives 1 and leaves fileSize untouched. An empty file gives 3, even for a
// zero-length read. Any range ending at or before byte 20 reads exactly those bytes, including
// zero bytes at offset 20. A range past the end gives 7, as does one whose offset plus length
// wraps past 2^64. fileSize is set whenever the file could be opened.
TEST_F(ExeHeaderTest, ReadFileRangeResults) {
  const std::string content = "0123456789abcdefghij";
  const std::string path = Put("data.bin", content);
  const std::string empty = Put("empty.bin", "");
  struct Case {
    std::string path;
    uint64_t offset, length;
    uint8_t result;
    int64_t fileSize;  // expected fileSize output (-1: untouched)
  } cases[] = {
      {"C:\\missing.bin", 0, 1, 1, -1},
      {empty, 0, 0, 3, 0},
      {path, 0, 20, 0, 20},
      {path, 5, 10, 0, 20},
      {path, 20, 0, 0, 20},
      {path, 20, 1, 7, 20},
      {path, 1, 20, 7, 20},
      {path, UINT64_MAX - 1, 4, 7, 20},  // the end would wrap around
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " @" + std::to_string(c.offset) + "+" + std::to_string(c.length));
    // Pre-filled, so passing cases prove the buffer is replaced and failing ones prove it is
    // emptied.
    engine::TArrayOfByte bytes = {1, 2, 3};
    int64_t bytesRead = -1, fileSize = -1;
    EXPECT_EQ(engine::ReadFileRange(c.path, c.offset, c.length, bytes, bytesRead, fileSize), c.result);
    EXPECT_EQ(fileSize, c.fileSize);
    if (c.result == 0) {
      EXPECT_EQ(bytesRead, int64_t(c.length));
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content.substr(c.offset, c.length));
    } else {
      EXPECT_TRUE(bytes.empty());
    }
  }
}

// For every stub type, stub end and file size both equal the image size and archiveStart stays -1.
// With the mark check on, an empty tail fails with 13.
TEST_F(ExeHeaderTest, PlainProgramEndsAtItsLastSection) {
  for (int type = 1; type <= 4; ++type) {
    SCOPED_TRACE(type);
    const std::string stub = StubImage(type);
    const std::string path = Put("stub.exe", stub);
    Located l = Locate(false, path);
    EXPECT_EQ(l.result, 0);
    EXPECT_EQ(l.stubEnd, int64_t(stub.size()));
    EXPECT_EQ(l.fileSize, int64_t(stub.size()));
    EXPECT_EQ(l.archiveStart, -1);
    // Nothing behind the stub: no room for the end mark.
    l = Locate(true, path);
    EXPECT_EQ(l.result, 13);
    EXPECT_EQ(l.archiveStart, -1);
  }
}

// In these cases, 13 comes when too few bytes follow the stub for mark plus signature ("VYK" is
// one short). 15 comes when the bytes are there but are not the mark followed by "VYK!". Mark and
// signature alone, with no data after them, succeed.
TEST_F(ExeHeaderTest, WhatFollowsTheStub) {
  const std::string stub = StubImage(3);
  const int64_t n = int64_t(stub.size());
  struct Case {
    const char* name;
    std::string tail;
    uint8_t result;
  } cases[] = {
      {"archive", kMark + "VYK!" + std::string(300, 'x'), 0},
      {"mark and signature only", kMark + "VYK!", 0},
      {"other signature", kMark + "ZIP!", 15},
      {"mark without signature", kMark + "VYK", 13},
      {"signature without mark", "VYK!" + std::string(20, '\0'), 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Located l = Locate(true, Put("sfx.exe", stub + c.tail));
    EXPECT_EQ(l.result, c.result);
    if (c.result == 0) {
      EXPECT_EQ(l.stubEnd, n);
      EXPECT_EQ(l.fileSize, n + int64_t(c.tail.size()));
      EXPECT_EQ(l.archiveStart, n + 12);
    } else {
      EXPECT_EQ(l.archiveStart, -1);
    }
  }
}

TEST_F(ExeHeaderTest, SectionsListedOutOfFileOrder) {
  // .text's data lie last in the file, though it is the first table entry;
  // the last table entry (.data) lies in the middle.
  peimage::Layout layout = peimage::StubLayout(1);
  // The section data are placed in the file in the order of table entries 1, 2, 0. In each 40-byte
  // entry, offset 16 holds the raw size and offset 20 the raw data pointer. The asserts show entry
  // 0 ends at the image end while entry 2 ends earlier, so the stub end must be the furthest end
  // over all entries.
  layout.rawOrder = {1, 2, 0};
  const std::string stub = testsupport::BuildPEImage(layout);
  const uint32_t table = peimage::SectionTableOffset(layout);
  ASSERT_EQ(testsupport::ReadU32(stub, table + 20) + testsupport::ReadU32(stub, table + 16), stub.size());
  ASSERT_LT(testsupport::ReadU32(stub, table + 80 + 20) + testsupport::ReadU32(stub, table + 80 + 16), stub.size());

  Located l = Locate(true, Put("sfx.exe", stub + kMark + "VYK!" + std::string(50, 'a')));
  EXPECT_EQ(l.result, 0);
  EXPECT_EQ(l.stubEnd, int64_t(stub.size()));
  EXPECT_EQ(l.archiveStart, int64_t(stub.size()) + 12);
}

TEST_F(ExeHeaderTest, DamagedHeaders) {
  const peimage::Layout layout = peimage::StubLayout(2);
  const std::string good = testsupport::BuildPEImage(layout) + kMark + "VYK!" + std::string(64, 'z');
  const uint32_t pe = peimage::kPEHeaderOffset;
  const uint32_t table = peimage::SectionTableOffset(layout);
  // Start of the section table entry with index 2, at 40 bytes per entry.
  const size_t lastSection = table + 2 * 40;
  using testsupport::WriteU16;
  using testsupport::WriteU32;
  struct Case {
    const char* name;
    std::function<void(std::string&)> change;
    uint8_t result;
  } cases[] = {
      {"unchanged", [](std::string&) {}, 0},
      {"ZM accepted",
       [](std::string& b) {
         b[0] = 'Z';
         b[1] = 'M';
       },
       0},
      {"shorter than the DOS header", [](std::string& b) { b.resize(63); }, 1},
      {"no MZ", [](std::string& b) { b[0] = 'P'; }, 2},
      {"PE header pointer past the end", [&](std::string& b) { WriteU32(b, 60, uint32_t(b.size()) - 100); }, 5},
      {"PE header pointer far past the end", [](std::string& b) { WriteU32(b, 60, 0xFFFFFFF0u); }, 5},
      {"no PE signature", [&](std::string& b) { b[pe + 2] = 'X'; }, 7},
      {"no sections", [&](std::string& b) { WriteU16(b, pe + 6, 0); }, 8},
      {"section table past the end", [&](std::string& b) { WriteU16(b, pe + 6, 0xFFFF); }, 9},
      {"optional header size past the end", [&](std::string& b) { WriteU16(b, pe + 20, 0xFFFF); }, 9},
      {"section reaches past the end", [&](std::string& b) { WriteU32(b, lastSection + 16, uint32_t(b.size())); }, 12},
      // 0xFFFFFF00 + 0x300 is 0x200 in unsigned 32-bit arithmetic: the first
      // section then ends before the others, which still give the stub end.
      {"section end wraps around",
       [&](std::string& b) {
         WriteU32(b, table + 20, 0xFFFFFF00u);
         WriteU32(b, table + 16, 0x300);
       },
       0},
      {"mark moved by one byte", [&](std::string& b) { b.insert(b.size() - 80, 1, ' '); }, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages a fresh copy of the good file.
    std::string bytes = good;
    c.change(bytes);
    EXPECT_EQ(Locate(true, Put("damaged.exe", bytes)).result, c.result);
  }
}

TEST_F(ExeHeaderTest, TinyAndMissingFiles) {
  // 64 bytes beginning with "MZ": the PE header cannot lie inside.
  EXPECT_EQ(Locate(true, Put("tiny.exe", "MZ" + std::string(62, '\0'))).result, 5);
  // An empty file and a missing one both give 1, as the too-short header does.
  EXPECT_EQ(Locate(false, Put("empty.exe", "")).result, 1);
  EXPECT_EQ(Locate(false, "C:\\missing.exe").result, 1);
}

}  // namespace
