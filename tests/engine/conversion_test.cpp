// Conversion of default archives to SFX archives and back.
#include "engine/conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "engine/creation.h"
#include "engine/exe_header.h"
#include "engine/format.h"
#include "engine/state.h"
#include "platform/platform.h"
#include "tests/support/pe_builder.h"
#include "tests/support/temp_drive.h"

namespace {

// Tests the conversion of a default archive into an SFX archive (a module stub, then the 12-byte
// mark, then the archive bytes unchanged) and back again. The fixture loads one module each for
// types 1 to 4, built from the test stub images. The tests check the result codes and the exact
// bytes written. They also check that a failure leaves the destination as it was, that a read-only
// destination is replaced, and that source and destination naming one file is refused. The last
// test runs a real archive from the creation engine through both directions.
const std::string kMark = "<SFXSTUBEND>";

// The seed fixes the content, so every run builds the same bytes; each char keeps only the low
// byte of a 32-bit generator output.
std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = char(rng());
  return s;
}

// The size field is set to the stub length, so it always agrees with the bytes stored.
engine::TZorbexSFXModuleDataBlockDescriptorMemory Module(uint8_t type, const std::string& stub) {
  engine::TZorbexSFXModuleDataBlockDescriptorMemory m;
  m.ZorbexSFXModuleType = type;
  m.ZorbexSFXModuleNormalDataSize = uint32_t(stub.size());
  m.ZorbexSFXModuleDataNormalState.assign(stub.begin(), stub.end());
  return m;
}

class ConversionTest : public ::testing::Test {
 protected:
  ConversionTest() {
    // Module n + 1 sits at index n, which is why the tests expect Stub(3) when they pass 2 and
    // Stub(4) when they pass 3.
    for (int type = 1; type <= 4; ++type) modules.push_back(Module(uint8_t(type), testsupport::StubImage(type)));
  }
  std::string Stub(int type) const { return testsupport::StubImage(type); }

  testsupport::TempDrive drive;
  engine::TSFXModuleCollection modules;
};

TEST_F(ConversionTest, DefaultToSFXCopiesAnySourceInChunks) {
  // Around the 32 MiB chunk: a last chunk only, one full chunk, a full chunk
  // and a last chunk of one byte.
  const size_t sizes[] = {1, 1000, engine::kBlockSize, size_t(engine::kBlockSize) + 1};
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    // Seeding with the size gives each case its own content.
    const std::string source = RandomBytes(size, unsigned(size));
    drive.WriteFile("src.vyk", source);
    ASSERT_EQ(engine::ConvertDefaultArchiveToSFXArchive("C:\\src.vyk", "C:\\out.exe", modules, 2), 0);
    const std::string out = drive.ReadFile("out.exe");
    // The source follows the mark byte for byte, with nothing added after it.
    const std::string expected = Stub(3) + kMark + source;
    EXPECT_EQ(out.size(), expected.size());
    // Compared with == so that a mismatch of many megabytes is not printed in full.
    EXPECT_TRUE(out == expected);
  }
}

TEST_F(ConversionTest, DefaultToSFXFailures) {
  drive.WriteFile("src.vyk", "archive bytes");
  // Every failure leaves the destination path as it was: missing, or the
  // earlier file, and no temporary file beside it.
  engine::TSFXModuleCollection one(modules.begin(), modules.begin() + 1);
  // Index 1 is past the end of a one-module collection; an empty collection with index 0 gives the
  // same code 4.
  EXPECT_EQ(engine::ConvertDefaultArchiveToSFXArchive("C:\\src.vyk", "C:\\out.exe", one, 1), 4);
  EXPECT_FALSE(drive.Exists("out.exe"));
  EXPECT_EQ(engine::ConvertDefaultArchiveToSFXArchive("C:\\src.vyk", "C:\\out.exe", {}, 0), 4);

  // Code 2 for a missing destination folder, 8 for a missing source, 9 for an empty source.
  EXPECT_EQ(engine::ConvertDefaultArchiveToSFXArchive("C:\\src.vyk", "C:\\no\\such\\out.exe", modules, 0), 2);
  EXPECT_EQ(engine::ConvertDefaultArchiveToSFXArchive("C:\\missing.vyk", "C:\\out.exe", modules, 0), 8);
  EXPECT_FALSE(drive.Exists("out.exe"));  // never a stub without its archive
  drive.WriteFile("out.exe", "earlier");
  drive.WriteFile("empty.vyk", "");
  EXPECT_EQ(engine::ConvertDefaultArchiveToSFXArchive("C:\\empty.vyk", "C:\\out.exe", modules, 0), 9);
  EXPECT_EQ(drive.ReadFile("out.exe"), "earlier");
  // A folder in the way cannot be replaced.
  drive.MakeDir("dir.exe");
  EXPECT_EQ(engine::ConvertDefaultArchiveToSFXArchive("C:\\src.vyk", "C:\\dir.exe", modules, 0), 1);
  EXPECT_EQ(engine::ConvertSFXArchiveToDefaultArchive("C:\\src.vyk", "C:\\dir.exe"), 1);
  std::vector<std::string> names;
  // Listing the whole folder shows that no temporary file was left behind by any of the failures.
  for (const auto& e : std::filesystem::directory_iterator(drive.host())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"dir.exe", "empty.vyk", "out.exe", "src.vyk"}));
}

TEST_F(ConversionTest, ReadOnlyDestinationIsReplaced) {
  drive.WriteFile("src.vyk", "archive bytes");
  drive.WriteFile("out.exe", "old content");
  // Mode 0444 makes the file read-only, yet the conversion still succeeds and writes the new
  // content.
  ASSERT_EQ(chmod(drive.Host("C:\\out.exe").c_str(), 0444), 0);
  EXPECT_EQ(engine::ConvertDefaultArchiveToSFXArchive("C:\\src.vyk", "C:\\out.exe", modules, 1), 0);
  EXPECT_EQ(drive.ReadFile("out.exe"), Stub(2) + kMark + "archive bytes");

  ASSERT_EQ(chmod(drive.Host("C:\\out.exe").c_str(), 0444), 0);
  drive.WriteFile("plain.exe", Stub(1));
  // A bare stub has no mark, so it is refused with code 2 and the read-only file keeps its bytes.
  EXPECT_EQ(engine::ConvertSFXArchiveToDefaultArchive("C:\\plain.exe", "C:\\out.exe"), 2);
  // A source that is no archive leaves the earlier file.
  EXPECT_EQ(drive.ReadFile("out.exe"), Stub(2) + kMark + "archive bytes");
}

TEST_F(ConversionTest, SameFileIsRefusedBeforeAnythingIsDeleted) {
  const std::string sfx = Stub(1) + kMark + "VYK!" + std::string(500, 'q');
  drive.WriteFile("sub/src.exe", sfx);
  // The hard link gives the same file a second name that no path text comparison would catch.
  ASSERT_EQ(link(drive.Host("C:\\sub\\src.exe").c_str(), drive.Host("C:\\hard.exe").c_str()), 0);
  const std::string spellings[] = {"C:\\sub\\src.exe", "C:\\sub\\..\\sub\\src.exe", "C:\\sub\\.\\src.exe",
                                   "C:\\hard.exe"};
  for (const std::string& destination : spellings) {
    SCOPED_TRACE(destination);
    // Every spelling must be refused in both directions while the source remains intact.
    EXPECT_EQ(engine::ConvertDefaultArchiveToSFXArchive("C:\\sub\\src.exe", destination, modules, 0),
              engine::kConvertSameFile);
    EXPECT_EQ(engine::ConvertSFXArchiveToDefaultArchive("C:\\sub\\src.exe", destination), engine::kConvertSameFile);
    EXPECT_TRUE(drive.ReadFile("sub/src.exe") == sfx);
  }
}

// Needs the archive writer and reader.
TEST_F(ConversionTest, RoundTripIsByteIdentical) {
  drive.WriteFile("Data/a.txt", "some text\r\n");
  drive.WriteFile("Data/sub/b.bin", RandomBytes(70000, 7));
  drive.WriteFile("Data/sub/empty", "");
  engine::EngineReporter reporter;
  engine::TEngineState state;
  const engine::CreateResult created = engine::CreateArchive(state, "C:\\Data", "C:\\data.vyk", true, false,
                                                             engine::atDefault, false, "", 0, 0, {}, reporter);
  ASSERT_EQ(created.code, 0) << created.message;
  const std::string archive = drive.ReadFile("data.vyk");

  ASSERT_EQ(engine::ConvertDefaultArchiveToSFXArchive("C:\\data.vyk", "C:\\data.exe", modules, 3), 0);
  EXPECT_TRUE(drive.ReadFile("data.exe") == Stub(4) + kMark + archive);
  int64_t stubEnd = -1, fileSize = -1, archiveStart = -1;
  EXPECT_EQ(engine::LocateSFXArchive(true, "C:\\data.exe", stubEnd, fileSize, archiveStart), 0);
  // The archive starts right after the stub and the 12-byte mark.
  EXPECT_EQ(archiveStart, int64_t(Stub(4).size()) + 12);

  ASSERT_EQ(engine::ConvertSFXArchiveToDefaultArchive("C:\\data.exe", "C:\\back.vyk"), 0);
  EXPECT_TRUE(drive.ReadFile("back.vyk") == archive);

  // A default archive is not an SFX archive.
  EXPECT_EQ(engine::ConvertSFXArchiveToDefaultArchive("C:\\data.vyk", "C:\\again.vyk"), 3);
}

}  // namespace
