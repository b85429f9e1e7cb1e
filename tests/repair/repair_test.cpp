// The reconstruction utility end to end: archives made by ZRBX64c, damaged
// in known places (found with the test parser, written apart from the
// engine), checked by the built ZRBXRU32, and its repaired archive
// extracted by ZRBX64c and compared byte for byte with the source.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/archive_parser.h"
#include "tests/support/commands_e2e.h"
#include "tests/support/temp_drive.h"

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::ParsedArchive;
using testsupport::ProgramRun;

namespace {

// The source tree, in the order the archive stores it.
const std::map<std::string, std::string>& Tree() {
  // Built once and shared by the tests. The text of 4000 numbered lines compresses well, while
  // rand.bin gives 300000 bytes from PseudoRandom. std::map keeps its keys sorted, which gives the
  // stored order.
  static const std::map<std::string, std::string> tree = [] {
    std::string text;
    for (int i = 0; i < 4000; ++i) text += "line " + std::to_string(i) + " of a compressible text\n";
    // empty.txt has no data bytes, so no damage to file data can affect it.
    return std::map<std::string, std::string>{
        {"src/a.txt", "alpha beta gamma\n"},
        {"src/empty.txt", ""},
        {"src/rand.bin", testsupport::PseudoRandom(300000, 7)},
        {"src/sub/nums.txt", text},
    };
  }();
  return tree;
}

// A file of three segments: two full ones and a few bytes.
std::string ManySegments() {
  // The file is 2 * 33554432 + 1000 bytes: two full segments of 33554432 bytes and 1000 bytes for
  // the third, as the comment above states.
  std::string content(2 * 33554432 + 1000, 'x');
  const std::string noise = testsupport::PseudoRandom(4096, 3);
  // Writes the first 64 bytes of the noise at each 1 MiB step, offsets 0 through 64 MiB, 65 places
  // in all. The last place still has 1000 bytes after it.
  for (size_t at = 0; at < content.size(); at += 1 << 20) content.replace(at, 64, noise, 0, 64);
  return content;
}

// Each test gets a fresh temporary drive. Paths are given to the programs as host paths under its
// folder.
class RepairUtility : public ::testing::Test {
 protected:
  // An ASSERT in SetUp ends the test before its body when either program has not been built.
  void SetUp() override {
    root_ = drive_.host();
    for (const char* program : {"ZRBX64c", "ZRBXRU32"})
      ASSERT_TRUE(fs::exists(testsupport::BuiltProgram(program))) << program << " has not been built";
  }

  std::string H(const std::string& relative) const { return root_ + "/" + relative; }

  // The programs see drive C mapped to the temporary drive and D to the host root, run in the
  // temporary folder, and get HOME set there as well.
  ProgramRun Run(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& input = "") const {
    return testsupport::RunProgram(testsupport::BuiltProgram(program), arguments,
                                   {"ZORBEX_DRIVES=C=" + root_ + ";D=/", "HOME=" + root_}, input, root_);
  }

  // Writes the tree under the temporary drive and packs its "src" folder with "/a" and "/ini-"
  // plus any extra switches.
  void Pack(const std::map<std::string, std::string>& tree, const std::string& archive,
            const std::vector<std::string>& extra = {}) {
    for (const auto& [path, content] : tree) testsupport::WriteProgramFile(H(path), content);
    std::vector<std::string> args = {H("src"), H(archive), "/a", "/ini-"};
    args.insert(args.end(), extra.begin(), extra.end());
    const ProgramRun run = Run("ZRBX64c", args);
    // A fatal failure here only leaves Pack, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
    // the test.
    ASSERT_EQ(run.exitCode, 0) << run.output;
  }

  // The files the archive gives back, extracted with ZRBX64c, each compared
  // with the source; the names extracted.
  std::set<std::string> Extracted(const std::string& archive, const std::string& password,
                                  const std::map<std::string, std::string>& tree) {
    // The output folder is cleared first so files from an earlier extraction are not counted.
    fs::remove_all(H("out"));
    std::vector<std::string> args = {H(archive), H("out"), "/x", "/ini-"};
    if (!password.empty()) args.push_back("/pwd=" + password);
    const ProgramRun run = Run("ZRBX64c", args);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::set<std::string> names;
    for (const auto& [path, content] : testsupport::SnapshotTree(H("out"))) {
      // Entries ending in '/' are folders; only files are compared and returned.
      if (path.ends_with("/")) continue;
      names.insert(path);
      const auto source = tree.find(path);
      // Fails when a file is not in the tree or its bytes differ. It is still added to the
      // returned names.
      EXPECT_TRUE(source != tree.end() && source->second == content) << path << " differs from its source";
    }
    return names;
  }

  testsupport::TempDrive drive_;
  std::string root_;
};

// A number as the report writes it, with thousands separators.
std::string Thousands(uint64_t value) {
  // Counts three digits back from the end. "1234567" gets a comma at 4, giving "1234,567", then at
  // 1, giving "1,234,567"; three digits or fewer get none.
  std::string n = std::to_string(value);
  for (int i = int(n.size()) - 3; i > 0; i -= 3) n.insert(size_t(i), ",");
  return n;
}

// Keeps the first length bytes, as when the file ends early.
Bytes Cut(const Bytes& bytes, uint64_t length) { return Bytes(bytes.begin(), bytes.begin() + int64_t(length)); }
// XOR with a nonzero value always changes the byte. at() throws for an offset past the end.
Bytes Flip(Bytes bytes, uint64_t at) {
  bytes.at(at) ^= 0x5A;
  return bytes;
}
// Where the file data begin.
uint64_t DataStart(const ParsedArchive& a) {
  // Block offsets are relative to archiveStart, and 20 bytes come before each block's stored
  // bytes, the same 20 that InBlock skips. The end of region 1's last block is where the file data
  // begin.
  return a.archiveStart + a.regions[1].blocks.back().offset + 20 + a.regions[1].blocks.back().sizeCompressed;
}
// Matches only the bare name, such as "rand.bin", and returns the absolute position of that file's
// data.
uint64_t FileStart(const ParsedArchive& a, const std::string& name) {
  for (const auto& f : a.files)
    if (testsupport::Narrow(f.name) == name) return a.archiveStart + f.dataOffset;
  // A failure is recorded and 0 is returned, so a missing name still fails the test.
  ADD_FAILURE() << name << " not in the archive";
  return 0;
}
// The middle of the stored bytes of a region's first block.
uint64_t InBlock(const ParsedArchive& a, int region) {
  // The middle of the stored bytes is used so that only the block's data, not its descriptor, is
  // damaged.
  const auto& block = a.regions[region].blocks.front();
  return a.archiveStart + block.offset + 20 + block.sizeCompressed / 2;
}

// One damage, the utility's exit code, the report lines expected in order, and the files the
// repaired copy must give back.
struct Case {
  std::string name;
  std::function<Bytes(const ParsedArchive&)> damage;
  int exitCode;
  std::vector<std::string> reported;  // lines (or their beginnings) of the report, in order
  // Checked only when a repaired copy is written, so it is empty for the intact case.
  std::set<std::string> recovered;    // files the repaired archive holds
};

const std::set<std::string> kAll = {"src/a.txt", "src/empty.txt", "src/rand.bin", "src/sub/nums.txt"};

// Each damage of the table applied to a copy of one archive.
TEST_F(RepairUtility, DamagedArchivesAreCheckedAndRepaired) {
  // All cases damage copies of this one archive, and none writes back to it.
  ASSERT_NO_FATAL_FAILURE(Pack(Tree(), "data.vyk"));
  const ParsedArchive a = testsupport::ParseArchiveFile(H("data.vyk"));
  ASSERT_TRUE(a.ok()) << a.Report();
  // The intact report counts every byte of the file, so its length appears in it twice.
  const uint64_t length = a.file.size();
  const std::string kDamaged = "The archive is damaged: ";
  // Regions 0 and 1 are the primary backups and regions 2 and 3 the main structures, as the case
  // names show. A cut in region 3 still recovers all four files from the backups. A cut 1000 bytes
  // into rand.bin loses it and nums.txt, which follows it, along with the main structures after
  // the data. A cut right after the backups leaves only empty.txt, which has no bytes to lose. Two
  // damages are reported in file order, header first.
  const std::vector<Case> cases = {
      {"intact",
       [](const ParsedArchive& p) { return p.file; },
       0,
       {"The archive is intact: 4 files, 2 folders, every byte checked.",
        "Files intact: 4, files damaged: 0, bytes checked: " + Thousands(length) + " of " + Thousands(length) + "."},
       {}},
      {"header byte",
       [](const ParsedArchive& p) { return Flip(p.file, 30); },
       1,
       {kDamaged + "4 of 4 files can be recovered.", "  header (byte 0): does not match its checksum"},
       kAll},
      {"signature",
       [](const ParsedArchive& p) { return Flip(p.file, 1); },
       1,
       {kDamaged + "4 of 4 files can be recovered.", "  header (byte 0): signature damaged"},
       kAll},
      {"cut inside the main structures",
       [](const ParsedArchive& p) { return Cut(p.file, p.regions[3].blocks[0].offset + 10); },
       1,
       {kDamaged + "4 of 4 files can be recovered.", "  archive (byte ",
        "  file structure (main copy), block 1 of 1 (byte "},
       kAll},
      {"cut inside the file data",
       [](const ParsedArchive& p) { return Cut(p.file, FileStart(p, "rand.bin") + 1000); },
       1,
       {kDamaged + "2 of 4 files can be recovered.", "  archive (byte ",
        "  directory structure (main copy), block 1 of 1 (byte ", "  file structure (main copy), block 1 of 1 (byte ",
        "  file data of \"\\src\\rand.bin\", segment 1 of 1 (byte ",
        "Files that cannot be recovered:", "  \\src\\rand.bin - segment 1 of 1: missing: the archive ends at byte ",
        "  \\src\\sub\\nums.txt - missing: the archive ends at byte "},
       {"src/a.txt", "src/empty.txt"}},
      {"cut just after the primary backups",
       [](const ParsedArchive& p) { return Cut(p.file, DataStart(p)); },
       1,
       {kDamaged + "1 of 4 files can be recovered."},
       {"src/empty.txt"}},
      {"primary backup directory block",
       [](const ParsedArchive& p) { return Flip(p.file, InBlock(p, 0)); },
       1,
       {kDamaged + "4 of 4 files can be recovered.",
        "  directory structure (primary backup copy), block 1 of 1 (byte 201): stored bytes do not match their "
        "checksum"},
       kAll},
      {"primary backup file block",
       [](const ParsedArchive& p) { return Flip(p.file, InBlock(p, 1)); },
       1,
       {kDamaged + "4 of 4 files can be recovered.", "  file structure (primary backup copy), block 1 of 1 (byte "},
       kAll},
      {"main directory block",
       [](const ParsedArchive& p) { return Flip(p.file, InBlock(p, 2)); },
       1,
       {kDamaged + "4 of 4 files can be recovered.", "  directory structure (main copy), block 1 of 1 (byte "},
       kAll},
      {"main file block descriptor",
       [](const ParsedArchive& p) { return Flip(p.file, p.regions[3].blocks[0].offset + 2); },
       1,
       {kDamaged + "4 of 4 files can be recovered.", "  file structure (main copy), block 1 of 1 (byte " +
                                                         Thousands(a.regions[3].blocks[0].offset) +
                                                         "): block descriptor does not match its checksum"},
       kAll},
      {"header and main file block",
       [](const ParsedArchive& p) { return Flip(Flip(p.file, 30), p.regions[3].blocks[0].offset + 30); },
       1,
       // Without the header the block count is not known.
       {kDamaged + "4 of 4 files can be recovered.", "  header (byte 0): does not match its checksum",
        "  file structure (main copy), block 1 (byte "},
       kAll},
      {"segment",
       [](const ParsedArchive& p) { return Flip(p.file, FileStart(p, "nums.txt") + 40); },
       1,
       {kDamaged + "3 of 4 files can be recovered.",
        "Damaged regions:", "  file data of \"\\src\\sub\\nums.txt\", segment 1 of 1 (byte ",
        "Files that cannot be recovered:", "  \\src\\sub\\nums.txt - segment 1 of 1: "},
       {"src/a.txt", "src/empty.txt", "src/rand.bin"}},
  };
  // Each case runs in a fresh "case" folder so an earlier case's repaired copy cannot change the
  // name the next one gets.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(H("case"));
    fs::create_directories(H("case"));
    const Bytes damaged = c.damage(a);
    testsupport::WriteProgramFile(H("case/data.vyk"), std::string(damaged.begin(), damaged.end()));
    // "/y" lets the utility write the repaired copy.
    const ProgramRun run = Run("ZRBXRU32", {H("case/data.vyk"), "/y"});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    // The state comes first, right after the program's two lines.
    const std::string expectedStart = "Zorbex Reconstruction Utility\nChecking \"" + H("case/data.vyk") + "\"\n";
    // The first report line must follow the program's two opening lines directly, so the overall
    // state comes before any detail.
    EXPECT_TRUE(run.output.starts_with(expectedStart + c.reported.front())) << run.output;
    size_t at = 0;
    for (const std::string& line : c.reported) {
      // The leading "\n" makes each expected text match only at the start of a line. Searching
      // from just past the previous match enforces the order.
      const size_t found = run.output.find("\n" + line, at);
      EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << run.output;
      if (found != std::string::npos) at = found + 1;
    }
    // The original is never changed; the repaired archive lies beside it.
    EXPECT_EQ(testsupport::ReadHostFile(H("case/data.vyk")), damaged);
    const bool written = fs::exists(H("case/data (repaired).vyk"));
    // A repaired copy exists exactly when the exit code is 1, so the intact archive gets none.
    EXPECT_EQ(written, c.exitCode == 1) << run.output;
    if (!written) continue;
    EXPECT_NE(run.output.find("Repaired archive written: \"" + H("case/data (repaired).vyk") + "\""), std::string::npos)
        << run.output;
    const ParsedArchive repaired = testsupport::ParseArchiveFile(H("case/data (repaired).vyk"));
    EXPECT_TRUE(repaired.ok()) << repaired.Report();
    // The names extracted from the repaired copy must equal the case's recovered set, and each
    // must match its source byte for byte.
    EXPECT_EQ(Extracted("case/data (repaired).vyk", "", Tree()), c.recovered);
    // The repaired archive is intact in the utility's eyes too.
    EXPECT_EQ(Run("ZRBXRU32", {H("case/data (repaired).vyk"), "/n"}).exitCode, 0);
  }
}

// One segment of a file of three damaged: that file is named and left out,
// the others come back.  A second repair never replaces the first one.
TEST_F(RepairUtility, DamagedSegmentOfAManySegmentFile) {
  // Only big.bin spans more than one segment; a.txt must come back whole.
  std::map<std::string, std::string> tree = {{"src/a.txt", "alpha"}, {"src/big.bin", ManySegments()}};
  ASSERT_NO_FATAL_FAILURE(Pack(tree, "many.vyk"));
  const ParsedArchive a = testsupport::ParseArchiveFile(H("many.vyk"));
  ASSERT_EQ(a.files.size(), 2u);
  // The split into three segments is checked before the damage relies on it.
  ASSERT_EQ(a.files[1].segments.size(), 3u);
  // The second segment starts right after the stored bytes of the first, and the damage goes in
  // its middle.
  const uint64_t second = a.files[1].dataOffset + a.files[1].segments[0].sizeCompressed;
  const Bytes damaged = Flip(a.file, second + a.files[1].segments[1].sizeCompressed / 2);
  testsupport::WriteProgramFile(H("many.vyk"), std::string(damaged.begin(), damaged.end()));
  // The damaged archive is repaired twice. The second run finds "many (repaired).vyk" already
  // there and writes "many (repaired 2).vyk" instead of replacing it.
  for (const std::string& expected : {std::string("many (repaired).vyk"), std::string("many (repaired 2).vyk")}) {
    const ProgramRun run = Run("ZRBXRU32", {H("many.vyk"), "/y"});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("\n  file data of \"\\src\\big.bin\", segment 2 of 3 (byte "), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("\n  \\src\\big.bin - segment 2 of 3: stored bytes do not match their checksum\n"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(fs::exists(H(expected))) << run.output;
  }
  // The first repaired copy holds a.txt only, since big.bin is left out as a whole.
  EXPECT_EQ(Extracted("many (repaired).vyk", "", tree), std::set<std::string>{"src/a.txt"});
}

// A protected archive: the right password checks every byte and keeps the
// cipher in the repaired copy; a wrong one recovers nothing and writes
// nothing; without a password (and no terminal to ask) the stored form is
// checked.
TEST_F(RepairUtility, ProtectedArchive) {
  // The damage sits inside rand.bin's encrypted data, so only the password can show which file's
  // content is wrong.
  const std::string password = "secret123";
  ASSERT_NO_FATAL_FAILURE(Pack(Tree(), "p.vyk", {"/pwd=" + password}));
  const ParsedArchive a = testsupport::ParseArchiveFile(H("p.vyk"));
  const Bytes damaged = Flip(a.file, FileStart(a, "rand.bin") + 100);
  testsupport::WriteProgramFile(H("p.vyk"), std::string(damaged.begin(), damaged.end()));

  // A wrong password ends with code 2, writes no copy and never shows the password it was given.
  ProgramRun run = Run("ZRBXRU32", {H("p.vyk"), "/pwd=wrongpass1", "/y"});
  EXPECT_EQ(run.exitCode, 2) << run.output;
  EXPECT_NE(run.output.find("\nThe archive cannot be recovered: the password is wrong.\n"), std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("wrongpass1"), std::string::npos) << "the password is shown";
  EXPECT_FALSE(fs::exists(H("p (repaired).vyk")));

  run = Run("ZRBXRU32", {H("p.vyk"), "/n"});
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("the protected file data were checked in their stored form only"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("  \\src\\rand.bin - segment 1 of 1: stored (encrypted) bytes do not match"),
            std::string::npos)
      << run.output;
  EXPECT_FALSE(fs::exists(H("p (repaired).vyk")));

  // With the right password the copy keeps cipher type 1, so it has to be parsed with the
  // password. rand.bin is missing from it.
  run = Run("ZRBXRU32", {H("p.vyk"), "/pwd=" + password, "/y"});
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_EQ(run.output.find(password), std::string::npos) << "the password is shown";
  const ParsedArchive repaired = testsupport::ParseArchiveFile(H("p (repaired).vyk"), 0, password);
  EXPECT_TRUE(repaired.ok()) << repaired.Report();
  EXPECT_EQ(repaired.header.cipherType, 1);
  EXPECT_EQ(Extracted("p (repaired).vyk", password, Tree()),
            (std::set<std::string>{"src/a.txt", "src/empty.txt", "src/sub/nums.txt"}));

  // Cut inside its main file structure: the segments are found by
  // decrypting the data, which only the right password can do.
  const Bytes cut = Cut(a.file, a.regions[3].blocks[0].offset + 5);
  // The cut starts from a.file, the bytes parsed before the damage, so rand.bin's data are intact
  // here. That is why the right password recovers all four files.
  testsupport::WriteProgramFile(H("c.vyk"), std::string(cut.begin(), cut.end()));
  run = Run("ZRBXRU32", {H("c.vyk"), "/pwd=wrongpass1", "/y"});
  EXPECT_EQ(run.exitCode, 2) << run.output;
  EXPECT_NE(run.output.find("\nThe archive cannot be recovered: the password is wrong.\n"), std::string::npos)
      << run.output;
  // Without the main file structure, nums.txt's data can be found only by decrypting, so nothing
  // can be recovered without the password.
  run = Run("ZRBXRU32", {H("c.vyk"), "/n"});
  EXPECT_EQ(run.exitCode, 2) << run.output;
  EXPECT_NE(run.output.find("  \\src\\sub\\nums.txt - its data can be found only with the password\n"),
            std::string::npos)
      << run.output;
  run = Run("ZRBXRU32", {H("c.vyk"), "/pwd=" + password, "/y"});
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("\nThe archive is damaged: 4 of 4 files can be recovered.\n"), std::string::npos)
      << run.output;
  // All four files come back, each with its source bytes.
  EXPECT_EQ(Extracted("c (repaired).vyk", password, Tree()), kAll);
}

// An SFX archive with a damaged segment gives a default archive; a file
// that is no archive at all and bad usage end with exit code 2.
TEST_F(RepairUtility, SelfExtractingArchiveAndRefusals) {
  // "/at=1" and "/ap" make a self-extracting archive whose stub comes before the archive bytes.
  ASSERT_NO_FATAL_FAILURE(Pack(Tree(), "s.exe", {"/at=1", "/ap"}));
  Bytes bytes = testsupport::ReadHostFile(H("s.exe"));
  const std::string mark = "<SFXSTUBEND>VYK!";
  // The last one: the stub's own code holds the mark it looks for.
  const auto found = std::find_end(bytes.begin(), bytes.end(), mark.begin(), mark.end());
  // The stub holds the mark too, so find_end takes the last copy, and an ASSERT stops the test if
  // there is none.
  ASSERT_NE(found, bytes.end());
  // Skips the 12 characters of "<SFXSTUBEND>", so the archive starts at "VYK!".
  const uint64_t start = uint64_t(found - bytes.begin()) + 12;
  const ParsedArchive a = testsupport::ParseArchiveFile(H("s.exe"), start);
  ASSERT_EQ(a.files.size(), 4u);
  // FileStart adds archiveStart, so the damage lands inside nums.txt even behind the stub.
  bytes = Flip(bytes, FileStart(a, "nums.txt") + 10);
  testsupport::WriteProgramFile(H("s.exe"), std::string(bytes.begin(), bytes.end()));
  ProgramRun run = Run("ZRBXRU32", {H("s.exe"), "/y"});
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("\nIt is a self-extracting archive; a repaired copy is a default archive"),
            std::string::npos)
      << run.output;
  const ParsedArchive repaired = testsupport::ParseArchiveFile(H("s (repaired).vyk"));
  EXPECT_TRUE(repaired.ok()) << repaired.Report();
  // The repaired copy has no stub, stores a default archive type and path format, and leaves out
  // the damaged nums.txt.
  EXPECT_EQ(repaired.header.archiveType, 0);
  EXPECT_EQ(repaired.header.pathsFormat, 1);
  EXPECT_EQ(repaired.files.size(), 3u);

  // Plain text has no archive signature, so the utility refuses it with code 2.
  testsupport::WriteProgramFile(H("note.txt"), "not an archive at all, just some words");
  run = Run("ZRBXRU32", {H("note.txt"), "/y"});
  EXPECT_EQ(run.exitCode, 2) << run.output;
  EXPECT_NE(run.output.find("\nThe archive cannot be recovered: the file is not a VYK archive.\n"), std::string::npos)
      << run.output;
  // Code 2 also covers no arguments, "/y" and "/n" given together, and an archive that does not
  // exist.
  EXPECT_EQ(Run("ZRBXRU32", {}).exitCode, 2);
  EXPECT_EQ(Run("ZRBXRU32", {H("note.txt"), "/y", "/n"}).exitCode, 2);
  EXPECT_EQ(Run("ZRBXRU32", {H("missing.vyk")}).exitCode, 2);
}

}  // namespace

namespace {

// The Windows utility (i386) under wine: it checks and repairs the same
// archive the same way, and the Windows console program finds it beside
// itself for /r (which opens it in a console window of its own, not
// watched here).
TEST_F(RepairUtility, WindowsUtilityUnderWine) {
  // The test skips itself without the Windows build or wine, so a Linux-only build still passes.
  const std::string utility = "ZRBXRU32.exe";
  if (!fs::exists(testsupport::BuiltProgram(utility)) || !fs::exists(testsupport::WineLoader(utility)))
    GTEST_SKIP() << "the Windows utility is not built or wine is missing";
  ASSERT_NO_FATAL_FAILURE(Pack(Tree(), "w.vyk"));
  const ParsedArchive a = testsupport::ParseArchiveFile(H("w.vyk"));
  const Bytes damaged = Flip(a.file, FileStart(a, "rand.bin") + 10);
  testsupport::WriteProgramFile(H("w.vyk"), std::string(damaged.begin(), damaged.end()));
  // ProgramPath gives the archive's path in the form the Windows program takes under wine.
  const std::string archive = testsupport::ProgramPath(utility, H("w.vyk"));
  // WineEnvironment replaces the Linux drive mapping that Run would pass.
  ProgramRun run = testsupport::RunProgram(testsupport::BuiltProgram(utility), {archive, "/y"},
                                           testsupport::WineEnvironment(utility), "", root_);
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("\nThe archive is damaged: 3 of 4 files can be recovered.\n"), std::string::npos)
      << run.output;
  EXPECT_NE(
      run.output.find("Repaired archive written: \"" + testsupport::ProgramPath(utility, H("w (repaired).vyk")) + "\""),
      std::string::npos)
      << run.output;
  EXPECT_EQ(Extracted("w (repaired).vyk", "", Tree()),
            (std::set<std::string>{"src/a.txt", "src/empty.txt", "src/sub/nums.txt"}));

  const std::string console = "ZRBX32c.exe";
  // The console program is optional; without it the test ends after the utility's checks.
  if (!fs::exists(testsupport::BuiltProgram(console))) return;
  // "/r" looks for the utility beside the console program, and the "y" on its input answers the
  // prompt.
  run = testsupport::RunProgram(testsupport::BuiltProgram(console),
                                {testsupport::ProgramPath(console, H("w (repaired).vyk")), "/r", "/ini-"},
                                testsupport::WineEnvironment(console), "y", root_);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  // The prompt shows "--> [Y]es", and a failed start would print "Unable to launch".
  EXPECT_NE(run.output.find("--> [Y]es"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Unable to launch"), std::string::npos) << run.output;
}

}  // namespace
