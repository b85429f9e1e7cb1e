// Archive creation: archives are checked byte by byte with the independent
// test parser; failures by their exact codes, messages and what they leave
// on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/cipher.h"
#include "engine/creation.h"
#include "engine/workers.h"
#include "engine/format.h"
#include "engine/sfx_modules.h"
#include "engine/state.h"
#include "platform/platform.h"
#include "tests/support/archive_parser.h"
#include "tests/support/temp_drive.h"

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::ParsedArchive;
using testsupport::U16;

namespace {

constexpr uint64_t kBlock = 33554432;

struct Recorder : engine::EngineReporter {
  std::vector<std::string> events;
  std::function<bool(size_t)> abortAt = [](size_t) { return false; };
  std::function<void(const std::string&)> onBeginFile = [](const std::string&) {};
  size_t asked = 0;
  bool IsAbortRequested() override { return abortAt(asked++); }
  void BeginFile(const std::string& path, uint64_t index, uint64_t count) override {
    events.push_back("file " + path + " " + std::to_string(index) + "/" + std::to_string(count));
    onBeginFile(path);
  }
  void BeginSegment(uint32_t index, uint32_t count) override {
    events.push_back("segment " + std::to_string(index) + "/" + std::to_string(count));
  }
  void EndFile(uint64_t before, uint64_t after) override {
    events.push_back("end " + std::to_string(before) + " " + std::to_string(after));
  }
  void ReportDebugLine(const std::string& text) override { events.push_back("debug " + text); }
};

struct Options {
  std::string source = "C:\\Data";
  std::string destination = "C:\\out\\a.vyk";
  bool overwrite = false;
  bool absolute = false;
  uint8_t type = 0;
  bool usePassword = false;
  std::string password;
  uint8_t cipher = 1;
  int level = 0;
  std::vector<std::string> runList;
};

class WriterCreation : public ::testing::Test {
 protected:
  testsupport::TempDrive drive;
  Recorder reporter;
  engine::TEngineState state;

  void SetUp() override {
    drive.MakeDir("out");
    drive.WriteFile("Data/b.txt", std::string(5000, 'b') + "tail");
    drive.WriteFile("Data/empty.txt", "");
    drive.WriteFile("Data/sub/a.txt", "alpha alpha alpha");
    drive.MakeDir("Data/sub/nothing");
  }
  void TearDown() override {
    state.Reset();
    engine::SetWorkerCount(0);
  }

  engine::CreateResult Create(const Options& o) {
    return engine::CreateArchive(state, o.source, o.destination, o.overwrite, o.absolute, o.type, o.usePassword,
                                 o.password, o.cipher, o.level, o.runList, reporter);
  }
  std::string Host(const std::string& drivePath) const { return drive.Host(drivePath); }
  ParsedArchive Parse(const Options& o, uint64_t start = 0) {
    return testsupport::ParseArchiveFile(Host(o.destination), start, o.password);
  }
  std::vector<std::string> OutFolder() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(drive.host() + "/out")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // A fake extractor stub of the given type in the module collection.
  Bytes AddModule(uint8_t type, size_t size) {
    engine::TZorbexSFXModuleDataBlockDescriptorMemory m;
    m.ZorbexSFXModuleType = type;
    m.ZorbexSFXModuleNormalDataSize = uint32_t(size);
    for (size_t i = 0; i < size; ++i) m.ZorbexSFXModuleDataNormalState.push_back(uint8_t(i * 7 + type));
    state.sfxModules.push_back(m);
    return m.ZorbexSFXModuleDataNormalState;
  }
};

TEST_F(WriterCreation, DefaultArchiveIsValidAndComplete) {
  for (bool absolute : {false, true}) {
    reporter.events.clear();
    Options o;
    o.absolute = absolute;
    o.overwrite = true;
    engine::CreateResult r = Create(o);
    ASSERT_EQ(r.code, 0) << r.message;
    EXPECT_EQ(r.message, "INFORMATION: Archive file created.");

    ParsedArchive a = Parse(o);
    ASSERT_TRUE(a.ok()) << a.Report();
    EXPECT_EQ(a.header.archiveType, 0);
    EXPECT_EQ(a.header.pathsFormat, absolute ? 1 : 0);
    EXPECT_EQ(a.header.cipherType, 0);
    EXPECT_NE(a.header.creationTime, 0.0);
    EXPECT_EQ(Bytes(a.header.raw.begin(), a.header.raw.end()), Bytes(state.loaded.header, state.loaded.header + 201));

    std::vector<std::u16string> paths;
    for (const auto& d : a.directories) paths.push_back(d.path);
    if (absolute)
      EXPECT_EQ(paths, (std::vector<std::u16string>{u"C:\\Data\\", u"C:\\Data\\sub\\", u"C:\\Data\\sub\\nothing\\"}));
    else
      EXPECT_EQ(paths, (std::vector<std::u16string>{u"\\Data\\", u"\\Data\\sub\\", u"\\Data\\sub\\nothing\\"}));
    ASSERT_EQ(a.files.size(), 3u);
    EXPECT_EQ(a.files[0].name, u"b.txt");
    EXPECT_EQ(a.files[1].name, u"empty.txt");
    EXPECT_EQ(a.files[2].name, u"a.txt");
    EXPECT_EQ(a.files[2].directoryIndex, 1u);
    EXPECT_EQ(a.files[1].segmentCount, 0u);
    const std::string contents[] = {std::string(5000, 'b') + "tail", "", "alpha alpha alpha"};
    for (size_t i = 0; i < 3; ++i) {
      Bytes content = a.FileContent(i);
      EXPECT_EQ(std::string(content.begin(), content.end()), contents[i]);
    }

    EXPECT_EQ(reporter.events, (std::vector<std::string>{"file " + drive.host() + "/Data/b.txt 0/3", "segment 0/1",
                                                         "end 5004 " + std::to_string(a.files[0].sizeAfter),
                                                         "file " + drive.host() + "/Data/empty.txt 1/3", "end 0 0",
                                                         "file " + drive.host() + "/Data/sub/a.txt 2/3", "segment 0/1",
                                                         "end 17 " + std::to_string(a.files[2].sizeAfter)}));
    // The engine's lists stay with the new archive's content.
    EXPECT_EQ(state.loaded.files.size(), 3u);
    EXPECT_EQ(state.loaded.files[0].SizeOfFileAfterCompression, a.files[0].sizeAfter);
  }
  EXPECT_EQ(OutFolder(),
            (std::vector<std::string>{"a.vyk", "a.vyk_directory_structure_(not_compressed).dbg",
                                      "a.vyk_directory_structure_mod_part_(compressed).dbg",
                                      "a.vyk_files_structure_(not_compressed).dbg",
                                      "a.vyk_files_structure_mod_part_(compressed).dbg",
                                      "a.vyk_primary_backup_files_structure_(not_compressed).dbg",
                                      "a.vyk_primary_backup_files_structure_mod_part_(compressed).dbg",
                                      "a.vykprimary_backup_directory_structure_(not_compressed).dbg",
                                      "a.vykprimary_backup_directory_structure_mod_part_(compressed).dbg"}));
}

TEST_F(WriterCreation, EmptyFoldersOnly) {
  drive.MakeDir("Only/inner");
  Options o;
  o.source = "C:\\Only";
  ASSERT_EQ(Create(o).code, 0);
  ParsedArchive a = Parse(o);
  ASSERT_TRUE(a.ok()) << a.Report();
  EXPECT_EQ(a.header.fileDataSize, 0u);
  EXPECT_EQ(a.directories.size(), 2u);
  EXPECT_TRUE(a.files.empty());
  ASSERT_EQ(a.regions[3].blocks.size(), 1u);
  EXPECT_EQ(a.regions[3].blocks[0].sizeNotCompressed, 0u);
  EXPECT_EQ(a.header.locators[2].offset, a.header.locators[1].offset + a.header.locators[1].sizeCompressed + 20);
}

TEST_F(WriterCreation, SegmentsAtTheBlockSize) {
  // Exactly one block and one byte more; a pattern that compresses quickly.
  for (uint64_t size : {kBlock, kBlock + 1}) {
    std::string data(size, '\0');
    for (uint64_t i = 0; i < size; ++i) data[i] = char((i * 2654435761u) >> 24 & 0x0F);
    drive.WriteFile("Big/f" + std::to_string(size) + ".bin", data);
  }
  Options o;
  o.source = "C:\\Big";
  o.level = 1;
  ASSERT_EQ(Create(o).code, 0);
  ParsedArchive a = Parse(o);
  ASSERT_TRUE(a.ok()) << a.Report();
  ASSERT_EQ(a.files.size(), 2u);
  EXPECT_EQ(a.files[0].segmentCount, 1u);
  ASSERT_EQ(a.files[1].segmentCount, 2u);
  EXPECT_EQ(a.files[1].segments[0].sizeNotCompressed, kBlock);
  EXPECT_EQ(a.files[1].segments[1].sizeNotCompressed, 1u);
  const std::string expected = drive.ReadFile("Big/f" + std::to_string(kBlock + 1) + ".bin");
  Bytes content = a.FileContent(1);
  EXPECT_TRUE(content == Bytes(expected.begin(), expected.end()));
}

TEST_F(WriterCreation, ProtectedArchiveAndRepeatability) {
  drive.WriteFile("Data/sub/same1.txt", std::string(3000, 'q'));
  drive.WriteFile("Data/sub/same2.txt", std::string(3000, 'q'));
  Options o;
  o.usePassword = true;
  o.password = "password-1234";
  o.level = 2;
  ASSERT_EQ(Create(o).code, 0);
  ParsedArchive a = Parse(o);  // decrypts and checks every segment
  ASSERT_TRUE(a.ok()) << a.Report();
  EXPECT_EQ(a.header.cipherType, 1);
  ASSERT_EQ(a.files.size(), 5u);
  ASSERT_EQ(a.files[3].name, u"same1.txt");
  // Every segment is encrypted from the keystream's start.
  EXPECT_EQ(a.StoredSegment(3, 0), a.StoredSegment(4, 0));
  EXPECT_NE(a.files[3].segments[0].crcProtected, a.files[3].segments[0].crcCompressed);
  Bytes content = a.FileContent(3, o.password);
  EXPECT_EQ(std::string(content.begin(), content.end()), std::string(3000, 'q'));

  // The same sources again: only CreationTime and HeaderCRC32 may differ.
  Options again = o;
  again.destination = "C:\\out\\b.vyk";
  ASSERT_EQ(Create(again).code, 0);
  Bytes first = testsupport::ReadHostFile(Host(o.destination));
  Bytes second = testsupport::ReadHostFile(Host(again.destination));
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) {
    if ((i >= 6 && i < 14) || (i >= 197 && i < 201)) continue;
    ASSERT_EQ(first[i], second[i]) << "byte " << i;
  }
}

TEST_F(WriterCreation, SfxArchiveWithExecutableMarks) {
  const Bytes stub = AddModule(3, 777);
  AddModule(1, 100);
  Options o;
  o.type = 3;
  o.runList = {"c:\\DATA\\SUB\\A.TXT", "C:\\Data\\b.txt", "C:\\Data\\b.txt"};
  engine::CreateResult r = Create(o);
  ASSERT_EQ(r.code, 0) << r.message;
  ParsedArchive a = Parse(o, stub.size() + 12);
  ASSERT_TRUE(a.ok()) << a.Report();
  EXPECT_TRUE(std::equal(stub.begin(), stub.end(), a.file.begin()));
  EXPECT_EQ(a.header.archiveType, 3);
  EXPECT_EQ(a.header.archiveSize, a.file.size() - stub.size() - 12);
  EXPECT_EQ(a.files[0].extended, 1);  // b.txt
  EXPECT_EQ(a.files[1].extended, 0);
  EXPECT_EQ(a.files[2].extended, 1);  // sub\a.txt
  EXPECT_EQ(a.primaryBackupFiles[2].extended, 1);
  std::vector<std::string> debug;
  for (const auto& e : reporter.events)
    if (e.rfind("debug ", 0) == 0) debug.push_back(e.substr(6));
  const std::string tail = "\" was found within files that will be stored in archive. SFX attribute will be set.";
  EXPECT_EQ(debug, (std::vector<std::string>{"\r\nDEBUG >>> INFORMATION: File \"A.TXT" + tail,
                                             "\r\nDEBUG >>> INFORMATION: File \"b.txt" + tail,
                                             "\r\nDEBUG >>> INFORMATION: File \"b.txt" + tail}));

  // Without marks, the SFX form differs from the default form only in front
  // of the header (and in the header's type code, time and checksum).
  Options sfx;
  sfx.type = 3;
  sfx.destination = "C:\\out\\s.exe";
  ASSERT_EQ(Create(sfx).code, 0);
  Options plain;
  plain.destination = "C:\\out\\plain.vyk";
  ASSERT_EQ(Create(plain).code, 0);
  Bytes s = testsupport::ReadHostFile(Host(sfx.destination));
  Bytes d = testsupport::ReadHostFile(Host(plain.destination));
  ASSERT_EQ(d.size() + stub.size() + 12, s.size());
  EXPECT_TRUE(std::equal(stub.begin(), stub.end(), s.begin()));
  EXPECT_EQ(std::string(s.begin() + stub.size(), s.begin() + stub.size() + 12), "<SFXSTUBEND>");
  for (size_t i = 0; i < d.size(); ++i) {
    if ((i >= 6 && i < 14) || i == 25 || (i >= 197 && i < 201)) continue;
    ASSERT_EQ(d[i], s[i + stub.size() + 12]) << i;
  }
}

// Failures before the archive file exists.
TEST_F(WriterCreation, EarlyFailuresLeaveNoArchive) {
  drive.WriteFile("out/old.vyk", "previous");
  const struct {
    std::function<void(Options&)> setup;
    uint8_t code;
    std::string message;
  } cases[] = {
      {[](Options& o) { o.destination = "c:\\data"; }, 1,
       "ERROR(1): Name collision error (destination and the source are the same)."},
      {[](Options& o) { o.destination = "C:\\out\\old.vyk"; }, 3,
       "ERROR(3): Destination file already exists, not allowed to delete it."},
      {[](Options& o) { o.source = "C:\\Missing"; }, 4,
       "ERROR(4): Error while creating folders/files list for compression."},
      {[](Options& o) { o.source = "\"\""; }, 4, "ERROR(4): Error while creating folders/files list for compression."},
      {[](Options& o) {
         o.type = 1;
         o.runList = {"C:\\Data\\nope.exe"};
       },
       5, "ERROR(5): Unable to set \"EXECUTABLE\" flag for one or more file(s)."},
      {[](Options& o) {
         o.type = 1;
         o.runList = {"b.txt"};
       },
       5, "ERROR(5): Unable to set \"EXECUTABLE\" flag for one or more file(s)."},
      // The same folder twice: one entry matches twice.
      {[](Options& o) {
         o.type = 1;
         o.source = "C:\\Data;C:\\Data";
         o.runList = {"C:\\Data\\b.txt"};
       },
       5, "ERROR(5): Unable to set \"EXECUTABLE\" flag for one or more file(s)."},
      // No module serves a type above 4; an existing file is not even deleted.
      {[](Options& o) {
         o.type = 5;
         o.destination = "C:\\out\\old.vyk";
         o.overwrite = true;
       },
       8, "ERROR(8): Requested SFX module not found within SFX modules collection."},
  };
  for (const auto& c : cases) {
    Options o;
    c.setup(o);
    engine::CreateResult r = Create(o);
    EXPECT_EQ(r.code, c.code) << c.message;
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(OutFolder(), std::vector<std::string>{"old.vyk"}) << c.message;
    EXPECT_EQ(drive.ReadFile("out/old.vyk"), "previous");
  }
  // A run list is ignored for a default archive.
  Options o;
  o.runList = {"C:\\Data\\nope.exe"};
  EXPECT_EQ(Create(o).code, 0);
  // A read-only destination cannot be deleted.
  fs::permissions(drive.host() + "/out/old.vyk", fs::perms::owner_write, fs::perm_options::remove);
  o.destination = "C:\\out\\old.vyk";
  o.overwrite = true;
  EXPECT_EQ(Create(o).message, "ERROR(2): Destination file already exists, unable to delete it.");
  EXPECT_EQ(drive.ReadFile("out/old.vyk"), "previous");
}

TEST_F(WriterCreation, AnEarlierArchiveIsKeptUntilReplacedButNeverPackedOrOverrun) {
  // An archive made inside its own source: made again, the earlier one is
  // not packed into its successor.
  Options o;
  o.destination = "C:\\Data\\self.vyk";
  o.overwrite = true;
  ASSERT_EQ(Create(o).code, 0);
  ASSERT_EQ(Create(o).code, 0);
  for (const auto& file : Parse(o).files) EXPECT_NE(testsupport::Narrow(file.name), "self.vyk");

  // A path that names a folder (a trailing separator) is no archive's name,
  // whatever file has that name without it.
  drive.WriteFile("keep.vyk", "protected");
  fs::permissions(Host("C:\\keep.vyk"), fs::perms::owner_write, fs::perm_options::remove);
  o = Options();
  o.destination = "C:\\keep.vyk\\";
  o.overwrite = true;
  EXPECT_EQ(Create(o).message, "ERROR(5): Unable to create file. (\"" + drive.host() + "/keep.vyk/\")");
  EXPECT_EQ(drive.ReadFile("keep.vyk"), "protected");

  // Without overwrite, a file that appears at the path while the archive is
  // made is not replaced.
  o = Options();
  reporter.onBeginFile = [&](const std::string&) {
    if (!drive.Exists("out/a.vyk")) drive.WriteFile("out/a.vyk", "appeared meanwhile");
  };
  EXPECT_EQ(Create(o).message, "ERROR(3): Destination file already exists, not allowed to delete it.");
  EXPECT_EQ(drive.ReadFile("out/a.vyk"), "appeared meanwhile");
  EXPECT_FALSE(testsupport::HasTemporaryFile(drive.host()));
}

TEST_F(WriterCreation, FailuresAfterTheArchiveIsCreated) {
  AddModule(1, 64);
  Options o;
  o.destination = "C:\\missing\\a.vyk";
  EXPECT_EQ(Create(o).message, "ERROR(5): Unable to create file. (\"" + drive.host() + "/missing/a.vyk\")");

  o = Options();
  o.type = 2;  // only a type-1 module is loaded
  EXPECT_EQ(Create(o).message, "ERROR(8): Requested SFX module not found within SFX modules collection.");
  EXPECT_FALSE(fs::exists(Host(o.destination)));  // a failed creation leaves no unfinished archive

  state.sfxModules.clear();
  o.type = 1;
  o.overwrite = true;
  drive.WriteFile("out/a.vyk", "earlier archive");
  EXPECT_EQ(Create(o).message, "ERROR(7): SFX modules are not initialized.");
  EXPECT_EQ(drive.ReadFile("out/a.vyk"), "earlier archive");  // nor costs the earlier one

  o = Options();
  o.overwrite = true;
  o.usePassword = true;
  o.password = "long enough";
  o.cipher = 2;
  engine::CreateResult r = Create(o);
  EXPECT_EQ(r.code, 17);
  EXPECT_EQ(r.message, "ERROR(17): Cipher type unknown/not supported (2).");
  // Without any segment the cipher is never asked for: an unprotected archive.
  drive.MakeDir("Hollow");
  drive.WriteFile("Hollow/zero", "");
  o.source = "C:\\Hollow";
  ASSERT_EQ(Create(o).code, 0);
  EXPECT_EQ(Parse(o).header.cipherType, 0);

  // A file that vanishes before it is read.  With one worker nothing is
  // read ahead of the file the reporter has just announced.
  engine::SetWorkerCount(1);
  o = Options();
  o.overwrite = true;
  reporter.onBeginFile = [&](const std::string& path) {
    if (path == drive.host() + "/Data/empty.txt") fs::remove(path);
  };
  EXPECT_EQ(Create(o).message, "ERROR(12): Unable to open file. (\"" + drive.host() + "/Data/empty.txt\")");

  // A file that changes its length between enumeration and compression.
  reporter.onBeginFile = [&](const std::string& path) { std::ofstream(path, std::ios::app) << "more"; };
  r = Create(o);
  EXPECT_EQ(r.code, 13);
  EXPECT_EQ(r.message, "ERROR(13): File seems to be in use by other program.");
  // The partial archive stays: placeholder header and primary backups.
  EXPECT_GT(fs::file_size(Host(o.destination)), 201u);
}

// The verification dumps beside an archive belong to it: written as pending
// files and named only when the archive is put in place, so a creation that
// fails or is aborted leaves the earlier archive's dumps (or none) as they
// were.
TEST_F(WriterCreation, DumpsTakeTheirNamesOnlyWithTheArchive) {
  auto contents = [this] {
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& name : OutFolder()) files.emplace_back(name, drive.ReadFile("out/" + name));
    return files;
  };
  Options o;
  o.overwrite = true;
  ASSERT_EQ(Create(o).code, 0);
  const auto before = contents();
  ASSERT_EQ(before.size(), 9u);

  // More to pack, then failures part way: after the primary backups (a
  // file that grows while it is read), and an abort before the last file.
  drive.WriteFile("Data/sub/more.txt", "more");
  engine::SetWorkerCount(1);
  reporter.onBeginFile = [&](const std::string& path) {
    if (path == drive.host() + "/Data/sub/a.txt") std::ofstream(path, std::ios::app) << "grown";
  };
  EXPECT_EQ(Create(o).code, 13);
  EXPECT_EQ(contents(), before);
  reporter.onBeginFile = [](const std::string&) {};
  reporter.asked = 0;
  reporter.abortAt = [](size_t asked) { return asked == 2; };
  EXPECT_EQ(Create(o).code, 11);
  EXPECT_EQ(contents(), before);
  reporter.abortAt = [](size_t) { return false; };
  // Without an earlier archive, a failed creation leaves no dump at all.
  Options other = o;
  other.destination = "C:\\out\\b.vyk";
  reporter.onBeginFile = [&](const std::string& path) {
    if (path == drive.host() + "/Data/sub/a.txt") std::ofstream(path, std::ios::app) << "grown";
  };
  EXPECT_EQ(Create(other).code, 13);
  reporter.onBeginFile = [](const std::string&) {};
  for (const std::string& name : OutFolder()) EXPECT_FALSE(name.starts_with("b.vyk")) << name;
  EXPECT_FALSE(testsupport::HasTemporaryFile(drive.host()));

  // A creation that succeeds replaces every dump with its own.
  ASSERT_EQ(Create(o).code, 0);
  const auto after = contents();
  ASSERT_EQ(after.size(), 9u);
  for (size_t i = 1; i < after.size(); ++i) {
    SCOPED_TRACE(after[i].first);
    EXPECT_EQ(after[i].first, before[i].first);
    if (after[i].first.find("(not_compressed)") != std::string::npos &&
        after[i].first.find("files") != std::string::npos) {
      EXPECT_NE(after[i].second, before[i].second);
    }
  }
  const ParsedArchive a = Parse(o);
  ASSERT_TRUE(a.ok()) << a.Report();
  EXPECT_EQ(a.files.size(), 4u);
  EXPECT_FALSE(testsupport::HasTemporaryFile(drive.host()));
}

// A password longer than the cipher's key raises the cipher's error before
// anything is written; the longest it takes makes an archive.
TEST_F(WriterCreation, APasswordLongerThanTheKeyIsRefusedBeforeAnythingIsWritten) {
  Options o;
  o.usePassword = true;
  o.password = std::string(257, 'k');
  try {
    Create(o);
    ADD_FAILURE() << "no ECipher";
  } catch (const engine::ECipher& e) {
    EXPECT_EQ(e.ErrorCode(), 99);
  }
  EXPECT_TRUE(OutFolder().empty());
  EXPECT_TRUE(reporter.events.empty());
  EXPECT_FALSE(testsupport::HasTemporaryFile(drive.host()));
  o.password = std::string(256, 'k');
  ASSERT_EQ(Create(o).code, 0);
  EXPECT_TRUE(Parse(o).ok());
}

TEST_F(WriterCreation, FilesOfTwoGibibytesAreRefused) {
  drive.MakeDir("Huge/sub");
  { std::ofstream(drive.host() + "/Huge/sub/big.bin"); }
  fs::resize_file(drive.host() + "/Huge/sub/big.bin", 2147483648ull);  // sparse
  Options o;
  o.source = "C:\\Huge\\sub\\big.bin";
  EXPECT_EQ(Create(o).code, 4);
  EXPECT_FALSE(fs::exists(Host(o.destination)));
  // Inside an archived folder the length check before reading refuses it.
  o.source = "C:\\Huge";
  engine::CreateResult r = Create(o);
  EXPECT_EQ(r.code, 13) << r.message;
  EXPECT_EQ(reporter.events.back(), "file " + drive.host() + "/Huge/sub/big.bin 0/1");
}

TEST_F(WriterCreation, AbortDeletesThePartialArchive) {
  reporter.abortAt = [](size_t asked) { return asked == 1; };  // before the second file
  Options o;
  engine::CreateResult r = Create(o);
  EXPECT_EQ(r.code, 11);
  EXPECT_EQ(r.message, "INFORMATION: Operation was aborted by user.");
  EXPECT_FALSE(fs::exists(Host(o.destination)));
  EXPECT_EQ(reporter.events.size(), 3u);  // the first file only
}

// The parser the other tests rely on must see damage where the format says
// a reader can: the header checksum, a descriptor digest, a segment's bytes.
TEST_F(WriterCreation, ParserFindsDamage) {
  Options o;
  ASSERT_EQ(Create(o).code, 0);
  Bytes good = testsupport::ReadHostFile(Host(o.destination));
  ASSERT_TRUE(testsupport::ParseArchiveBytes(good).ok());
  ParsedArchive a = testsupport::ParseArchiveBytes(good);
  const struct {
    size_t offset;
    std::string violation;
  } cases[] = {
      {30, "header: HeaderCRC32 does not match bytes 0-196"},
      {201 + 16, "primary backup directory structure block 0: descriptor digest does not match"},
      {size_t(a.files[0].dataOffset + 5), "file record 0 segment 0: stored bytes fail their checksum"},
  };
  for (const auto& c : cases) {
    Bytes bad = good;
    bad[c.offset] ^= 0x01;
    ParsedArchive damaged = testsupport::ParseArchiveBytes(bad);
    const auto& v = damaged.violations;
    EXPECT_NE(std::find(v.begin(), v.end(), c.violation), v.end()) << damaged.Report();
  }
  // A default archive read as if a stub stood in front of it.
  EXPECT_FALSE(testsupport::ParseArchiveBytes(good, 12).ok());
}

}  // namespace
