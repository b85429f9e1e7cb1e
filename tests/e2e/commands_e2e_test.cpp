// End-to-end tests of the console commands: the built ZRBX64c and ZRBX32c
// (and their Windows builds under wine) run on small trees in a temporary
// folder mapped as drive C: (for the Windows programs: below wine's drive
// Z:), their standard output (a pipe, so plain text) compared with the exact
// texts.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>
#ifdef ZORBEX_WITH_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/commands_e2e.h"
#include "tests/support/temp_drive.h"

namespace fs = std::filesystem;
using testsupport::ProgramRun;

namespace {

const std::string kBanner =
    "\nQuillmoor archiver for Microsoft Windows (console version)\n"
    "Version 1.0.0, release date 11.06.2026\n\n";

// A file of the standard source tree: its place and content.
struct TreeFile {
  std::string folder;  // relative, '/' separated, ending in '/'
  std::string name;
  std::string content;
};

std::string Repeat(const std::string& text, int count) {
  std::string result;
  for (int i = 0; i < count; ++i) result += text;
  return result;
}

// Enumeration order: each folder's entries by name, subfolders scanned where
// they stand in that order.
const std::vector<TreeFile>& StandardTree() {
  static const std::vector<TreeFile> tree = {
      {"src/", "a.txt", Repeat("alpha beta gamma delta\n", 40)},
      {"src/", "empty.txt", ""},
      {"src/sub/", "b.txt", "bravo"},
      {"src/sub/deep/", "c.txt", Repeat(std::string("\x01\x02\xff\x80 binary", 12), 30)},
  };
  return tree;
}

// Size of the stored stream of the content at the default level of the
// codec the programs are built with (the stored form changes only the first
// byte).
uint64_t StoredSize(const std::string& content) {
  if (content.empty()) return 0;
#ifdef ZORBEX_WITH_LIBDEFLATE
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
  std::vector<uint8_t> out(libdeflate_zlib_compress_bound(compressor, content.size()));
  const size_t length = libdeflate_zlib_compress(compressor, content.data(), content.size(), out.data(), out.size());
  libdeflate_free_compressor(compressor);
  return length;
#else
  uLongf length = compressBound(uLong(content.size()));
  std::vector<Bytef> out(length);
  compress2(out.data(), &length, reinterpret_cast<const Bytef*>(content.data()), uLong(content.size()),
            Z_DEFAULT_COMPRESSION);
  return length;
#endif
}

class CommandsE2E : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    root_ = drive_.host();
    fs::create_directories(root_ + "/home/.local/share");
    if (testsupport::IsWindowsProgram(GetParam())) {
      ASSERT_TRUE(fs::exists(testsupport::WineLoader(GetParam()))) << "no wine loader for " << GetParam();
    }
    ASSERT_TRUE(fs::exists(testsupport::BuiltProgram(GetParam())))
        << testsupport::BuiltProgram(GetParam()) << " has not been built";
  }

  // Host path below the temporary drive.
  std::string H(const std::string& relative) const { return root_ + "/" + relative; }
  // The same path as the program takes and shows it.
  std::string P(const std::string& relative) const { return testsupport::ProgramPath(GetParam(), H(relative)); }
  // Its drive form, as the engine speaks it.
  std::string D(const std::string& relative) const {
    std::string path = testsupport::IsWindowsProgram(GetParam()) ? P(relative) : "C:\\" + relative;
    for (char& c : path)
      if (c == '/') c = '\\';
    return path;
  }
  static bool Exists(const std::string& path) { return fs::exists(testsupport::HostPath(path)); }

  ProgramRun Run(const std::vector<std::string>& arguments, const std::string& input = "") const {
    // C: is the temporary folder; D: maps the rest of the host, so the
    // program's own folder has a drive too.
    const std::vector<std::string> environment = {"ZORBEX_DRIVES=C=" + root_ + ";D=/", "HOME=" + root_ + "/home",
                                                  "XDG_DATA_HOME=" + root_ + "/home/.local/share"};
    return testsupport::RunProgram(testsupport::BuiltProgram(GetParam()), arguments, environment, input, root_);
  }

  // The output after the banner (which must come first).
  static std::string Body(const ProgramRun& run) {
    EXPECT_EQ(run.output.substr(0, kBanner.size()), kBanner);
    return run.output.size() >= kBanner.size() ? run.output.substr(kBanner.size()) : run.output;
  }

  void MakeTree(const std::vector<TreeFile>& tree) const {
    for (const auto& f : tree) testsupport::WriteProgramFile(H(f.folder + f.name), f.content);
  }

  // Expected list line of a file of the tree as stored with relative paths.
  std::string ListLine(const TreeFile& f) const {
    std::string folder = "\\" + f.folder;
    for (char& c : folder)
      if (c == '/') c = '\\';
    const uint64_t before = f.content.size();
    const uint64_t after = StoredSize(f.content);
    const uint64_t ratio = before == 0 ? 100 : after * 100 / before;
    const double created = platform::GetCreationTime(H(f.folder + f.name));
    return folder + f.name + ", " + std::to_string(before) + "/" + std::to_string(after) + "/" + std::to_string(ratio) +
           ", " + testsupport::ProgramDateText(GetParam(), created) + ", -a--";
  }

  std::string CompressingLine(const TreeFile& f) const {
    const std::string path = P(f.folder + f.name);
    const uint64_t before = f.content.size();
    const uint64_t after = StoredSize(f.content);
    return "Compressing: " + path + " - Ok (" + std::to_string(before) + " B, " + std::to_string(after) + " B, " +
           (before == 0 ? std::string("100") : std::to_string(after * 100 / before)) + " %)\n";
  }

  std::string AddHeader(const std::string& source, const std::string& destination) const {
    return "\nAdding files from \"" + source + "\" to archive file \"" + destination + "\".\n";
  }

  // Packs the standard tree into the archive; the run must succeed.
  void AddStandardTree(const std::string& archive, std::vector<std::string> extra = {}) {
    MakeTree(StandardTree());
    std::vector<std::string> args = {P("src"), archive, "/a", "/ini-"};
    args.insert(args.end(), extra.begin(), extra.end());
    ProgramRun run = Run(args);
    ASSERT_EQ(run.exitCode, 0) << run.output;
  }

  testsupport::TempDrive drive_;
  std::string root_;
};

// Default archive through the default ZORBEX.INI beside the programs: add,
// test, list and extract give back the identical tree.
TEST_P(CommandsE2E, AddTestListExtractRoundTrip) {
  MakeTree(StandardTree());
  const std::string archive = P("a.vyk");
  ProgramRun add = Run({P("src"), archive, "/a"});
  std::string expected = AddHeader(P("src"), archive);
  for (const auto& f : StandardTree()) expected += CompressingLine(f);
  expected += "\nINFORMATION: Archive file created.\n";
  EXPECT_EQ(Body(add), expected);
  EXPECT_EQ(add.exitCode, 0);

  ProgramRun test = Run({archive, "/t"});
  EXPECT_EQ(Body(test), "\nTesting file \"" + archive + "\" - Archive file structures seems to be correct.\n");
  EXPECT_EQ(test.exitCode, 0);

  ProgramRun list = Run({archive, "/l"});
  expected = "\nView of file \"" + archive +
             "\":\nArchive file contains following files:\n"
             "[Index, Path, Size [B]/Size (compressed) [B]/Ratio [%], Date, Attributes]\n\n";
  for (size_t i = 0; i < StandardTree().size(); ++i)
    expected += "(" + std::to_string(i) + "). " + ListLine(StandardTree()[i]) + "\n";
  EXPECT_EQ(Body(list), expected);
  EXPECT_EQ(list.exitCode, 0);

  ProgramRun extract = Run({archive, P("out"), "/x"});
  const std::string body = Body(extract);
  EXPECT_EQ(body.substr(0, body.find('\n', 1) + 1), "\nExtracting file \"" + archive + "\":\n");
  EXPECT_NE(body.find("Extracting: "), std::string::npos);
  EXPECT_TRUE(body.ends_with("\nINFORMATION: Archive file extracted.\n")) << body;
  EXPECT_EQ(extract.exitCode, 0);
  EXPECT_EQ(testsupport::SnapshotTree(P("out/src")), testsupport::SnapshotTree(P("src")));
}

// Each SFX type makes an executable archive that extracts to the same tree.
TEST_P(CommandsE2E, SFXArchivesOfEveryTypeExtract) {
  MakeTree(StandardTree());
  for (int type = 1; type <= 4; ++type) {
    SCOPED_TRACE(type);
    const std::string archive = P("sfx" + std::to_string(type) + ".exe");
    ProgramRun add = Run({P("src"), archive, "/a", "/at=" + std::to_string(type), "/ini-"});
    EXPECT_TRUE(Body(add).ends_with("\nINFORMATION: Archive file created.\n")) << add.output;
    EXPECT_EQ(add.exitCode, 0);
    EXPECT_EQ(testsupport::ReadProgramFile(archive).substr(0, 2), "MZ");

    const std::string out = "out" + std::to_string(type);
    ProgramRun extract = Run({archive, P(out), "/x", "/ini-"});
    EXPECT_TRUE(Body(extract).ends_with("\nINFORMATION: Archive file extracted.\n")) << extract.output;
    EXPECT_EQ(extract.exitCode, 0);
    EXPECT_EQ(testsupport::SnapshotTree(P(out + "/src")), testsupport::SnapshotTree(P("src")));
  }
}

// A protected archive: round trip with the password, a wrong password (its
// first half differs: only that half makes the key) stops at the first segment, the list needs none, the information shows RC4.
TEST_P(CommandsE2E, PasswordProtectedArchive) {
  const std::string archive = P("p.vyk");
  AddStandardTree(archive, {"/pwd=secret12"});

  ProgramRun extract = Run({archive, P("out"), "/x", "/pwd=secret12", "/ini-"});
  EXPECT_EQ(extract.exitCode, 0) << extract.output;
  EXPECT_EQ(testsupport::SnapshotTree(P("out/src")), testsupport::SnapshotTree(P("src")));

  ProgramRun wrong = Run({archive, P("wrong"), "/x", "/pwd=wrongpass", "/ini-"});
  EXPECT_TRUE(Body(wrong).ends_with("\nERROR(49): Data checksum mismatch.\n")) << wrong.output;
  EXPECT_EQ(wrong.exitCode, 1);

  ProgramRun list = Run({archive, "/l", "/ini-"});
  EXPECT_NE(list.output.find("(3). " + ListLine(StandardTree()[3]) + "\n"), std::string::npos) << list.output;
  EXPECT_EQ(list.exitCode, 0);

  ProgramRun info = Run({archive, "/i", "/ini-"});
  EXPECT_NE(info.output.find("| Password protection    |                     Yes (RC4) |\n"), std::string::npos)
      << info.output;
}

// Refusals of the add command that create nothing.
TEST_P(CommandsE2E, AddRefusalsCreateNoArchive) {
  MakeTree(StandardTree());
  const std::string archive = P("r.vyk");
  const std::string header = AddHeader(P("src"), archive);
  struct Case {
    std::vector<std::string> switches;
    std::string expectedAfterHeader;
  };
  const std::vector<Case> cases = {
      {{"/pwd=1234567"}, "WARNING: Entered password is weak. Use stronger password with length at least 8 chars.\n"},
      // Longer than the cipher's key: refused before anything is written,
      // not met as an unhandled error at the first segment.
      {{"/pwd=" + std::string(257, 'p')},
       "WARNING: Entered password is too long. Use password with length at most 256 chars.\n"},
      {{"/pwd=" + Repeat("\xC3\xA9", 257)},
       "WARNING: Entered password is too long. Use password with length at most 256 chars.\n"},
      {{"/sfxrun=\"\""},
       "\nINFORMATION: Files selected to be executed in SFX archive:\n\n"
       "WARNING: List of files to be executed in SFX archive seems to be empty.\n"},
      {{"/at=1", "/sfxrun=" + P("src/nothere.exe")},
       "\nINFORMATION: Files selected to be executed in SFX archive:\n\n1.) " + P("src/nothere.exe") +
           "\n\nERROR(5): Unable to set \"EXECUTABLE\" flag for one or more file(s).\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.switches[0]);
    std::vector<std::string> args = {P("src"), archive, "/a", "/ini-"};
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    ProgramRun run = Run(args);
    EXPECT_EQ(Body(run), header + c.expectedAfterHeader);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(Exists(archive));
    for (const auto& entry : fs::directory_iterator(H(""))) EXPECT_NE(entry.path().extension(), ".dbg") << entry.path();
  }
  // The longest password the key holds makes an archive that extracts.
  const std::string longest = "/pwd=" + Repeat("\xC3\xA9", 256);
  ASSERT_EQ(Run({P("src"), archive, "/a", "/ini-", longest}).exitCode, 0);
  ASSERT_EQ(Run({archive, P("out"), "/x", "/ini-", longest}).exitCode, 0);
  EXPECT_EQ(testsupport::SnapshotTree(P("out/src")), testsupport::SnapshotTree(P("src")));
}

// An SFX run list naming an archived file (typed as a host path) marks it.
TEST_P(CommandsE2E, SFXRunListNamingAnArchivedFileIsMarked) {
  MakeTree(StandardTree());
  ProgramRun run = Run({P("src"), P("run.exe"), "/a", "/at=3", "/sfxrun=" + P("src/sub/b.txt"), "/ini-"});
  EXPECT_NE(run.output.find("\n1.) " + P("src/sub/b.txt") + "\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("DEBUG >>> INFORMATION: File \"b.txt\" was found within files that will be stored in "
                            "archive. SFX attribute will be set."),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.exitCode, 0);
}

TEST_P(CommandsE2E, AddWithoutOverwriteKeepsExistingDestination) {
  MakeTree(StandardTree());
  const std::string archive = P("keep.vyk");
  testsupport::WriteProgramFile(archive, "keep");
  ProgramRun run = Run({P("src"), archive, "/a", "/o-", "/ini-"});
  EXPECT_EQ(Body(run),
            AddHeader(P("src"), archive) + "\nERROR(3): Destination file already exists, not allowed to delete it.\n");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(testsupport::ReadProgramFile(archive), "keep");
}

TEST_P(CommandsE2E, MSDOSArchiveTypeFallsBackToDefault) {
  MakeTree(StandardTree());
  const std::string archive = P("dos.vyk");
  ProgramRun run = Run({P("src"), archive, "/a", "/at=5", "/ini-"});
  const std::string body = Body(run);
  const std::string expectedStart = AddHeader(P("src"), archive) +
                                    "WARNING: MS-DOS SFX stub is not supported in current version of the program.\n"
                                    "          Reseting to \"Default\" archive type.\n" +
                                    CompressingLine(StandardTree()[0]);
  EXPECT_EQ(body.substr(0, expectedStart.size()), expectedStart);
  EXPECT_TRUE(body.ends_with("\nINFORMATION: Archive file created.\n")) << body;
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(testsupport::ReadProgramFile(archive).substr(0, 4), "VYK!");
}

// A file of 2 GiB (sparse) cannot be archived: the enumeration refuses it.
TEST_P(CommandsE2E, FileOfTwoGiBIsRefused) {
  fs::create_directories(H("big"));
  testsupport::WriteProgramFile(P("big/huge.bin"), "");
  ASSERT_EQ(truncate(H("big/huge.bin").c_str(), int64_t(1) << 31), 0);
  const std::string archive = P("big.vyk");
  ProgramRun run = Run({P("big"), archive, "/a", "/ini-"});
  EXPECT_EQ(Body(run),
            AddHeader(P("big"), archive) + "\nERROR(4): Error while creating folders/files list for compression.\n");
  EXPECT_EQ(run.exitCode, 1);
}

TEST_P(CommandsE2E, TestOfDamagedArchiveReportsTheNumber) {
  const std::string archive = P("d.vyk");
  AddStandardTree(archive);
  std::string bytes = testsupport::ReadProgramFile(archive);
  bytes[30] = char(bytes[30] ^ 0x5A);  // inside the header, behind the signature
  testsupport::WriteProgramFile(archive, bytes);
  ProgramRun run = Run({archive, "/t", "/ini-"});
  EXPECT_EQ(Body(run), "\nTesting file \"" + archive +
                           "\" - Error(s) found in archive file. (15)\n\nERROR(15): Data checksum mismatch.\n");
  EXPECT_EQ(run.exitCode, 1);
}

// Lists of an archive without files and of one with a single file.
TEST_P(CommandsE2E, ListOfArchivesWithNoneAndOneFile) {
  fs::create_directories(H("nofiles/inner"));
  ProgramRun add = Run({P("nofiles"), P("none.vyk"), "/a", "/ini-"});
  ASSERT_EQ(add.exitCode, 0) << add.output;
  ProgramRun none = Run({P("none.vyk"), "/l", "/ini-"});
  EXPECT_EQ(Body(none),
            "\nView of file \"" + P("none.vyk") + "\":\nINFORMATION: Archive file contains no file(s) to display.\n");
  EXPECT_EQ(none.exitCode, 0);

  const TreeFile single{"one/", "only.txt", "just one file"};
  MakeTree({single});
  add = Run({P("one"), P("one.vyk"), "/a", "/ini-"});
  ASSERT_EQ(add.exitCode, 0) << add.output;
  ProgramRun one = Run({P("one.vyk"), "/l", "/ini-"});
  EXPECT_EQ(Body(one), "\nView of file \"" + P("one.vyk") +
                           "\":\nArchive file contains following files:\n"
                           "[Index, Path, Size [B]/Size (compressed) [B]/Ratio [%], Date, Attributes]\n\n(0). " +
                           ListLine(single) + "\n");

  ProgramRun missing = Run({P("nothere.vyk"), "/l", "/ini-"});
  EXPECT_EQ(Body(missing), "\nView of file \"" + P("nothere.vyk") +
                               "\":\nERROR: Error extracting data from file. (1)\n\nERROR(1): File not found.\n");
  EXPECT_EQ(missing.exitCode, 1);
}

// Find: names from the destination path, whole names compared without
// regard to case, folder parts never match.
TEST_P(CommandsE2E, FindMatchesWholeNamesIgnoringCase) {
  const std::string archive = P("f.vyk");
  AddStandardTree(archive);
  const auto& tree = StandardTree();
  ProgramRun run = Run({archive, "A.TXT;deep\\c.txt;missing.bin;c.txt;*.txt", "/f", "/ini-"});
  EXPECT_EQ(Body(run), "\nFinding file(s) in \"" + archive + "\" archive file:\n" + "\nSearching for \"A.TXT\"\n--> " +
                           ListLine(tree[0]) +
                           "\nSearching for \"deep\\c.txt\" - Not found.\n"
                           "\nSearching for \"missing.bin\" - Not found.\n"
                           "\nSearching for \"c.txt\"\n--> " +
                           ListLine(tree[3]) +
                           "\nSearching for \"*.txt\" - Not found.\n"
                           "\nTotal 2 files found matching search criteria.\n");
  EXPECT_EQ(run.exitCode, 0);

  // Letters of every script fold, not only ASCII ones.
  const std::vector<TreeFile> unicode = {{"u/", "fïle_ж.txt", "u"}, {"u/", "ΣΟΦΙΑ.md", "s"}};
  MakeTree(unicode);
  const std::string unicodeArchive = P("u.vyk");
  ASSERT_EQ(Run({P("u"), unicodeArchive, "/a", "/ini-"}).exitCode, 0);
  ProgramRun folded = Run({unicodeArchive, "FÏLE_Ж.TXT;σοφια.MD;file_ж.txt", "/f", "/ini-"});
  EXPECT_NE(folded.output.find("Searching for \"FÏLE_Ж.TXT\"\n--> \\u\\fïle_ж.txt, "), std::string::npos)
      << folded.output;
  EXPECT_NE(folded.output.find("Searching for \"σοφια.MD\"\n--> \\u\\ΣΟΦΙΑ.md, "), std::string::npos) << folded.output;
  EXPECT_NE(folded.output.find("Searching for \"file_ж.txt\" - Not found."), std::string::npos);
  EXPECT_NE(folded.output.find("Total 2 files found"), std::string::npos);

  ProgramRun none = Run({archive, "\"\"", "/f", "/ini-"});
  EXPECT_EQ(Body(none), "\nFinding file(s) in \"" + archive +
                            "\" archive file:\nERROR: No file(s) specified to find inside archive file.\n");
  EXPECT_EQ(none.exitCode, 1);
}

TEST_P(CommandsE2E, PredictSizeUnits) {
  testsupport::WriteProgramFile(P("p999/x.txt"), std::string(999, 'x'));
  testsupport::WriteProgramFile(P("p1000/x.txt"), std::string(1000, 'x'));
  ProgramRun small = Run({P("p999"), "/p", "/ini-"});
  EXPECT_EQ(Body(small), "\nReading folder structure of \"" + P("p999") +
                             "\" ...\n\nINFORMATION:\n"
                             "Partial size of data/files in folder = 999 [B]\n"
                             "Predicted size of data/files after compression = 549 [B]\n");
  EXPECT_EQ(small.exitCode, 0);
  ProgramRun large = Run({P("p1000"), "/p", "/ini-"});
  EXPECT_EQ(Body(large), "\nReading folder structure of \"" + P("p1000") +
                             "\" ...\n\nINFORMATION:\n"
                             "Partial size of data/files in folder = 1000 [B] = 1 [KB]\n"
                             "Predicted size of data/files after compression = 550 [B]\n");
  ProgramRun missing = Run({P("nowhere"), "/p", "/ini-"});
  EXPECT_EQ(Body(missing), "\nReading folder structure of \"" + P("nowhere") +
                               "\" ...\nERROR: No folder found with name \"" + P("nowhere") + "\". (0)\n");
  EXPECT_EQ(missing.exitCode, 1);
}

// Default to SFX and back gives the same bytes; type 0 and the archive itself
// as destination are refused.
TEST_P(CommandsE2E, ConversionsRoundTripAndRefusals) {
  const std::string archive = P("c.vyk");
  AddStandardTree(archive);
  const std::string original = testsupport::ReadProgramFile(archive);
  const std::string sfx = P("c.exe"), back = P("back.vyk");

  ProgramRun toSFX = Run({archive, sfx, "/d2sfx", "/at=1", "/ini-"});
  EXPECT_EQ(Body(toSFX), "\nConverting default *.VYK archive \"" + archive + "\" to SFX archive file \"" + sfx +
                             "\".\n\nINFORMATION: *.VYK archive file was converted successfuly to SFX archive.\n");
  EXPECT_EQ(toSFX.exitCode, 0);
  ProgramRun toDefault = Run({sfx, back, "/sfx2d", "/ini-"});
  EXPECT_EQ(Body(toDefault),
            "\nConverting SFX archive \"" + sfx + "\" to default *.VYK archive file \"" + back +
                "\".\n\nINFORMATION: *.VYK SFX archive file was converted successfuly to *.VYK archive.\n");
  EXPECT_EQ(toDefault.exitCode, 0);
  EXPECT_EQ(testsupport::ReadProgramFile(back), original);

  ProgramRun typeZero = Run({archive, P("z.exe"), "/d2sfx", "/ini-"});
  EXPECT_EQ(Body(typeZero),
            "\nConverting default *.VYK archive \"" + archive + "\" to SFX archive file \"" + P("z.exe") +
                "\".\n\nERROR: You are trying to convert *.VYK archive to SFX archive, but destination\n"
                "       archive type is actually set to \"Default\" archive.\n"
                "       Please specify destination SFX archive type by using /at=[%sfxmodule%]\n"
                "       command line switch.\n");
  EXPECT_EQ(typeZero.exitCode, 1);
  EXPECT_FALSE(Exists(P("z.exe")));

  ProgramRun itself = Run({archive, archive, "/d2sfx", "/at=2", "/ini-"});
  EXPECT_TRUE(
      Body(itself).ends_with("\nERROR: Error occured while converting *.VYK archive file to SFX archive. (16)\n"))
      << itself.output;
  EXPECT_EQ(itself.exitCode, 1);
  EXPECT_EQ(testsupport::ReadProgramFile(archive), original);

  ProgramRun notSFX = Run({archive, P("n.vyk"), "/sfx2d", "/ini-"});
  EXPECT_TRUE(Body(notSFX).ends_with("\nERROR: Error occured while converting *.VYK SFX file to *.VYK archive. (3)\n"))
      << notSFX.output;
  EXPECT_EQ(notSFX.exitCode, 1);
}

// A row of the information table: the value right-aligned, a longer value
// not cut.
std::string InfoRow(const std::string& label, const std::string& value) {
  return "| " + label + std::string(22 - label.size(), ' ') + " | " +
         std::string(value.size() < 29 ? 29 - value.size() : 0, ' ') + value + " |\n";
}

TEST_P(CommandsE2E, InformationTable) {
  // Only empty files: the ratio is 0 (no division by a zero total).
  testsupport::WriteProgramFile(P("zero/e1.txt"), "");
  testsupport::WriteProgramFile(P("zero/e2.txt"), "");
  const std::string archive = P("zero.vyk");
  ASSERT_EQ(Run({P("zero"), archive, "/a", "/ini-"}).exitCode, 0);
  ProgramRun run = Run({archive, "/i", "/ini-"});
  const std::string border = "+------------------------+-------------------------------+\n";
  EXPECT_EQ(Body(run), "\nDisplay information on archive file \"" + archive + "\":\n" + "\nFile \"" + archive +
                           "\" has following attributes:\n\n" + border +
                           "| Description            | Value                         |\n" + border +
                           InfoRow("Archive version", "1.0.0") + InfoRow("Total files in archive", "2") +
                           InfoRow("Data size (normal)", "0 [B]") + InfoRow("Data size (compressed)", "0 [B]") +
                           InfoRow("Compression ratio", "0 %") + InfoRow("Archive type", "Default archive") +
                           InfoRow("Password protection", "No") + InfoRow("Compression method", "Default") +
                           InfoRow("Paths format", "Relative paths stored") + border);
  EXPECT_EQ(run.exitCode, 0);

  // An SFX archive with absolute paths, and the totals of the standard tree.
  const std::string sfx = P("abs.exe");
  AddStandardTree(sfx, {"/at=2", "/ap"});
  run = Run({sfx, "/i", "/ini-"});
  uint64_t normal = 0, compressed = 0;
  for (const auto& f : StandardTree()) normal += f.content.size(), compressed += StoredSize(f.content);
  const std::string body = Body(run);
  for (const std::string& row :
       {InfoRow("Total files in archive", "4"), InfoRow("Data size (normal)", std::to_string(normal) + " [B]"),
        InfoRow("Data size (compressed)", std::to_string(compressed) + " [B]"),
        InfoRow("Compression ratio", std::to_string(compressed * 100 / normal) + " %"),
        InfoRow("Archive type", "SFX archive (Win32 GUI subsystem)"), InfoRow("Paths format", "Absolute paths stored")})
    EXPECT_NE(body.find(row), std::string::npos) << row << body;
}

// Repair answered N ends the run: the test command after it never runs.
TEST_P(CommandsE2E, RepairAnsweredNoEndsTheRun) {
  const std::string archive = P("r.vyk");
  AddStandardTree(archive);
  const std::string stars(68, '*');
  ProgramRun run = Run({archive, "/r", "/t", "/mt", "/ini-"}, "xn");
  EXPECT_EQ(Body(run), "\n" + stars + "\n* Launching Zorbex Reconstruction Utility application.             *\n" +
                           stars + "\n\nContinue [Yes/No]? --> [N]o\n");
  EXPECT_EQ(run.exitCode, 0);
}

// Repair answered Y runs the reconstruction utility beside the program on
// the archive; on Linux in the same terminal, so its report is part of the
// run's output and the run waits for it.  (The Windows programs open it in a
// console window of its own; the wine tests start it there.)
TEST_P(CommandsE2E, RepairAnsweredYesRunsTheUtility) {
  if (testsupport::IsWindowsProgram(GetParam())) GTEST_SKIP() << "the utility opens a window of its own";
  const std::string archive = P("r.vyk");
  AddStandardTree(archive);
  ProgramRun run = Run({archive, "/r", "/ini-"}, "y");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const std::string body = Body(run);
  EXPECT_NE(body.find("Continue [Yes/No]? --> [Y]es\nZorbex Reconstruction Utility\nChecking \"" + archive +
                      "\"\nThe archive is intact: 4 files, 3 folders, every byte checked.\n"),
            std::string::npos)
      << body;
  EXPECT_EQ(body.find("ERROR"), std::string::npos) << body;
}

// Erase of one file: the answer line's first letter counts, other lines are
// ignored, and the end of input counts as Quit.
TEST_P(CommandsE2E, EraseFileAnswers) {
  struct Case {
    std::string input, expectedAnswer;
    bool deleted;
  };
  const std::vector<Case> cases = {
      {"y\n", "(Yes)\nINFORMATION: File was deleted.\n", true},
      {"maybe\n\nn\n", "(No)\n", false},
      {"Quit now\n", "(Quit)\n", false},
      {"", "(Quit)\n", false},
  };
  const std::string victim = P("victim.txt");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    testsupport::WriteProgramFile(victim, "bye");
    ProgramRun run = Run({victim, "/e", "/ini-"}, c.input);
    EXPECT_EQ(Body(run), "\nDelete folder(s)/file(s) \"" + victim +
                             "\":\n\nWARNING: Are you sure want to delete file \"" + victim + "\" ? [Yes/No/Quit] " +
                             c.expectedAnswer);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(Exists(victim), !c.deleted);
  }
}

// Erase of a folder moves its tree to the trash of the (temporary) home.
TEST_P(CommandsE2E, EraseFolderAnsweredYes) {
  MakeTree(StandardTree());
  ProgramRun run = Run({P("src"), "/e", "/ini-"}, "yes\n");
  EXPECT_EQ(Body(run), "\nDelete folder(s)/file(s) \"" + P("src") +
                           "\":\n\nWARNING: Are you sure want to delete folder \"" + P("src") +
                           "\" ? [Yes/No/Quit] (Yes)\nINFORMATION: Folder was deleted.\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_FALSE(Exists(P("src")));
  EXPECT_EQ(testsupport::ReadProgramFile(P("home/.local/share/Trash/files/src/sub/b.txt")), "bravo");
}

// A list (relative paths here, against the program's current folder): a
// file, a missing item and a folder.
TEST_P(CommandsE2E, EraseListWithMissingItem) {
  testsupport::WriteProgramFile(P("a.txt"), "a");
  testsupport::WriteProgramFile(P("dir/inner/b.txt"), "b");
  const std::string list = "a.txt;missing;dir";
  ProgramRun run = Run({list, "/e", "/ini-"}, "Y\n");
  EXPECT_EQ(Body(run), "\nDelete folder(s)/file(s) \"" + list +
                           "\":\n\nWARNING: Are you sure want to delete folder(s)/file(s) \"" + list +
                           "\" ? [Yes/No/Quit] (Yes)\nDeleting file \"a.txt\" - Deleted.\n"
                           "Object not found \"missing\".Deleting folder \"dir\" - Deleted.\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_FALSE(Exists(P("a.txt")));
  EXPECT_FALSE(Exists(P("dir")));

  testsupport::WriteProgramFile(P("a.txt"), "a");
  run = Run({"a.txt;dir", "/e", "/ini-"}, "n\n");
  EXPECT_TRUE(Body(run).ends_with("[Yes/No/Quit] (No)\n")) << run.output;
  EXPECT_TRUE(Exists(P("a.txt")));
}

// What a person reads: a place on this host as the host names it, a path
// the user typed as typed (here relative to the program's current folder),
// and a path stored in an archive as stored.  No drive-form path appears
// anywhere else, although the engine works with them throughout.
TEST_P(CommandsE2E, PrintedPathsAreHostPathsTypedPathsAsTyped) {
  MakeTree(StandardTree());
  std::vector<ProgramRun> hostOnly;
  auto body = [&](const ProgramRun& run) {
    hostOnly.push_back(run);
    return Body(run);
  };

  std::string expected = AddHeader("src", "a.vyk");
  for (const auto& f : StandardTree()) expected += CompressingLine(f);
  EXPECT_EQ(body(Run({"src", "a.vyk", "/a", "/ini-"})), expected + "\nINFORMATION: Archive file created.\n");

  EXPECT_EQ(body(Run({"a.vyk", "/t", "/ini-"})),
            "\nTesting file \"a.vyk\" - Archive file structures seems to be correct.\n");

  expected = "\nExtracting file \"a.vyk\":\n";
  for (const auto& f : StandardTree()) expected += "Extracting: " + P("out/" + f.folder + f.name) + " - Ok.\n";
  EXPECT_EQ(body(Run({"a.vyk", "out", "/x", "/ini-"})), expected + "\nINFORMATION: Archive file extracted.\n");

  EXPECT_EQ(body(Run({"a.vyk", "a.exe", "/d2sfx", "/at=1", "/ini-"})),
            "\nConverting default *.VYK archive \"a.vyk\" to SFX archive file \"a.exe\".\n\n"
            "INFORMATION: *.VYK archive file was converted successfuly to SFX archive.\n");
  EXPECT_EQ(body(Run({"a.exe", "b.vyk", "/sfx2d", "/ini-"})),
            "\nConverting SFX archive \"a.exe\" to default *.VYK archive file \"b.vyk\".\n\n"
            "INFORMATION: *.VYK SFX archive file was converted successfuly to *.VYK archive.\n");

  // A failing add names the archive's place; the header keeps the typed text.
  EXPECT_EQ(body(Run({"src", "nodir/x.vyk", "/a", "/ini-"})),
            AddHeader("src", "nodir/x.vyk") + "\nERROR(5): Unable to create file. (\"" + P("nodir/x.vyk") + "\")\n");

  // A link inside the destination is refused by its place on this host (wine
  // shows a host link to the Windows programs as the folder it leads to).
  if (!testsupport::IsWindowsProgram(GetParam())) {
    fs::create_directories(H("out2"));
    fs::create_directory_symlink(H("elsewhere"), H("out2/src"));
    EXPECT_EQ(
        body(Run({"a.vyk", "out2", "/x", "/ini-"})),
        "\nExtracting file \"a.vyk\":\n\nERROR(54): Unsafe path in archive, refused (\"" + P("out2/src/") + "\").\n");
  }

  const std::string predicted = body(Run({"src", "/p", "/ini-"}));
  EXPECT_TRUE(predicted.starts_with("\nReading folder structure of \"src\" ...\n")) << predicted;

  EXPECT_EQ(body(Run({"out", "/e", "/ini-"}, "Y\n")),
            "\nDelete folder(s)/file(s) \"out\":\n\nWARNING: Are you sure want to delete folder \"out\" ? "
            "[Yes/No/Quit] (Yes)\nINFORMATION: Folder was deleted.\n");

  for (const ProgramRun& run : hostOnly) {
    EXPECT_EQ(run.output.find("C:\\"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("D:\\"), std::string::npos) << run.output;
  }

  // Stored absolute paths stay as stored in the list and find lines, while
  // the files they came from are named by their host paths.
  const ProgramRun absolute = Run({"src", "abs.vyk", "/a", "/ap", "/ini-"});
  EXPECT_NE(absolute.output.find("Compressing: " + P("src/sub/b.txt") + " - Ok ("), std::string::npos)
      << absolute.output;
  const std::string list = Body(Run({"abs.vyk", "/l", "/ini-"}));
  EXPECT_NE(list.find("\n(2). " + D("src/sub/b.txt") + ", 5/"), std::string::npos) << list;
  const std::string found = Body(Run({"abs.vyk", "b.txt", "/f", "/ini-"}));
  EXPECT_NE(found.find("\n--> " + D("src/sub/b.txt") + ", 5/"), std::string::npos) << found;
}

// '~' is the console's colour marker, and a character of many real paths
// ("~backup", "PROGRA~1"): in the paths and names of every message it is
// printed, so that the path a person reads is the real one.
TEST_P(CommandsE2E, PathsWithTheMarkerCharacterArePrintedWhole) {
  testsupport::WriteProgramFile(P("~src~/a~b.txt"), "tilde");
  testsupport::WriteProgramFile(P("~src~/~sub/c.txt"), "");
  const std::string source = P("~src~"), archive = P("~backup/x~1.vyk"), sfx = P("~backup/x~2.exe"),
                    back = P("~backup/x~3.vyk");
  fs::create_directories(H("~backup"));
  const std::vector<TreeFile> tree = {{"~src~/", "a~b.txt", "tilde"}, {"~src~/~sub/", "c.txt", ""}};

  std::string expected = AddHeader(source, archive);
  for (const auto& f : tree) expected += CompressingLine(f);
  EXPECT_EQ(Body(Run({source, archive, "/a", "/ini-"})), expected + "\nINFORMATION: Archive file created.\n");

  EXPECT_EQ(Body(Run({archive, "/t", "/ini-"})),
            "\nTesting file \"" + archive + "\" - Archive file structures seems to be correct.\n");

  expected = "\nExtracting file \"" + archive + "\":\n";
  for (const auto& f : tree) expected += "Extracting: " + P("~out~/" + f.folder + f.name) + " - Ok.\n";
  EXPECT_EQ(Body(Run({archive, P("~out~"), "/x", "/ini-"})), expected + "\nINFORMATION: Archive file extracted.\n");
  EXPECT_EQ(testsupport::SnapshotTree(P("~out~/~src~")), testsupport::SnapshotTree(source));

  EXPECT_EQ(Body(Run({archive, sfx, "/d2sfx", "/at=1", "/ini-"})),
            "\nConverting default *.VYK archive \"" + archive + "\" to SFX archive file \"" + sfx +
                "\".\n\nINFORMATION: *.VYK archive file was converted successfuly to SFX archive.\n");
  EXPECT_EQ(Body(Run({sfx, back, "/sfx2d", "/ini-"})),
            "\nConverting SFX archive \"" + sfx + "\" to default *.VYK archive file \"" + back +
                "\".\n\nINFORMATION: *.VYK SFX archive file was converted successfuly to *.VYK archive.\n");

  // Numbered messages of the engine name their paths whole.
  EXPECT_EQ(Body(Run({source, P("~no~/x.vyk"), "/a", "/ini-"})),
            AddHeader(source, P("~no~/x.vyk")) + "\nERROR(5): Unable to create file. (\"" + P("~no~/x.vyk") + "\")\n");

  const std::string found = Body(Run({archive, "A~B.TXT", "/f", "/ini-"}));
  EXPECT_NE(found.find("\nSearching for \"A~B.TXT\"\n--> \\~src~\\a~b.txt, 5/"), std::string::npos) << found;
  const std::string information = Body(Run({archive, "/i", "/ini-"}));
  EXPECT_NE(information.find("\nFile \"" + archive + "\" has following attributes:\n"), std::string::npos)
      << information;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Programs, CommandsE2E, ::testing::ValuesIn(testsupport::ConsolePrograms()),
                         testsupport::ProgramName);
