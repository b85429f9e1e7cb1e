// Opening, validation, loading and extraction of archives.  Every archive
// here is made by CreateArchive from a small generated tree; the damaged ones
// are copies of such archives with bytes changed, cut or appended.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/cipher.h"
#include "engine/creation.h"
#include "engine/reader.h"
#include "engine/sfx_modules.h"
#include "engine/state.h"
#include "platform/platform.h"
#include "tests/support/pe_builder.h"
#include "tests/support/reader_archive_edit.h"
#include "tests/support/temp_drive.h"

namespace fs = std::filesystem;
using namespace readertest;

namespace {

// The password for every encrypted archive here. The random-damage test treats a cipher exception
// as a failure because this password has an accepted length.
constexpr char kPassword[] = "correct horse";
// Success message of an extraction. Structures-only requests give kStructuresOnly instead, even
// for the same archive.
constexpr char kExtracted[] = "INFORMATION: Archive file extracted.";
constexpr char kStructuresOnly[] = "INFORMATION(0): Success. (Test structures request only).";
// The message ExtractArchive has set when it raises an exception, as the password tests show.
constexpr char kUnhandled[] = "ERROR(99): Unhandled error occured. Please contact the author of the program.";
// 33554432 bytes is 32 MiB, the largest segment or block. A file of exactly this size takes one
// segment, and one byte more takes two.
constexpr uint32_t kBlock = 33554432;

// Reporter that records the callbacks of an extraction and can answer one chosen abort query with
// true.
struct RecordingReporter : engine::EngineReporter {
  int abortOnCall = 0;  // the IsAbortRequested call (from 1) that answers true
  // Counts every abort query, so a test can see that the engine never asked, as with an archive of
  // folders only.
  int abortCalls = 0;
  std::vector<std::string> paths;
  std::vector<uint64_t> indexes;
  uint64_t count = 0;
  int segments = 0, endFiles = 0;
  // The count is raised before the comparison, so call number abortOnCall answers true and every
  // other call answers false. The default 0 never matches.
  bool IsAbortRequested() override { return ++abortCalls == abortOnCall; }
  // Paths arrive in host form with forward slashes. The count keeps only the last total reported.
  void BeginFile(const std::string& p, uint64_t i, uint64_t c) override {
    paths.push_back(p);
    indexes.push_back(i);
    count = c;
  }
  // Counts segments across all files; a zero-length file adds none.
  void BeginSegment(uint32_t, uint32_t) override { ++segments; }
  void EndFile(uint64_t, uint64_t) override { ++endFiles; }
};

// Result of one ExtractArchive call. The default code 255 lies outside the numbered results 0 to
// 56, so an unset code cannot pass as one of them.
struct Outcome {
  uint8_t code = 255;
  std::string message;
  engine::ArchiveLocation location;
};

using testsupport::PseudoRandom;

// Relative path -> content ("/" for folders) of everything below a host folder.
std::map<std::string, std::string> Snapshot(const std::string& hostFolder) {
  // Keys are paths relative to the given folder, so two trees with different roots compare equal
  // when their contents match.
  std::map<std::string, std::string> items;
  for (const auto& e : fs::recursive_directory_iterator(hostFolder)) {
    const std::string rel = fs::relative(e.path(), hostFolder).string();
    // Folders map to "/", so empty folders are part of the comparison too.
    if (e.is_directory()) {
      items[rel] = "/";
    } else {
      // Files are read whole in binary, so line ends and zero bytes compare exactly.
      std::ifstream in(e.path(), std::ios::binary);
      items[rel] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  return items;
}

// State is reset before and after each test, so loaded structures and SFX modules never carry over
// from one test to the next.
class ReaderTest : public ::testing::Test {
 protected:
  engine::TEngineState state;
  void SetUp() override { state.Reset(); }
  void TearDown() override { state.Reset(); }

  // src: a.txt, b.bin, emptydir\, sub\c.txt, sub\empty.txt (files in that order).
  void MakeTree() {
    std::string text;
    // Two hundred numbered CRLF lines give a.txt a few kilobytes of text.
    for (int i = 0; i < 200; ++i) text += "alpha line " + std::to_string(i) + "\r\n";
    drive.WriteFile("src/a.txt", text);
    // b.bin is 100000 bytes, the length later read back from the loaded file records.
    drive.WriteFile("src/b.bin", PseudoRandom(100000, 7));
    drive.WriteFile("src/sub/c.txt", "charlie");
    // The zero-length file has no segment, which is why four files give three segments.
    drive.WriteFile("src/sub/empty.txt", "");
    // A folder without files, stored only as a folder record.
    drive.MakeDir("src/emptydir");
  }

  // Loads the module library: the one the build packed, else one packed here
  // from the same stub images.
  void LoadModules() {
    // Set before loading, so Create tries at most one load per fixture, even when the load
    // assertion fails.
    modulesLoaded_ = true;
    const std::string built = std::string(ZORBEX_BIN_DIR) + "/ZRBXSFXM.DAT";
    const std::string local = drive.host() + "/ZRBXSFXM.DAT";
    // The packed library from the build is preferred. Otherwise stub images of types 1 to 4 are
    // packed into one here.
    if (fs::exists(built)) {
      fs::copy_file(built, local, fs::copy_options::overwrite_existing);
    } else {
      std::vector<std::pair<uint8_t, std::string>> modules;
      for (int t = 1; t <= 4; ++t) modules.emplace_back(uint8_t(t), testsupport::StubImage(t));
      const std::string library = testsupport::PackSFXLibrary(modules);
      WriteHostFile(local, Bytes(library.begin(), library.end()));
    }
    // The copy lies in the drive's host folder, so it is loaded through its "C:\\" name.
    ASSERT_EQ(engine::LoadSFXModules("C:\\ZRBXSFXM.DAT", state.sfxModules), 0);
  }

  std::string Create(const std::string& name, bool absolute = false, uint8_t type = 0, const std::string& password = "",
                     const std::string& source = "C:\\src") {
    if (type != 0 && !modulesLoaded_) LoadModules();
    // Creation reports to its own reporter, so the fixture's recorder sees only extraction.
    engine::EngineReporter quiet;
    const engine::CreateResult r = engine::CreateArchive(state, source, "C:\\" + name, true, absolute, type,
                                                         !password.empty(), password, 1, 0, {}, quiet);
    EXPECT_EQ(r.code, 0) << r.message;
    return "C:\\" + name;
  }

  // Calls ExtractArchive with the fixture's reporter and returns the code, message and archive
  // location. By default it extracts into C:\out with overwriting and folder creation allowed.
  Outcome Run(engine::TExtractRequest request, const std::string& archive, const std::string& destination = "C:\\out",
              bool overwrite = true, bool createFolders = true, const std::string& password = "") {
    Outcome o;
    o.code = engine::ExtractArchive(state, request, archive, destination, overwrite, createFolders, password,
                                    o.location, o.message, reporter);
    return o;
  }

  // Read and Write work on raw bytes through the host path that the drive path maps to.
  Bytes Read(const std::string& drivePath) { return ReadHostFile(drive.Host(drivePath)); }
  void Write(const std::string& drivePath, const Bytes& b) { WriteHostFile(drive.Host(drivePath), b); }

  testsupport::TempDrive drive;
  RecordingReporter reporter;

 private:
  bool modulesLoaded_ = false;
};

// ------------------------------------------------------------ round trips

TEST_F(ReaderTest, RoundTripsRestoreTheTreeAndReportEveryFile) {
  MakeTree();
  struct Case {
    const char* name;
    uint8_t type;
    bool absolute;
    std::string password;
    const char* destination;
    const char* filePrefix;  // expected destination of the files of src
  };
  // Absolute archives store the drive letter as a folder "C" below the destination. A trailing
  // backslash on the destination changes nothing.
  const Case cases[] = {
      {"relative", 0, false, "", "C:\\out", "C:\\out\\src\\"},
      {"trailing backslash", 0, false, "", "C:\\out\\", "C:\\out\\src\\"},
      {"absolute", 0, true, "", "C:\\out", "C:\\out\\C\\src\\"},
      {"absolute trailing backslash", 0, true, "", "C:\\out\\", "C:\\out\\C\\src\\"},
      {"encrypted", 0, false, kPassword, "C:\\out", "C:\\out\\src\\"},
      {"SFX 64-bit text, encrypted", 3, false, kPassword, "C:\\out\\", "C:\\out\\src\\"},
      {"SFX 32-bit graphical, absolute", 2, true, "", "C:\\out", "C:\\out\\C\\src\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without a destination folder, so extraction must create it.
    fs::remove_all(drive.host() + "/out");
    reporter = RecordingReporter();
    // SFX archives get an .exe name, and Create loads the module library for them.
    const std::string archive = Create(c.type ? "a.exe" : "a.vyk", c.absolute, c.type, c.password);

    Outcome o = Run(engine::erExtract, archive, c.destination, true, true, c.password);
    ASSERT_EQ(o.code, 0) << o.message;
    EXPECT_EQ(o.message, kExtracted);
    const std::string prefix = c.filePrefix;
    // Reported paths are host paths, so the expected prefix goes through the drive's mapping.
    const std::string shown = drive.Host(prefix);
    EXPECT_EQ(reporter.paths, (std::vector<std::string>{shown + "a.txt", shown + "b.bin", shown + "sub/c.txt",
                                                        shown + "sub/empty.txt"}));
    // Indexes count from 0, and the reported count is the number of files, 4.
    EXPECT_EQ(reporter.indexes, (std::vector<uint64_t>{0, 1, 2, 3}));
    EXPECT_EQ(reporter.count, 4u);
    EXPECT_EQ(reporter.segments, 3);  // the empty file has none
    EXPECT_EQ(reporter.endFiles, 4);
    // Compares every file and folder, emptydir included, with the source tree.
    EXPECT_EQ(Snapshot(drive.Host(prefix)), Snapshot(drive.host() + "/src"));

    const Bytes bytes = Read(archive);
    // In an SFX file the stub is followed by the 12-byte end mark and then the archive. The stub
    // length is therefore the archive start minus 12.
    if (c.type) {
      const size_t start = FindArchiveStart(bytes);
      // A start above 12 means the stub is not empty.
      ASSERT_GT(start, 12u);
      EXPECT_EQ(o.location.archiveKind, engine::akSFX);
      EXPECT_EQ(o.location.stubLength, int64_t(start - 12));
      EXPECT_EQ(o.location.archiveStart, int64_t(start));
    } else {
      // A plain archive has no stub, so both positions are reported as -1.
      EXPECT_EQ(o.location.archiveKind, engine::akDefault);
      EXPECT_EQ(o.location.stubLength, -1);
      EXPECT_EQ(o.location.archiveStart, -1);
    }
    EXPECT_EQ(o.location.endMarkLength, 12);

    // Structures-only requests ignore destination, flags and password.
    for (auto request : {engine::erTestStructures, engine::erLoadStructures}) {
      // The placeholder destination, both flags off and a wrong password make no difference: only
      // the structures are read and loaded.
      o = Run(request, archive, engine::kPlaceholderDestination, false, false, "wrong password");
      EXPECT_EQ(o.code, 0) << o.message;
      EXPECT_EQ(o.message, kStructuresOnly);
      // Three stored folders and four files; index 1 is b.bin with its full 100000 bytes.
      EXPECT_EQ(state.loaded.folders.size(), 3u);
      ASSERT_EQ(state.loaded.files.size(), 4u);
      EXPECT_EQ(state.loaded.files[1].FileNameW, u"b.bin");
      EXPECT_EQ(state.loaded.files[1].SizeOfFileBeforeCompression, 100000u);
    }
  }
}

// With an empty destination only an absolute archive can be extracted, back to the places it
// names. src is moved aside so that those places are missing and a copy remains to compare with.
TEST_F(ReaderTest, EmptyDestinationRestoresAbsoluteArchivesInPlaceOnly) {
  MakeTree();
  const std::string absolute = Create("abs.vyk", true);
  const std::string relative = Create("rel.vyk", false);
  fs::rename(drive.host() + "/src", drive.host() + "/original");

  // A relative archive has no place of its own, so the empty destination fails with 34 and creates
  // nothing.
  Outcome o = Run(engine::erExtract, relative, "");
  EXPECT_EQ(o.code, 34);
  EXPECT_EQ(o.message, "ERROR(34): Destination folder does not exist, unable to create structures.");
  EXPECT_FALSE(drive.Exists("src"));

  o = Run(engine::erExtract, absolute, "");
  ASSERT_EQ(o.code, 0) << o.message;
  // The first file goes back to the host form of C:\src\a.txt.
  EXPECT_EQ(reporter.paths.front(), drive.host() + "/src/a.txt");
  EXPECT_EQ(Snapshot(drive.host() + "/src"), Snapshot(drive.host() + "/original"));
}

TEST_F(ReaderTest, RestoringInPlaceFollowsOnlyTheUsersOwnLinks) {
  drive.WriteFile("real/data/a.txt", "alpha");
  fs::create_directory_symlink(drive.host() + "/real", drive.host() + "/link");
  // The archive is made through the link, so it stores paths below C:\link\data.
  const std::string archive = Create("abs.vyk", true, 0, "", "C:\\link\\data");
  // Only data is removed; real stays, so the link still points to an existing folder.
  fs::remove_all(drive.host() + "/real/data");
  drive.MakeDir("real");

  // The link is this user's own: the files go back through it.
  Outcome o = Run(engine::erExtract, archive, "");
  // The link is owned by the running user, so the restore passes through it into real/data.
  ASSERT_EQ(o.code, 0) << o.message;
  EXPECT_EQ(drive.ReadFile("real/data/a.txt"), "alpha");

  // A link that belongs to another user is not followed.
  if (geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  // Removed again so that a refused extraction can be told apart from one that wrote.
  fs::remove_all(drive.host() + "/real/data");
  // lchown changes the owner of the link itself, not of its target. The restore is then refused,
  // with the link's path shown in host form.
  ASSERT_EQ(lchown((drive.host() + "/link").c_str(), 65534, 65534), 0);
  o = Run(engine::erExtract, archive, "");
  EXPECT_EQ(o.code, 54);
  EXPECT_EQ(o.message, "ERROR(54): Unsafe path in archive, refused (\"" + drive.host() + "/link/data/\").");
  EXPECT_FALSE(drive.Exists("real/data"));
}

// exact.bin fills one segment and plus1.bin needs a second one for its last byte, so three
// segments are reported.
TEST_F(ReaderTest, FilesAtAndJustAboveTheSegmentSize) {
  std::string data(size_t(kBlock) + 1, '\0');
  // Deterministic content of kBlock + 1 bytes; exact.bin takes its first kBlock bytes.
  for (size_t i = 0; i < data.size(); ++i) data[i] = char((i * 7 + i / 4096) % 251);
  drive.WriteFile("big/exact.bin", data.substr(0, kBlock));
  drive.WriteFile("big/plus1.bin", data);
  const std::string archive = Create("big.vyk", false, 0, "", "C:\\big");

  Outcome o = Run(engine::erExtract, archive);
  ASSERT_EQ(o.code, 0) << o.message;
  ASSERT_EQ(state.loaded.files.size(), 2u);
  // The per-file count of segments, 1 and 2.
  EXPECT_EQ(state.loaded.files[0].TotalCountOfDIV_MODElementsForFile, 1u);
  EXPECT_EQ(state.loaded.files[1].TotalCountOfDIV_MODElementsForFile, 2u);
  EXPECT_EQ(reporter.segments, 3);
  // EXPECT_TRUE on a comparison keeps the 32 MiB strings out of any failure message.
  EXPECT_TRUE(drive.ReadFile("out/big/exact.bin") == data.substr(0, kBlock));
  EXPECT_TRUE(drive.ReadFile("out/big/plus1.bin") == data);
}

// An archive of folders alone recreates them without reporting any file.
TEST_F(ReaderTest, ArchiveOfEmptyFoldersCreatesThemWithoutFiles) {
  drive.MakeDir("src/one/two");
  drive.MakeDir("src/three");
  const std::string archive = Create("empty.vyk");
  Outcome o = Run(engine::erExtract, archive);
  ASSERT_EQ(o.code, 0) << o.message;
  EXPECT_EQ(o.message, kExtracted);
  EXPECT_TRUE(reporter.paths.empty());
  // The abort query is never made when there is no file.
  EXPECT_EQ(reporter.abortCalls, 0);
  EXPECT_TRUE(fs::is_directory(drive.host() + "/out/src/one/two"));
  EXPECT_TRUE(fs::is_directory(drive.host() + "/out/src/three"));
}

// ------------------------------------------------------------ damaged archives

struct DamageCase {
  const char* name;
  bool sfx;
  // Changes the archive bytes in place. start is where the archive begins: 0 for a plain file, and
  // after the stub and end mark for an SFX file.
  std::function<void(Bytes& file, size_t start)> damage;
  // Expected code for both requests. Only the one case with 0 gives kExtracted on extraction.
  uint8_t code;
  std::string message;
};

// Writes a 64-bit little-endian header field and recomputes the header checksum, so the damage
// passes the checksum and reaches the later checks.
void PatchHeader64(Bytes& b, size_t start, size_t field, uint64_t value) {
  SetLE64(b, start + field, value);
  FixHeaderCRC(b, start);
}
// Splits the archive into its records, lets the caller change them and composes the bytes again.
// The unchanged case shows that a plain recomposition still loads.
void EditRecords(Bytes& b, size_t start, const std::function<void(ArchiveImage&)>& edit) {
  ArchiveImage image = Decompose(b, start);
  edit(image);
  b = Compose(image);
}

TEST_F(ReaderTest, DamagedArchivesGiveTheirNumberedMessage) {
  MakeTree();
  // A plain archive and a 64-bit text SFX of the same tree serve as the bases for every case.
  const Bytes plain = Read(Create("a.vyk"));
  const Bytes sfx = Read(Create("a.exe", false, 3));
  const size_t sfxStart = FindArchiveStart(sfx);
  ASSERT_GT(sfxStart, 0u);

  // Helpers for the start of the directory structure, the start of the file structure, and the
  // 64-bit archive size at offset 14 of the header.
  auto dir = [](const Bytes& b, size_t s) { return FindRegions(b, s).directoryStart; };
  auto files = [](const Bytes& b, size_t s) { return FindRegions(b, s).fileStart; };
  auto size = [](const Bytes& b, size_t s) { return GetLE64(b, s + 14); };
  const std::string corruptedDefault = "ERROR(14): File is corrupted (*.VYK).";
  const std::string notArchive = "ERROR(7): File is not *.VYK or *.VYK SFX file.";

  // Each case names the check it reaches. The SFX form of the same damage often carries its own
  // number, such as 13 against 14, 16 against 17 and 30 against 32.
  const DamageCase cases[] = {
      {"recomposed unchanged", false, [](Bytes& b, size_t s) { EditRecords(b, s, [](ArchiveImage&) {}); }, 0,
       kStructuresOnly},
      {"empty file", false, [](Bytes& b, size_t) { b.clear(); }, 4, "ERROR(4): File is not supported."},
      {"4-byte signature", false, [](Bytes& b, size_t) { b.resize(4); }, 4, "ERROR(4): File is not supported."},
      {"5 bytes VYK!x", false,
       [](Bytes& b, size_t) {
         // The four signature bytes and one more are enough to be recognised, while the signature
         // alone gives 4. The header that should follow is missing, hence 11.
         b = {'V', 'Y', 'K', '!', 'x'};
       },
       11, "ERROR(11): Error reading header information."},
      {"text file", false, [](Bytes& b, size_t) { b.assign(300, 'x'); }, 7, notArchive},
      {"plain executable", true, [](Bytes& b, size_t s) { b.resize(s - 12); }, 7, notArchive},
      {"stub without end mark", true, [](Bytes& b, size_t s) { b[s - 1] = '?'; }, 7, notArchive},
      {"appended byte", false, [](Bytes& b, size_t) { b.push_back(0); }, 14, corruptedDefault},
      {"appended byte SFX", true, [](Bytes& b, size_t) { b.push_back(0); }, 13,
       "ERROR(13): File is corrupted (*.VYK SFX)."},
      {"cut by one byte", false, [](Bytes& b, size_t) { b.pop_back(); }, 14, corruptedDefault},
      {"header byte", false, [](Bytes& b, size_t s) { b[s + 6] ^= 1; }, 15, "ERROR(15): Data checksum mismatch."},
      {"header byte SFX", true, [](Bytes& b, size_t s) { b[s + 30] ^= 1; }, 15, "ERROR(15): Data checksum mismatch."},
      {"directory offset past the end", false,
       [&](Bytes& b, size_t s) { PatchHeader64(b, s, kDirectoryLocator, size(b, s)); }, 17,
       "ERROR(17): File is corrupted (*.VYK)."},
      {"directory offset past the end SFX", true,
       [&](Bytes& b, size_t s) { PatchHeader64(b, s, kDirectoryLocator, size(b, s)); }, 16,
       "ERROR(16): File is corrupted (*.VYK SFX)."},
      {"directory block count wraps the bounds sum", false,
       [](Bytes& b, size_t s) { PatchHeader64(b, s, kDirectoryLocator + kLocBlockCount, uint64_t(1) << 62); }, 17,
       "ERROR(17): File is corrupted (*.VYK)."},
      {"directory block count 0", false,
       [](Bytes& b, size_t s) { PatchHeader64(b, s, kDirectoryLocator + kLocBlockCount, 0); }, 20,
       "ERROR(20): Directory structure descriptor does not exist."},
      {"directory descriptor", false, [&](Bytes& b, size_t s) { b[dir(b, s) + 8] ^= 1; }, 23,
       "ERROR(23): Data hash mismatch (directory structure partial record)."},
      {"directory stored length beyond the file", false,
       [&](Bytes& b, size_t s) {
         // A stored length far past the end of the file. The descriptor digest is recomputed, so
         // the read itself is what fails.
         SetLE32(b, dir(b, s) + 4, 0x7FFFFFF0);
         FixDescriptorDigest(b, dir(b, s));
       },
       25, "ERROR(25): Error reading data from file."},
      {"directory stored byte", false, [&](Bytes& b, size_t s) { b[dir(b, s) + 25] ^= 1; }, 26,
       "ERROR(26): Data hash mismatch (packed content)."},
      {"directory block longer than 32 MiB", false,
       [&](Bytes& b, size_t s) {
         // One byte over the 32 MiB block limit. The digest is recomputed, so the limit check is
         // what refuses it.
         SetLE32(b, dir(b, s), kBlock + 1);
         FixDescriptorDigest(b, dir(b, s));
       },
       27, "ERROR(27): Unable to extract data."},
      {"directory length more than its blocks can hold", false,
       [](Bytes& b, size_t s) {
         // One byte more than the blocks can hold; with one block that is 33554432 + 1.
         PatchHeader64(b, s, kDirectoryLocator + kLocSizeNotCompressed,
                       uint64_t(kBlock) * GetLE64(b, s + kDirectoryLocator + kLocBlockCount) + 1);
       },
       27, "ERROR(27): Unable to extract data."},
      {"directory length 2^63", true,
       [](Bytes& b, size_t s) { PatchHeader64(b, s, kDirectoryLocator + kLocSizeNotCompressed, uint64_t(1) << 63); },
       27, "ERROR(27): Unable to extract data."},
      {"directory inflated checksum", false,
       [&](Bytes& b, size_t s) {
         // The digest is recomputed, so the descriptor passes and the mismatch is found only after
         // inflating.
         SetLE32(b, dir(b, s) + 8, GetLE32(b, dir(b, s) + 8) + 1);
         FixDescriptorDigest(b, dir(b, s));
       },
       28, "ERROR(28): Data hash mismatch (normal content)."},
      {"file offset past the end", false, [&](Bytes& b, size_t s) { PatchHeader64(b, s, kFileLocator, size(b, s)); },
       32, "ERROR(32): File is corrupted (*.VYK)."},
      {"file offset past the end SFX", true, [&](Bytes& b, size_t s) { PatchHeader64(b, s, kFileLocator, size(b, s)); },
       30, "ERROR(30): File is corrupted (*.VYK SFX)."},
      {"file block count 0", false, [](Bytes& b, size_t s) { PatchHeader64(b, s, kFileLocator + kLocBlockCount, 0); },
       34, "ERROR(34): Files structure descriptor does not exist."},
      {"file descriptor", false, [&](Bytes& b, size_t s) { b[files(b, s) + 3] ^= 1; }, 37,
       "ERROR(37): Data hash mismatch (file structure partial record)."},
      {"file stored length beyond the file", true,
       [&](Bytes& b, size_t s) {
         // The same damage as the directory case above, applied to the file structure of an SFX
         // archive.
         SetLE32(b, files(b, s) + 4, 0x7FFFFFF0);
         FixDescriptorDigest(b, files(b, s));
       },
       39, "ERROR(39): Error reading data from file."},
      {"file stored byte", false, [&](Bytes& b, size_t s) { b[files(b, s) + 30] ^= 1; }, 40,
       "ERROR(40): Data hash mismatch (packed content)."},
      {"file block longer than 32 MiB", false,
       [&](Bytes& b, size_t s) {
         SetLE32(b, files(b, s), kBlock + 1);
         FixDescriptorDigest(b, files(b, s));
       },
       41, "ERROR(41): Unable to extract data (files structure)."},
      {"file length beyond what its stored bytes can inflate to", false,
       [](Bytes& b, size_t s) {
         // One byte past the bound the reader sets from the stored size and the block count, so
         // the claim is refused before inflating.
         PatchHeader64(b, s, kFileLocator + kLocSizeNotCompressed,
                       GetLE64(b, s + kFileLocator + kLocSizeCompressed) * 1032 +
                           64 * GetLE64(b, s + kFileLocator + kLocBlockCount) + 1);
       },
       41, "ERROR(41): Unable to extract data (files structure)."},
      {"file inflated checksum", true,
       [&](Bytes& b, size_t s) {
         SetLE32(b, files(b, s) + 8, GetLE32(b, files(b, s) + 8) ^ 1);
         FixDescriptorDigest(b, files(b, s));
       },
       42, "ERROR(42): Data hash mismatch (normal content)."},
      {"directory element count huge", false,
       [](Bytes& b, size_t s) { PatchHeader64(b, s, kDirectoryLocator + kLocElementCount, uint64_t(1) << 60); }, 55,
       "ERROR(55): Directory structure records are damaged."},
      {"directory records left over", false,
       [](Bytes& b, size_t s) { EditRecords(b, s, [](ArchiveImage& i) { i.folderCount -= 1; }); }, 55,
       "ERROR(55): Directory structure records are damaged."},
      {"directory record cut short", false,
       [](Bytes& b, size_t s) {
         // One more folder is counted, and two extra bytes stand where its record should be.
         EditRecords(b, s, [](ArchiveImage& i) {
           i.folderCount += 1;
           i.folderExtra = {3, 0};
         });
       },
       55, "ERROR(55): Directory structure records are damaged."},
      {"directory length disagrees with its locator", false,
       [&](Bytes& b, size_t s) {
         // One more than the value eight bytes into the directory locator.
         PatchHeader64(b, s, kDirectoryLocator + kLocSizeNotCompressed, GetLE64(b, s + kDirectoryLocator + 8) + 1);
       },
       55, "ERROR(55): Directory structure records are damaged."},
      {"file element count one too many", false,
       [](Bytes& b, size_t s) { PatchHeader64(b, s, kFileLocator + kLocElementCount, 5); }, 56,
       "ERROR(56): Files structure records are damaged."},
      {"file element count huge", true,
       [](Bytes& b, size_t s) { PatchHeader64(b, s, kFileLocator + kLocElementCount, ~uint64_t(0)); }, 56,
       "ERROR(56): Files structure records are damaged."},
      {"file bytes left over", false,
       [](Bytes& b, size_t s) { EditRecords(b, s, [](ArchiveImage& i) { i.fileExtra = {0}; }); }, 56,
       "ERROR(56): Files structure records are damaged."},
      {"DirectoryIndex names no folder", false,
       [](Bytes& b, size_t s) {
         // One past the last valid folder index.
         EditRecords(b, s, [](ArchiveImage& i) { i.files[2].directoryIndex = i.folders.size(); });
       },
       56, "ERROR(56): Files structure records are damaged."},
      {"segment lengths disagree with the file length", false,
       [](Bytes& b, size_t s) { EditRecords(b, s, [](ArchiveImage& i) { i.files[0].sizeBefore += 1; }); }, 56,
       "ERROR(56): Files structure records are damaged."},
      {"stored lengths disagree with the stored size", true,
       [](Bytes& b, size_t s) { EditRecords(b, s, [](ArchiveImage& i) { i.files[1].sizeAfter -= 1; }); }, 56,
       "ERROR(56): Files structure records are damaged."},
  };
  // Each case damages a fresh copy of its base archive and must give the same code from the
  // structures test and from extraction.
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b = c.sfx ? sfx : plain;
    c.damage(b, c.sfx ? sfxStart : 0);
    const std::string path = c.sfx ? "C:\\damaged.exe" : "C:\\damaged.vyk";
    Write(path, b);
    for (auto request : {engine::erTestStructures, engine::erExtract}) {
      const Outcome o = Run(request, path);
      EXPECT_EQ(o.code, c.code) << o.message;
      // Only the undamaged case differs by request: extraction reports kExtracted instead of the
      // structures message.
      EXPECT_EQ(o.message, c.code == 0 && request == engine::erExtract ? kExtracted : c.message);
    }
    if (c.code != 0) {
      // Every failing case is refused before the destination is created.
      EXPECT_FALSE(drive.Exists("out")) << "nothing is written for a damaged archive";
    }
    // Clears the output of the undamaged case before the next one.
    fs::remove_all(drive.host() + "/out");
  }

  // A missing archive leaves the location unrecognised, with both positions at -1.
  const Outcome missing = Run(engine::erTestStructures, "C:\\missing.vyk");
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.message, "ERROR(1): File not found.");
  EXPECT_EQ(missing.location.archiveKind, engine::akUnrecognised);
  EXPECT_EQ(missing.location.stubLength, -1);
  EXPECT_EQ(missing.location.archiveStart, -1);
}

// A small archive whose directory structure is 16 blocks of 32 MiB of
// zeros (about half a megabyte stored) while its locator keeps the real,
// small length: the first block that would carry the joined bytes past that
// length is refused before it is inflated, so nothing near the blocks'
// inflated size is ever held.
TEST_F(ReaderTest, BlocksInflatingPastTheLocatorLengthAreRefusedAtOnce) {
  MakeTree();
  Bytes b = Read(Create("a.vyk"));
  const Regions r = FindRegions(b, 0);
  // The plain archive starts at 0, so the header fields are read at their own offsets.
  const uint64_t smallLength = GetLE64(b, kDirectoryLocator + kLocSizeNotCompressed);
  ASSERT_LT(smallLength, uint64_t(kBlock));

  // One block: 32 MiB of zeros in stored form, behind a 20-byte descriptor holding the inflated
  // length, the stored length, both checksums and its digest.
  const Bytes zeros(kBlock, 0);
  const Bytes stored = StoreBlock(zeros);
  Bytes block(20);
  SetLE32(block, 0, kBlock);
  SetLE32(block, 4, uint32_t(stored.size()));
  SetLE32(block, 8, Crc(zeros.data(), zeros.size()));
  SetLE32(block, 12, Crc(stored.data(), stored.size()));
  FixDescriptorDigest(block, 0);
  block.insert(block.end(), stored.begin(), stored.end());

  constexpr uint64_t kBlocks = 16;
  // Keeps everything before the directory, puts 16 copies of the block in its place, then appends
  // the file structure and the rest.
  Bytes crafted(b.begin(), b.begin() + r.directoryStart);
  for (uint64_t i = 0; i < kBlocks; ++i) crafted.insert(crafted.end(), block.begin(), block.end());
  const uint64_t fileOffset = crafted.size();
  crafted.insert(crafted.end(), b.begin() + r.fileStart, b.end());
  // The locator and header fields are updated to the new layout. The header checksum comes last,
  // since it covers them.
  SetLE64(crafted, kDirectoryLocator + kLocSizeCompressed, kBlocks * stored.size());
  SetLE64(crafted, kDirectoryLocator + kLocBlockCount, kBlocks);
  SetLE64(crafted, kFileLocator + kLocOffset, fileOffset);
  SetLE64(crafted, 14, crafted.size());  // ArchiveSize
  FixHeaderCRC(crafted, 0);
  // The crafted file stays below 2 MiB, although its 16 blocks inflate to 16 × 32 MiB = 512 MiB.
  ASSERT_LT(crafted.size(), size_t(2) << 20);
  Write("C:\\crafted.vyk", crafted);

  for (auto request : {engine::erTestStructures, engine::erExtract}) {
    const Outcome o = Run(request, "C:\\crafted.vyk");
    // The first block already inflates to 32 MiB, more than the small length, so both requests
    // fail with 27 at once.
    EXPECT_EQ(o.code, 27) << o.message;
    EXPECT_EQ(o.message, "ERROR(27): Unable to extract data.");
  }

  // The same blocks with the locator telling their true length load past
  // the inflating step and fail only on the records they hold.
  SetLE64(crafted, kDirectoryLocator + kLocSizeNotCompressed, uint64_t(kBlock) * 2);
  // Two blocks of 32 MiB, with a length of 64 MiB that matches them.
  SetLE64(crafted, kDirectoryLocator + kLocBlockCount, 2);
  SetLE64(crafted, kDirectoryLocator + kLocSizeCompressed, 2 * stored.size());
  FixHeaderCRC(crafted, 0);
  Write("C:\\crafted.vyk", crafted);
  const Outcome o = Run(engine::erTestStructures, "C:\\crafted.vyk");
  // The zeros pass inflation but are no valid folder records, hence 55.
  EXPECT_EQ(o.code, 55) << o.message;
  EXPECT_EQ(o.message, "ERROR(55): Directory structure records are damaged.");
}

// Damage to file data is found only by extraction, file by file.
TEST_F(ReaderTest, DamagedFileDataStopsAtTheDamagedFile) {
  MakeTree();
  const Bytes plain = Read(Create("a.vyk"));
  // A plain and an encrypted archive of the same tree; a.txt's text is kept to check that the
  // first file was written.
  const Bytes secret = Read(Create("s.vyk", false, 0, kPassword));
  const std::string text = drive.ReadFile("src/a.txt");

  struct Case {
    const char* name;
    const Bytes* base;
    std::function<void(Bytes&)> damage;
    std::string password;
    uint8_t code;
    std::string message;
  };
  // The second file's data begin behind the first file's stored bytes.
  auto secondFile = [&](const Bytes& b) {
    // The files' data follow each other, so b.bin's data start where a.txt's stored bytes end.
    ArchiveImage image = Decompose(b, 0);
    return FindRegions(b, 0).dataStart + image.files[0].sizeAfter;
  };
  const Case cases[] = {
      {"stored byte", &plain, [&](Bytes& b) { b[secondFile(b) + 40] ^= 0x10; }, "", 50,
       "ERROR(50): Data checksum mismatch."},
      {"encrypted byte", &secret, [&](Bytes& b) { b[secondFile(b) + 40] ^= 0x10; }, kPassword, 46,
       "ERROR(46): Data checksum mismatch."},
      {"stored length beyond the file data", &plain,
       [&](Bytes& b) {
         EditRecords(b, 0, [](ArchiveImage& i) {
           // Index 0 of a segment is its inflated length, 1 its stored length and 2 its checksum.
           // The edits below keep them in step with the file's totals.
           i.files[1].segments[0][1] = 0x7FFFFFF0;
           i.files[1].sizeAfter = 0x7FFFFFF0;
         });
       },
       "", 45, "ERROR(45): Error reading data from file."},
      {"segment inflating short of its stated length", &plain,
       [&](Bytes& b) {
         // The checksum matches the bytes padded with zeros to that length.
         std::string padded = drive.ReadFile("src/b.bin") + std::string(3, '\0');
         // Checksum of b.bin followed by three zero bytes, matching the lengthened segment, so
         // only the short inflation is found.
         const uint32_t crc = Crc(reinterpret_cast<const uint8_t*>(padded.data()), padded.size());
         EditRecords(b, 0, [&](ArchiveImage& i) {
           i.files[1].segments[0][0] += 3;
           i.files[1].segments[0][2] = crc;
           i.files[1].sizeBefore += 3;
         });
       },
       "", 51, "ERROR(51): Unable to extract data."},
      {"segment longer than 32 MiB", &plain,
       [&](Bytes& b) {
         EditRecords(b, 0, [](ArchiveImage& i) {
           // Segment and file length are both one byte over the 32 MiB limit.
           i.files[1].segments[0][0] = kBlock + 1;
           i.files[1].sizeBefore = kBlock + 1;
         });
       },
       "", 51, "ERROR(51): Unable to extract data."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(drive.host() + "/out");
    Bytes b = *c.base;
    c.damage(b);
    Write("C:\\damaged.vyk", b);
    // The structures test does not read file data, so each damaged archive still passes it.
    EXPECT_EQ(Run(engine::erTestStructures, "C:\\damaged.vyk").code, 0);
    const Outcome o = Run(engine::erExtract, "C:\\damaged.vyk", "C:\\out", true, true, c.password);
    EXPECT_EQ(o.code, c.code) << o.message;
    EXPECT_EQ(o.message, c.message);
    // a.txt comes before the damaged b.bin and is extracted whole.
    EXPECT_EQ(drive.ReadFile("out/src/a.txt"), text);
    // The damaged file is not left behind, cut or empty.
    EXPECT_FALSE(drive.Exists("out/src/b.bin"));
    // Extraction stops at b.bin, so c.txt is never reached.
    EXPECT_FALSE(drive.Exists("out/src/sub/c.txt"));
  }
}

// A wrong password is found by the data checksum (49). An empty password makes the cipher raise
// ECipher out of ExtractArchive.
TEST_F(ReaderTest, WrongOrMissingPasswords) {
  MakeTree();
  const std::string archive = Create("s.vyk", false, 0, kPassword);

  Outcome o = Run(engine::erExtract, archive, "C:\\out", true, true, "wrong password");
  EXPECT_EQ(o.code, 49);
  EXPECT_EQ(o.message, "ERROR(49): Data checksum mismatch.");
  // No empty file is left for the file that failed.
  EXPECT_FALSE(drive.Exists("out/src/a.txt"));
  // Neither file is left, because a.txt already fails as the first file.
  EXPECT_FALSE(drive.Exists("out/src/b.bin"));

  // A fresh outcome, so the message checked below was written by the throwing call.
  o = Outcome();
  EXPECT_THROW(engine::ExtractArchive(state, engine::erExtract, archive, "C:\\out", true, true, "", o.location,
                                      o.message, reporter),
               engine::ECipher);
  // The message holds the unhandled-error text although the exception propagates.
  EXPECT_EQ(o.message, kUnhandled);
  // The archive and the destination file were closed: both can be replaced.
  EXPECT_EQ(Run(engine::erExtract, archive, "C:\\out", true, true, kPassword).code, 0);
  // Contents are checked after the exception, so the earlier failure left nothing in the way.
  EXPECT_EQ(Snapshot(drive.host() + "/out/src"), Snapshot(drive.host() + "/src"));
}

// ------------------------------------------------------------ unsafe paths

TEST_F(ReaderTest, PathsLeavingTheDestinationAreRefusedBeforeAnythingIsWritten) {
  MakeTree();
  const Bytes relative = Read(Create("r.vyk"));
  const Bytes absolute = Read(Create("a.vyk", true));
  struct Case {
    const char* name;
    bool absolute;
    std::function<void(ArchiveImage&)> edit;
    std::string stored;  // the refused path as stored; empty: extraction succeeds
    const char* lands;   // for safe cases, a file that must exist below out/
  };
  // Stored paths are shown as stored, with a NUL as \x00. The last two cases are forms that stay
  // below the destination and extract.
  const Case cases[] = {
      {"parent folder", false, [](ArchiveImage& i) { i.folders[0].path = u"\\..\\evil\\"; }, "\\..\\evil\\", nullptr},
      {"parent deeper down", false, [](ArchiveImage& i) { i.folders[2].path = u"\\src\\..\\..\\..\\x\\"; },
       "\\src\\..\\..\\..\\x\\", nullptr},
      {"parent behind slashes", false, [](ArchiveImage& i) { i.folders[2].path = u"\\src/../../x\\"; },
       "\\src/../../x\\", nullptr},
      {"network path", false, [](ArchiveImage& i) { i.folders[0].path = u"\\\\server\\share\\"; },
       "\\\\server\\share\\", nullptr},
      {"drive form in a relative archive", false, [](ArchiveImage& i) { i.folders[0].path = u"D:\\x\\"; }, "D:\\x\\",
       nullptr},
      {"NUL inside a name", false, [](ArchiveImage& i) { i.folders[0].path = std::u16string(u"\\..\0x\\", 6); },
       "\\..\\x00x\\", nullptr},
      {"absolute parent", true, [](ArchiveImage& i) { i.folders[1].path = u"C:\\src\\..\\..\\x\\"; },
       "C:\\src\\..\\..\\x\\", nullptr},
      {"file name ..", false, [](ArchiveImage& i) { i.files[0].name = u".."; }, "\\src\\..", nullptr},
      {"file name with backslash", false, [](ArchiveImage& i) { i.files[1].name = u"..\\x"; }, "\\src\\..\\x", nullptr},
      {"file name with slash", false, [](ArchiveImage& i) { i.files[1].name = u"a/b"; }, "\\src\\a/b", nullptr},
      {"file name with colon", false, [](ArchiveImage& i) { i.files[3].name = u"x:y"; }, "\\src\\sub\\x:y", nullptr},
      {"file name .", false, [](ArchiveImage& i) { i.files[3].name = u"."; }, "\\src\\sub\\.", nullptr},
      // Harmless forms extract below the destination.
      {"dot element", false, [](ArchiveImage& i) { i.folders[0].path = u"\\.\\src\\"; }, "", "src/a.txt"},
      {"no leading backslash", false, [](ArchiveImage& i) { i.folders[0].path = u"top\\"; }, "", "top/a.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(drive.host() + "/out");
    fs::remove_all(drive.host() + "/evil");
    Bytes b = c.absolute ? absolute : relative;
    // The records are edited after creation, so the archive is otherwise valid.
    EditRecords(b, 0, c.edit);
    Write("C:\\unsafe.vyk", b);
    // The structures test accepts every one of these paths; only extraction checks them.
    EXPECT_EQ(Run(engine::erTestStructures, "C:\\unsafe.vyk").code, 0);
    const Outcome o = Run(engine::erExtract, "C:\\unsafe.vyk");
    if (c.stored.empty()) {
      EXPECT_EQ(o.code, 0) << o.message;
      EXPECT_TRUE(drive.Exists(std::string("out/") + c.lands));
    } else {
      // The stored path as stored, the destination as this host names it.
      EXPECT_EQ(o.code, 54);
      // The refusal quotes the stored path and the destination in host form.
      EXPECT_EQ(o.message,
                "ERROR(54): Unsafe path in archive, refused (\"" + c.stored + "\" into \"" + drive.host() + "/out\").");
      // Nothing is created, not even the destination folder, so the refusal comes before anything
      // is written.
      EXPECT_FALSE(drive.Exists("out"));
      EXPECT_FALSE(drive.Exists("evil"));
      EXPECT_FALSE(drive.Exists("x"));
    }
  }
}

// ------------------------------------------------------------ destination rules

TEST_F(ReaderTest, AbortBeforeTheThirdFileLeavesTwoFiles) {
  MakeTree();
  const std::string archive = Create("a.vyk");
  // The third abort query, made before the third file, answers true.
  reporter.abortOnCall = 3;
  Outcome o = Run(engine::erExtract, archive);
  // An abort is reported with code 39 and an INFORMATION message rather than an error.
  EXPECT_EQ(o.code, 39);
  EXPECT_EQ(o.message, "INFORMATION: Operation aborted by user.");
  EXPECT_EQ(reporter.endFiles, 2);
  // b.bin, the second file, is complete.
  EXPECT_EQ(drive.ReadFile("out/src/b.bin"), drive.ReadFile("src/b.bin"));
  EXPECT_FALSE(drive.Exists("out/src/sub/c.txt"));
  size_t files = 0;
  // Exactly two regular files were written: a.txt and b.bin.
  for (const auto& e : fs::recursive_directory_iterator(drive.host() + "/out")) files += e.is_regular_file();
  EXPECT_EQ(files, 2u);

  // The abort flag does not outlive the call.
  reporter = RecordingReporter();
  // With a fresh reporter the same archive extracts fully.
  EXPECT_EQ(Run(engine::erExtract, archive).code, 0);
}

TEST_F(ReaderTest, ExistingFilesAndMissingFolders) {
  MakeTree();
  const std::string archive = Create("a.vyk");
  const std::string text = drive.ReadFile("src/a.txt");

  // Without overwrite an existing file stops the extraction untouched.
  drive.WriteFile("out/src/b.bin", "old");
  // a.txt is written before b.bin is reached and refused with 41, so the extraction stops with the
  // first file already in place.
  Outcome o = Run(engine::erExtract, archive, "C:\\out", false, true);
  EXPECT_EQ(o.code, 41);
  EXPECT_EQ(o.message, "ERROR(41): Destination file already exists, not allowed to delete/overwrite it.");
  EXPECT_EQ(drive.ReadFile("out/src/a.txt"), text);
  EXPECT_EQ(drive.ReadFile("out/src/b.bin"), "old");

  // With overwrite a read-only file still cannot be replaced.
  fs::permissions(drive.host() + "/out/src/b.bin", fs::perms::owner_write, fs::perm_options::remove);
  // With the owner's write permission removed, the replacement fails with 40 and the old content
  // stays.
  o = Run(engine::erExtract, archive, "C:\\out", true, true);
  EXPECT_EQ(o.code, 40);
  EXPECT_EQ(o.message, "ERROR(40): Destination file already exists, unable to delete/overwrite it.");
  EXPECT_EQ(drive.ReadFile("out/src/b.bin"), "old");
  // Write permission is given back so that later runs and cleanup can replace the file.
  fs::permissions(drive.host() + "/out/src/b.bin", fs::perms::owner_write, fs::perm_options::add);

  // Folders are created only when allowed.
  o = Run(engine::erExtract, archive, "C:\\missing", true, false);
  // 35 is a missing destination without permission to create it.
  EXPECT_EQ(o.code, 35);
  EXPECT_EQ(o.message, "ERROR(35): Destination folder does not exist, not allowed to create structures.");
  EXPECT_FALSE(drive.Exists("missing"));
  drive.MakeDir("bare");
  // The destination exists but its stored folders do not, which gives 37.
  o = Run(engine::erExtract, archive, "C:\\bare", true, false);
  EXPECT_EQ(o.code, 37);
  EXPECT_EQ(o.message, "ERROR(37): Destination folder does not exist, not allowed to create structures.");
  // out holds every stored folder already (emptydir is the one still missing).
  drive.MakeDir("out/src/emptydir");
  // With every stored folder present nothing has to be created, so extraction without creation
  // succeeds and replaces all files.
  o = Run(engine::erExtract, archive, "C:\\out\\", true, false);
  EXPECT_EQ(o.code, 0) << o.message;
  EXPECT_EQ(Snapshot(drive.host() + "/out/src"), Snapshot(drive.host() + "/src"));

  // A destination that cannot be created (a file is in the way).
  drive.WriteFile("blocked", "x");
  // A file named blocked stands where the destination's parent folder would have to be created.
  o = Run(engine::erExtract, archive, "C:\\blocked\\out", true, true);
  EXPECT_EQ(o.code, 34);
  EXPECT_EQ(o.message, "ERROR(34): Destination folder does not exist, unable to create structures.");
  // A stored folder that cannot be created.
  drive.WriteFile("out2/src", "x");
  // The destination can be made, but its stored folder src cannot, because a file already has that
  // name.
  o = Run(engine::erExtract, archive, "C:\\out2", true, true);
  EXPECT_EQ(o.code, 36);
  EXPECT_EQ(o.message, "ERROR(36): Destination folder does not exist, unable to create structures.");
  // A file whose place is taken by a folder.
  drive.MakeDir("out3/src/a.txt");
  // A folder named a.txt takes the place of the first file.
  o = Run(engine::erExtract, archive, "C:\\out3", true, true);
  EXPECT_EQ(o.code, 42);
  EXPECT_EQ(o.message, "ERROR(42): Unable to create destination file.");
}

// ------------------------------------------------------------ safe with the user's data

TEST_F(ReaderTest, EmptyStoredFolderPathMeansTheDestinationItself) {
  MakeTree();
  Bytes b = Read(Create("a.vyk"));
  // The first stored folder path becomes empty, so its files belong straight in the destination.
  EditRecords(b, 0, [](ArchiveImage& i) { i.folders[0].path = u""; });
  Write("C:\\empty.vyk", b);
  const Outcome o = Run(engine::erExtract, "C:\\empty.vyk");
  EXPECT_EQ(o.code, 0) << o.message;
  // Joined with one separator: below the destination, never beside it.
  EXPECT_EQ(reporter.paths.at(0), drive.host() + "/out/a.txt");
  // a.txt lands in out itself.
  EXPECT_EQ(drive.ReadFile("out/a.txt"), drive.ReadFile("src/a.txt"));
  EXPECT_FALSE(drive.Exists("outa.txt"));
  // Only src, out and the archives are at the drive's top level, so nothing was written beside the
  // destination.
  for (const auto& e : fs::directory_iterator(drive.host()))
    EXPECT_TRUE(e.path().filename() == "src" || e.path().filename() == "out" ||
                e.path().filename().string().find(".vyk") != std::string::npos)
        << e.path();
}

TEST_F(ReaderTest, LinksInsideTheDestinationAreNeverFollowed) {
  MakeTree();
  const std::string archive = Create("a.vyk");
  const std::string elsewhere = drive.host() + "/elsewhere";
  struct Case {
    const char* name;
    std::function<void()> plant;  // makes the link below out/
    bool overwrite;
    const char* shown;  // the refused place, below the drive's host folder
  };
  // Each link is planted below an existing out, and the refusal names the link's place in host
  // form.
  const Case cases[] = {
      {"folder link", [&] { fs::create_directory_symlink(elsewhere, drive.host() + "/out/src"); }, true, "/out/src/"},
      {"deeper folder link",
       [&] {
         drive.MakeDir("out/src");
         fs::create_directory_symlink(elsewhere, drive.host() + "/out/src/sub");
       },
       true, "/out/src/sub/"},
      {"dangling file link without overwrite",
       [&] {
         drive.MakeDir("out/src");
         fs::create_symlink(elsewhere + "/target", drive.host() + "/out/src/a.txt");
       },
       false, "/out/src/a.txt"},
      {"dangling file link with overwrite",
       [&] {
         drive.MakeDir("out/src");
         fs::create_symlink(elsewhere + "/target", drive.host() + "/out/src/a.txt");
       },
       true, "/out/src/a.txt"},
      {"file link to an existing file",
       [&] {
         drive.MakeDir("out/src/sub");
         drive.WriteFile("elsewhere/target", "keep");
         fs::create_symlink(elsewhere + "/target", drive.host() + "/out/src/sub/c.txt");
       },
       true, "/out/src/sub/c.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(drive.host() + "/out");
    fs::remove_all(elsewhere);
    // out is created first so that every link lies inside the destination.
    drive.MakeDir("out");
    drive.MakeDir("elsewhere");
    c.plant();
    // The target folder's content before extraction, used to show it stays unchanged.
    const auto before = Snapshot(elsewhere);
    const Outcome o = Run(engine::erExtract, archive, "C:\\out", c.overwrite, true);
    // Every case gives 54, including the dangling link without overwrite, which is not treated as
    // an existing file (41).
    EXPECT_EQ(o.code, 54) << o.message;
    EXPECT_EQ(o.message, "ERROR(54): Unsafe path in archive, refused (\"" + drive.host() + c.shown + "\").");
    EXPECT_EQ(Snapshot(elsewhere), before);
    // No temporary file is left anywhere on the drive.
    EXPECT_FALSE(testsupport::HasTemporaryFile(drive.host()));
  }

  // The destination itself may be a link the user chose.
  fs::remove_all(drive.host() + "/out");
  fs::remove_all(elsewhere);
  drive.MakeDir("elsewhere");
  // out itself is a link to elsewhere. As the destination the user named, it is followed.
  fs::create_directory_symlink(elsewhere, drive.host() + "/out");
  const Outcome o = Run(engine::erExtract, archive);
  EXPECT_EQ(o.code, 0) << o.message;
  EXPECT_EQ(Snapshot(elsewhere + "/src"), Snapshot(drive.host() + "/src"));
}

TEST_F(ReaderTest, AFailedFileLeavesTheEarlierFileOfThatName) {
  MakeTree();
  const std::string plain = Create("p.vyk");
  const std::string secret = Create("s.vyk", false, 0, kPassword);
  const std::string text = drive.ReadFile("src/a.txt");
  // Puts old versions of the first two files into the destination before each run.
  auto plantOld = [&] {
    fs::remove_all(drive.host() + "/out");
    drive.WriteFile("out/src/a.txt", "old a");
    drive.WriteFile("out/src/b.bin", "old b");
  };

  // A damaged segment of the second file: the first is replaced, the second kept.
  Bytes damaged = Read(plain);
  // Flips one bit 40 bytes into b.bin's stored data, as in the damaged-data test.
  damaged[FindRegions(damaged, 0).dataStart + Decompose(damaged, 0).files[0].sizeAfter + 40] ^= 0x10;
  Write("C:\\damaged.vyk", damaged);
  plantOld();
  Outcome o = Run(engine::erExtract, "C:\\damaged.vyk");
  // a.txt is replaced while b.bin keeps its old content, so a file is replaced only after all its
  // data check out.
  EXPECT_EQ(o.code, 50);
  EXPECT_EQ(drive.ReadFile("out/src/a.txt"), text);
  EXPECT_EQ(drive.ReadFile("out/src/b.bin"), "old b");

  // A wrong password.
  plantOld();
  // The wrong password already fails a.txt, which keeps "old a".
  o = Run(engine::erExtract, secret, "C:\\out", true, true, "wrong password");
  EXPECT_EQ(o.code, 49);
  EXPECT_EQ(drive.ReadFile("out/src/a.txt"), "old a");

  // A password the cipher refuses is a raised error: the file stays too.
  plantOld();
  EXPECT_THROW(Run(engine::erExtract, secret, "C:\\out", true, true, ""), engine::ECipher);
  EXPECT_EQ(drive.ReadFile("out/src/a.txt"), "old a");

  // A full disk: the first write fails.
  plantOld();
  // Makes the first write operation fail. FailNthOperation(0) afterwards turns the fault off again
  // before any check.
  platform::FailNthOperation(1, platform::kFaultWrite);
  o = Run(engine::erExtract, plain);
  platform::FailNthOperation(0);
  // Both old files stay after the failed write.
  EXPECT_EQ(o.code, 53);
  EXPECT_EQ(o.message, "ERROR(53): Error writing data to destination file.");
  EXPECT_EQ(drive.ReadFile("out/src/a.txt"), "old a");
  EXPECT_EQ(drive.ReadFile("out/src/b.bin"), "old b");

  // The rename into place fails.
  plantOld();
  // The first rename fails: the old file stays and no temporary file is left.
  platform::FailNthOperation(1, platform::kFaultRename);
  o = Run(engine::erExtract, plain);
  platform::FailNthOperation(0);
  EXPECT_EQ(o.code, 42);
  EXPECT_EQ(drive.ReadFile("out/src/a.txt"), "old a");
  EXPECT_FALSE(testsupport::HasTemporaryFile(drive.host()));

  // Replaced whole when everything succeeds.
  plantOld();
  o = Run(engine::erExtract, plain);
  EXPECT_EQ(o.code, 0) << o.message;
  EXPECT_EQ(Snapshot(drive.host() + "/out/src"), Snapshot(drive.host() + "/src"));
}

// In folders the extraction makes itself a name is not checked before its
// file is written, unless the archive gives that name there a second time
// (as a file or as a folder): then it is checked first, as anywhere else.
TEST_F(ReaderTest, NamesGivenTwiceInAFolderTheRunMakesAreCheckedFirst) {
  MakeTree();
  const Bytes pristine = Read(Create("a.vyk"));
  const std::string text = drive.ReadFile("src/a.txt");
  // Renames b.bin in the archive to name, optionally damaging b.bin's data first, and removes any
  // earlier output.
  auto renamed = [&](const std::u16string& name, bool damaged) {
    Bytes b = pristine;
    if (damaged) b[FindRegions(b, 0).dataStart + Decompose(b, 0).files[0].sizeAfter + 40] ^= 0x10;
    EditRecords(b, 0, [&](ArchiveImage& i) { i.files[1].name = name; });  // b.bin
    Write("C:\\twice.vyk", b);
    fs::remove_all(drive.host() + "/out");
  };

  // Both files of src are now named a.txt.
  renamed(u"a.txt", false);
  // Without overwrite, the second a.txt meets the one this run wrote and is refused with 41. The
  // first stays, and c.txt is never reached.
  Outcome o = Run(engine::erExtract, "C:\\twice.vyk", "C:\\out", false, true);
  EXPECT_EQ(o.code, 41) << o.message;
  EXPECT_EQ(drive.ReadFile("out/src/a.txt"), text);
  EXPECT_FALSE(drive.Exists("out/src/sub/c.txt"));
  // With overwrite the second a.txt replaces the first, so a.txt ends up with b.bin's bytes.
  o = Run(engine::erExtract, "C:\\twice.vyk", "C:\\out2", true, true);
  EXPECT_EQ(o.code, 0) << o.message;
  EXPECT_EQ(drive.ReadFile("out2/src/a.txt"), drive.ReadFile("src/b.bin"));

  // A file named like a folder the archive makes there is refused before
  // its (damaged) data are read.
  renamed(u"emptydir", true);
  // The name is refused with 42 before the damaged data are read; reading them would give the
  // checksum error 50.
  o = Run(engine::erExtract, "C:\\twice.vyk", "C:\\out", true, true);
  EXPECT_EQ(o.code, 42) << o.message;
  // The folder emptydir is left as it was.
  EXPECT_TRUE(fs::is_directory(drive.host() + "/out/src/emptydir"));
  EXPECT_FALSE(testsupport::HasTemporaryFile(drive.host()));
}

TEST_F(ReaderTest, ControlCharactersInStoredNamesAreRefusedAndShownEscaped) {
  MakeTree();
  const Bytes pristine = Read(Create("a.vyk"));
  struct Case {
    const char* name;
    std::function<void(ArchiveImage&)> edit;
    const char* stored;  // the refused path as stored, escaped
  };
  // Control characters and DEL appear in the message as \x followed by two uppercase hex digits.
  const Case cases[] = {
      {"escape sequence in a file name", [](ArchiveImage& i) { i.files[0].name = u"a\x1B]0;owned\x07.txt"; },
       "\\src\\a\\x1B]0;owned\\x07.txt"},
      {"line end in a folder name", [](ArchiveImage& i) { i.folders[0].path = u"\\src\r\nDone.\\"; },
       "\\src\\x0D\\x0ADone.\\"},
      {"delete character", [](ArchiveImage& i) { i.files[1].name = u"b\x7F.bin"; }, "\\src\\b\\x7F.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(drive.host() + "/out");
    Bytes b = pristine;
    EditRecords(b, 0, c.edit);
    Write("C:\\control.vyk", b);
    const Outcome o = Run(engine::erExtract, "C:\\control.vyk");
    // Control characters in names are refused as unsafe paths, before anything is written.
    EXPECT_EQ(o.code, 54);
    EXPECT_EQ(o.message, std::string("ERROR(54): Unsafe path in archive, refused (\"") + c.stored + "\" into \"" +
                             drive.host() + "/out\").");
    EXPECT_FALSE(drive.Exists("out"));
  }
}

TEST_F(ReaderTest, BlockCountsTheArchiveCannotHoldAreDamage) {
  drive.WriteFile("tiny/x.txt", "x");
  // A one-file archive of a single byte, far too small for the block counts claimed below.
  const Bytes pristine = Read(Create("t.vyk", false, 0, "", "C:\\tiny"));
  struct Case {
    const char* name;
    size_t locator;
    uint64_t blocks, joined;
    uint8_t code;
  };
  // 2^36 blocks of up to 32 MiB could hold 2^40 bytes, but the small archive cannot contain that
  // many blocks. The files structure gives 32 and the directory 17, the codes of an offset past
  // the end. One block claiming 3 GiB exceeds 32 MiB and gives 41.
  const Case cases[] = {
      {"file structure", kFileLocator, uint64_t(1) << 36, uint64_t(1) << 40, 32},
      {"file structure, a 3 GiB claim", kFileLocator, 1, uint64_t(3) << 30, 41},
      {"directory structure", kDirectoryLocator, uint64_t(1) << 36, uint64_t(1) << 40, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b = pristine;
    SetLE64(b, c.locator + kLocBlockCount, c.blocks);
    SetLE64(b, c.locator + kLocSizeNotCompressed, c.joined);
    // The header checksum is fixed so the counts reach the locator checks.
    FixHeaderCRC(b, 0);
    Write("C:\\claim.vyk", b);
    const Outcome o = Run(engine::erTestStructures, "C:\\claim.vyk");
    EXPECT_EQ(o.code, c.code) << o.message;
  }
}

}  // namespace

// ------------------------------------------------------------ random damage

// Random bytes of a real archive changed, cut or appended: every outcome is a
// numbered result (or the cipher's error for a password), never a crash, and
// nothing is written outside the destination folder.
TEST_F(ReaderTest, RandomDamageGivesNumberedResultsOnly) {
  MakeTree();
  // An encrypted archive, so extracting the damaged copies runs the cipher too.
  const Bytes pristine = Read(Create("plain.vyk", /*absolute=*/false, 0, kPassword));
  uint32_t seed = 12345;
  // A fixed seed makes every run damage the same bytes. The low 8 bits of each state are dropped.
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int round = 0; round < 2000; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Bytes damaged = pristine;
    // Kinds 2 and 3 both change bytes, so half the rounds change one to four bytes.
    const uint32_t kind = next() % 4;
    if (kind == 0) {
      // Cuts to a random length below the full size, possibly to nothing.
      damaged.resize(next() % damaged.size());  // cut
    } else if (kind == 1) {
      damaged.push_back(uint8_t(next()));  // appended byte
    } else {
      const int changes = 1 + int(next() % 4);  // changed bytes
      // XOR with 1 to 255 changes each chosen byte, unless a later change in the same round hits
      // it again.
      for (int i = 0; i < changes; ++i) damaged[next() % damaged.size()] ^= uint8_t(1 + next() % 255);
    }
    Write("C:\\damaged.vyk", damaged);
    const Outcome test = Run(engine::erTestStructures, "C:\\damaged.vyk");
    // Every result must be 0 or a numbered code from 1 to 56.
    EXPECT_TRUE(test.code == 0 || (test.code >= 1 && test.code <= 56)) << int(test.code);
    // The output of the previous round is removed before extracting.
    fs::remove_all(drive.Host("C:\\out"));
    try {
      const Outcome extract = Run(engine::erExtract, "C:\\damaged.vyk", "C:\\out", true, true, kPassword);
      EXPECT_TRUE(extract.code == 0 || (extract.code >= 1 && extract.code <= 56)) << int(extract.code);
    } catch (const engine::ECipher&) {
      ADD_FAILURE() << "the password has a valid length";
    }
    // Only the drive's top level is checked, and names starting with plain.vyk are allowed.
    for (const auto& entry : fs::directory_iterator(drive.host())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "src" || name == "out" || name.rfind("plain.vyk", 0) == 0 || name == "damaged.vyk")
          << "written outside the destination: " << name;
    }
  }
}
