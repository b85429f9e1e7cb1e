// Loading the SFX module library and finding modules in it.
#include "engine/sfx_modules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "engine/exe_header.h"
#include "engine/format.h"
#include "tests/support/pe_builder.h"
#include "tests/support/temp_drive.h"

namespace {

using testsupport::PackSFXLibrary;
using testsupport::StubImage;

// Each descriptor takes 29 bytes, as the two-module walk in LoadsEveryField shows. The damage
// cases below write the module count at 1075. They change descriptor fields at these offsets past
// the descriptor start: 1 normal size, 5 normal checksum, 9 compressed size, 13 compressed
// checksum and 25 data start offset.
constexpr size_t kDescriptor = 1083;      // first descriptor
// With one module there is a single 29-byte descriptor, so the stored bytes start at 1083 + 29 =
// 1112, and their first byte is the stream mark.
constexpr size_t kFirstData = 1083 + 29;  // a one-module library's data

// Decodes a 32-bit field with the engine's own reader, so cases can set a field relative to its
// current value, such as normal size + 1.
uint32_t ReadU32(const std::string& bytes, size_t at) {
  return engine::GetU32(reinterpret_cast<const uint8_t*>(bytes.data()) + at);
}

// Every test gets a fresh temporary drive; kPath is the drive-side name of the file Load writes,
// and drive.Host maps it back to the host file.
class SFXModulesTest : public ::testing::Test {
 protected:
  // Writes the library bytes and returns the loader's result code; the tests expect the collection
  // to be filled only when that code is 0.
  uint8_t Load(const std::string& library, engine::TSFXModuleCollection& collection) {
    drive.WriteFile("ZRBXSFXM.DAT", library);
    return engine::LoadSFXModules(kPath, collection);
  }

  const std::string kPath = "C:\\ZRBXSFXM.DAT";
  testsupport::TempDrive drive;
};

// Walks both modules in order and checks that their stored bytes lie back to back after the
// descriptors. Each DataStartOffset points at its own bytes, and the last module ends exactly at
// the end of the file.
TEST_F(SFXModulesTest, LoadsEveryField) {
  const std::string stub1 = StubImage(1), stub4 = StubImage(4);
  const std::string library = PackSFXLibrary({{1, stub1}, {4, stub4}});
  engine::TSFXModuleCollection collection;
  ASSERT_EQ(Load(library, collection), 0);
  ASSERT_EQ(collection.size(), 2u);
  EXPECT_TRUE(engine::SFXModulesLoaded(collection));

  // Two descriptors follow the first descriptor's offset, so the first module's data starts at
  // 1083 + 58 = 1141.
  size_t dataStart = kDescriptor + 2 * 29;
  const std::string stubs[] = {stub1, stub4};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const auto& m = collection[i];
    EXPECT_EQ(m.ZorbexSFXModuleType, i == 0 ? 1 : 4);
    EXPECT_EQ(m.ZorbexSFXModuleNormalDataSize, stubs[i].size());
    EXPECT_EQ(std::string(m.ZorbexSFXModuleDataNormalState.begin(), m.ZorbexSFXModuleDataNormalState.end()), stubs[i]);
    // The compressed state kept in memory must equal the bytes sliced from the file at the running
    // offset.
    const std::string stored = library.substr(dataStart, m.ZorbexSFXModuleCommpressedDataSize);
    EXPECT_EQ(std::string(m.ZorbexSFXModuleDataCompressedState.begin(), m.ZorbexSFXModuleDataCompressedState.end()),
              stored);
    // 0x70 marks the engine's stored stream; a plain zlib 0x78 in this place is refused with code
    // 5 in DamagedLibraries.
    EXPECT_EQ(uint8_t(stored[0]), 0x70);
    EXPECT_EQ(m.ZorbexSFXModuleNormalDataChecksumCRC32,
              engine::Crc32(reinterpret_cast<const uint8_t*>(stubs[i].data()), stubs[i].size()));
    EXPECT_EQ(m.ZorbexSFXModuleDataStartOffset, dataStart);
    EXPECT_EQ(m.ZorbexSFXModuleEncryptedDataSize, 0u);
    // The next module's data begins where this one's compressed bytes end.
    dataStart += m.ZorbexSFXModuleCommpressedDataSize;
  }
  EXPECT_EQ(dataStart, library.size());
}

// Each case alters a copy of a good one-module library. Code 1 means the file is shorter than the
// header, 2 a zero count, 3 descriptors past the end and 4 data past the end. Code 5 covers a
// foreign first byte or a normal size that inflating could never reach, and 7 means inflating ran
// but the result was rejected. Changes that still give 0 show that the compressed checksum, the
// data start offset and the header text are not checked.
TEST_F(SFXModulesTest, DamagedLibraries) {
  const std::string good = PackSFXLibrary({{1, StubImage(1)}});
  using testsupport::WriteU32;
  // The deflate limit is compressed size × 1032 + 64. For 100 stored bytes that is 103264, which
  // is still inflated and fails with 7, while 103265 is refused with 5 before any room is
  // reserved.
  struct Case {
    const char* name;
    std::function<void(std::string&)> change;
    uint8_t result;
  } cases[] = {
      {"data end exactly at the end of the file", [](std::string&) {}, 0},
      {"shorter than the header", [](std::string& b) { b.resize(1082); }, 1},
      {"count 0", [](std::string& b) { WriteU32(b, 1075, 0); }, 2},
      {"descriptors past the end", [](std::string& b) { b.resize(kDescriptor + 28); }, 3},
      {"count far beyond the file", [](std::string& b) { WriteU32(b, 1075, 0xFFFFFFFFu); }, 3},
      {"data one byte short", [](std::string& b) { b.pop_back(); }, 4},
      {"compressed size past the end", [](std::string& b) { WriteU32(b, kDescriptor + 9, 0xFFFFFFFFu); }, 4},
      {"plain zlib first byte", [](std::string& b) { b[kFirstData] = 0x78; }, 5},
      {"normal size one too large",
       [](std::string& b) { WriteU32(b, kDescriptor + 1, ReadU32(b, kDescriptor + 1) + 1); }, 7},
      // The most that the stored bytes could inflate to is still tried (and
      // fails its checksum); one byte more is refused before any room is
      // reserved, as is a huge damaged size.
      {"normal size at deflate's limit",
       [](std::string& b) { WriteU32(b, kDescriptor + 1, ReadU32(b, kDescriptor + 9) * 1032 + 64); }, 7},
      {"normal size beyond deflate's limit",
       [](std::string& b) { WriteU32(b, kDescriptor + 1, ReadU32(b, kDescriptor + 9) * 1032 + 65); }, 5},
      {"normal size 0xFFFFFFF0", [](std::string& b) { WriteU32(b, kDescriptor + 1, 0xFFFFFFF0u); }, 5},
      {"normal checksum changed", [](std::string& b) { b[kDescriptor + 5] ^= 1; }, 7},
      {"compressed checksum changed", [](std::string& b) { b[kDescriptor + 13] ^= 1; }, 0},
      {"data start offset changed", [](std::string& b) { WriteU32(b, kDescriptor + 25, 7); }, 0},
      {"header text changed",
       [](std::string& b) {
         // Byte 0 and byte 1079 both lie before the first descriptor, and changing them still
         // loads.
         b[0] = '#';
         b[1079] = 9;
       },
       0},
  };
  // Each case starts from an untouched copy and an empty collection. A failed load must leave the
  // collection empty and SFXModulesLoaded false.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = good;
    c.change(bytes);
    engine::TSFXModuleCollection collection;
    EXPECT_EQ(Load(bytes, collection), c.result);
    EXPECT_EQ(engine::SFXModulesLoaded(collection), c.result == 0);
    EXPECT_EQ(collection.size(), c.result == 0 ? 1u : 0u);
  }

  // A changed byte anywhere in the stored data is caught by inflating or by
  // the checksum.
  for (size_t at = kFirstData + 1; at < good.size(); at += 7) {
    SCOPED_TRACE(at);
    std::string bytes = good;
    // Flips one bit in every seventh stored byte, starting one past the mark byte. Depending on
    // where the flip lands, inflating fails (5) or yields bytes whose checksum differs (7).
    bytes[at] ^= 0x20;
    engine::TSFXModuleCollection collection;
    const uint8_t result = Load(bytes, collection);
    EXPECT_TRUE(result == 5 || result == 7) << int(result);
    EXPECT_TRUE(collection.empty());
  }
}

// The first call finds no file and returns 1 with the collection still empty; the next call on the
// same collection then loads successfully.
TEST_F(SFXModulesTest, MissingFileThenLoadedOnce) {
  engine::TSFXModuleCollection collection;
  EXPECT_EQ(engine::LoadSFXModules(kPath, collection), 1);
  EXPECT_TRUE(collection.empty());

  // A failed load is retried; a successful one is not repeated.
  ASSERT_EQ(Load(PackSFXLibrary({{2, StubImage(2)}}), collection), 0);
  // With the host file deleted, a further load of the already filled collection still returns 0
  // and keeps its one type-2 module, so it does not read the file again.
  std::filesystem::remove(drive.Host(kPath));
  EXPECT_EQ(engine::LoadSFXModules(kPath, collection), 0);
  ASSERT_EQ(collection.size(), 1u);
  EXPECT_EQ(collection[0].ZorbexSFXModuleType, 2);
}

// FindSFXModule returns 0 and the position, 1 for an empty collection or 3 for a missing type.
// Whenever it returns nonzero it also sets the position to 255.
TEST_F(SFXModulesTest, FindSFXModule) {
  engine::TSFXModuleCollection collection;
  uint8_t index = 0;
  EXPECT_EQ(engine::FindSFXModule(1, collection, index), 1);
  EXPECT_EQ(index, 255);

  // The third module repeats type 1, so the result shows which of two matches is chosen.
  ASSERT_EQ(Load(PackSFXLibrary({{1, StubImage(1)}, {3, StubImage(3)}, {1, StubImage(2)}}), collection), 0);
  EXPECT_EQ(engine::FindSFXModule(1, collection, index), 0);
  EXPECT_EQ(index, 2);  // the later of the two type-1 modules
  EXPECT_EQ(engine::FindSFXModule(3, collection, index), 0);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(engine::FindSFXModule(4, collection, index), 3);
  EXPECT_EQ(index, 255);

  // Only the first 255 elements can be found: position 255 would read as
  // "not found".
  engine::TSFXModuleCollection many(300);
  many[10].ZorbexSFXModuleType = 2;
  many[255].ZorbexSFXModuleType = 2;
  many[299].ZorbexSFXModuleType = 4;
  // Type 2 sits at 10 and at 255; only 10 is within reach, so it is returned even though a later
  // match exists.
  EXPECT_EQ(engine::FindSFXModule(2, many, index), 0);
  EXPECT_EQ(index, 10);
  // Type 4 appears only at 299, beyond the searchable range, so the result is "not found".
  EXPECT_EQ(engine::FindSFXModule(4, many, index), 3);
  EXPECT_EQ(index, 255);
}

// Loads the library from the build's output folder and expects four modules of types 1 to 4 in
// that order.
TEST_F(SFXModulesTest, BuiltLibraryHoldsTheFourStubs) {
  const std::filesystem::path built = std::filesystem::path(ZORBEX_BIN_DIR) / "ZRBXSFXM.DAT";
  ASSERT_TRUE(std::filesystem::exists(built)) << built << " is missing: build the target zorbex_sfx_library";
  std::ifstream in(built, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();

  engine::TSFXModuleCollection collection;
  ASSERT_EQ(Load(content.str(), collection), 0);
  ASSERT_EQ(collection.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const auto& m = collection[i];
    EXPECT_EQ(m.ZorbexSFXModuleType, i + 1);
    const std::string stub(m.ZorbexSFXModuleDataNormalState.begin(), m.ZorbexSFXModuleDataNormalState.end());
#ifdef ZORBEX_REAL_SFX_STUBS
    // The cross-compiled stubs (their headers are checked by the stubs' own tests).
    EXPECT_EQ(stub.substr(0, 2), "MZ");
#else
    EXPECT_EQ(stub, StubImage(int(i + 1)));
#endif
    drive.WriteFile("stub.exe", stub);
    // Presetting -1 makes any output that LocateSFXArchive leaves unset fail the comparison.
    int64_t stubEnd = -1, fileSize = -1, archiveStart = -1;
    EXPECT_EQ(engine::LocateSFXArchive(false, "C:\\stub.exe", stubEnd, fileSize, archiveStart), 0);
    // For a bare stub, the reported end of the stub equals the whole file's size.
    EXPECT_EQ(stubEnd, int64_t(stub.size()));
  }
}

}  // namespace
