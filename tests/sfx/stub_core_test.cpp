// What the self-extractor stubs do whatever their window, run here on the
// archiver's own reader: switches, the default destination, the archive
// check, extraction and the programs started afterwards; and the four stubs
// the build packs into the module library.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/creation.h"
#include "engine/format.h"
#include "engine/exe_header.h"
#include "engine/sfx_modules.h"
#include "engine/state.h"
#include "platform/platform.h"
#include "sfx/stub_core.h"
#include "tests/support/reader_archive_edit.h"
#include "tests/support/temp_drive.h"

namespace {

using Options = engine::TZorbexSFXStubCommandLineOptions;

// With no arguments the parser keeps the defaults: overwrite and folder creation are on, there is
// no password and silent mode is 0. The same record is then filled from one command line. Switches
// may start with / or -, and their names match in any case (DST, Pwd, S). A value is everything
// after the first '=', so D:\Out=1 stays whole. /o- clears the overwrite flag and -m- clears the
// folder-creation flag.
TEST(StubCommandLineTest, SwitchesFillTheOptionsRecord) {
  Options o;
  ASSERT_EQ(sfxstub::ParseStubCommandLine({}, o), "");
  EXPECT_TRUE(o.SFXCommandForceOverwriteDestinationFileIfExist);
  EXPECT_TRUE(o.SFXCommandForceCreateDirectoryStructuresIfDoesNotExist);
  EXPECT_FALSE(o.SFXUsePassword);
  EXPECT_EQ(o.SFXSilentMode, 0);

  ASSERT_EQ(
      sfxstub::ParseStubCommandLine(
          {"/src=C:\\a b.exe", "-DST=D:\\Out=1", "/Pwd=pass word", "/o-", "-m-", "/run=setup.exe", "/S", "/?"}, o),
      "");
  EXPECT_EQ(o.SFXSourcePath, "C:\\a b.exe");
  EXPECT_EQ(o.SFXDestinationPath, "D:\\Out=1");
  EXPECT_TRUE(o.SFXUsePassword);
  EXPECT_EQ(o.SFXUserPassword, "pass word");
  EXPECT_FALSE(o.SFXCommandForceOverwriteDestinationFileIfExist);
  EXPECT_FALSE(o.SFXCommandForceCreateDirectoryStructuresIfDoesNotExist);
  EXPECT_EQ(o.SFXArchiveApplicationToRun, "setup.exe");
  EXPECT_EQ(o.SFXSilentMode, 1);
  EXPECT_TRUE(o.SFXCommandDisplayHelp);

  // Error cases. /dst and /pwd need a non-empty value. A known name given with a value it does not
  // take, and an unknown name with a value, are echoed as "/name=..." so the value itself (such as
  // a password) never appears in the message. A bare argument without a switch prefix is refused.
  // Control characters are written as \xNN escapes.
  const struct {
    std::vector<std::string> arguments;
    const char* error;
  } bad[] = {
      {{"/dst"}, "ERROR: Switch /dst= needs a value. Use /? for help."},
      {{"/pwd="}, "ERROR: Switch /pwd= needs a value. Use /? for help."},
      {{"/x"}, "ERROR: Unknown switch \"/x\". Use /? for help."},
      {{"/s=1"}, "ERROR: Unknown switch \"/s=...\". Use /? for help."},
      {{"/password=secret words"}, "ERROR: Unknown switch \"/password=...\". Use /? for help."},
      {{"/o"}, "ERROR: Unknown switch \"/o\". Use /? for help."},
      {{"C:\\Out"}, "ERROR: Unknown argument \"C:\\Out\". Use /? for help."},
      {{"/\x1b[2J"}, "ERROR: Unknown switch \"/\\x1B[2J\". Use /? for help."},
  };
  // Each case runs on the record left over from the lines above, so only the returned error text
  // is checked. The first argument is streamed to name the failing case.
  for (const auto& c : bad) EXPECT_EQ(sfxstub::ParseStubCommandLine(c.arguments, o), c.error) << c.arguments[0];
}

// The default destination drops only the final ".exe": a.b.exe gives a.b. A name with no .exe, or
// with nothing in front of it (".exe"), gets " files" added instead. A name without a folder part
// stays relative.
TEST(StubCommandLineTest, DefaultDestinationIsBesideTheProgram) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\Dl\\photos.exe", "C:\\Dl\\photos"},
      {"C:\\Dl\\a.b.exe", "C:\\Dl\\a.b"},
      {"C:\\Dl\\setup", "C:\\Dl\\setup files"},
      {"C:\\Dl\\.exe", "C:\\Dl\\.exe files"},
      {"photos.exe", "photos"},
  };
  for (const auto& [program, folder] : cases) EXPECT_EQ(sfxstub::DefaultDestination(program), folder) << program;
  // Unquoted trims the surrounding spaces and then the quotes, including a single trailing quote
  // with no opening one.
  EXPECT_EQ(sfxstub::Unquoted(" \"C:\\My Files\\Out\" "), "C:\\My Files\\Out");
  EXPECT_EQ(sfxstub::Unquoted("C:\\Out\""), "C:\\Out");
}

// A silent stand-in for the window or console the stubs report to.
class Lines : public engine::EngineReporter {
 public:
  // Records each path the extraction reports through BeginFile. Every other callback keeps the
  // quiet base behaviour.
  void BeginFile(const std::string& path, uint64_t, uint64_t) override { files.push_back(path); }
  std::vector<std::string> files;
};

class StubFlowTest : public ::testing::Test {
 protected:
  // The tree holds three files and one empty folder. This is why the checks below expect a file
  // count of 3 and an out/src/empty folder.
  void SetUp() override {
    drive.MakeDir("src/sub");
    drive.MakeDir("src/empty");
    drive.WriteFile("src/setup.exe", "program");
    drive.WriteFile("src/sub/readme.txt", "text");
    drive.WriteFile("src/sub/data.bin", testsupport::PseudoRandom(70000, 3));
  }
  // Packs C:\src into C:\<name> and returns that path. A non-empty password turns protection on.
  // It passes 0 where the module-library test passes a module type from 1 to 4, so the archive
  // starts at byte 0 of the file.
  std::string Create(const std::string& name, const std::string& password = "",
                     const std::vector<std::string>& run = {}) {
    engine::EngineReporter quiet;
    engine::TEngineState state;
    const engine::CreateResult r = engine::CreateArchive(state, "C:\\src", "C:\\" + name, true, false, 0,
                                                         !password.empty(), password, 1, 0, run, quiet);
    EXPECT_EQ(r.code, 0) << r.message;
    return "C:\\" + name;
  }
  testsupport::TempDrive drive;
};

TEST_F(StubFlowTest, ExtractsAndNamesTheMarkedProgramsThenTheRunSwitch) {
  Options o;
  ASSERT_EQ(sfxstub::ParseStubCommandLine({"/run=tools\\after.exe"}, o), "");
  // The source is set after parsing, because the /run= line given above does not name it.
  o.SFXSourcePath = Create("a.vyk");
  // Marks are written for SFX archives only: mark the files in place.
  {
    // The archive starts at offset 0 here, so it is decomposed from there. Setting extended to 1
    // on two records marks setup.exe and readme.txt as programs to start.
    readertest::Bytes bytes = readertest::ReadHostFile(drive.Host(o.SFXSourcePath));
    readertest::ArchiveImage image = readertest::Decompose(bytes, 0);
    for (readertest::FileRecord& f : image.files)
      if (f.name == u"setup.exe" || f.name == u"readme.txt") f.extended = 1;
    readertest::WriteHostFile(drive.Host(o.SFXSourcePath), readertest::Compose(image));
  }
  const sfxstub::ArchiveCheck check = sfxstub::CheckArchive(o.SFXSourcePath);
  ASSERT_EQ(check.code, 0) << check.message;
  EXPECT_FALSE(check.passwordProtected);
  // Only files count: the empty folder is not part of the 3.
  EXPECT_EQ(check.fileCount, 3u);

  Lines lines;
  // Stored paths keep their leading src folder, so the files land under out/src. The empty folder
  // is recreated too. BeginFile fires once for each of the three files.
  const sfxstub::ExtractionResult result = sfxstub::ExtractToDestination(o, "C:\\out", lines);
  ASSERT_EQ(result.code, 0) << result.message;
  EXPECT_EQ(result.message, "INFORMATION: Archive file extracted.");
  EXPECT_EQ(drive.ReadFile("out/src/sub/readme.txt"), "text");
  EXPECT_TRUE(drive.Exists("out/src/empty"));
  EXPECT_EQ(lines.files.size(), 3u);
  // In archive order, where they were written.
  const std::vector<std::string> marked = {"C:\\out\\src\\setup.exe", "C:\\out\\src\\sub\\readme.txt"};
  EXPECT_EQ(result.markedPrograms, marked);

  std::vector<std::string> expected = marked;
  expected.push_back("C:\\out\\tools\\after.exe");
  // The marked programs come first, then the /run= value joined to the destination. A destination
  // with a trailing backslash gives the same paths, with no doubled separator.
  EXPECT_EQ(sfxstub::ProgramsToStart(o, result, "C:\\out"), expected);
  EXPECT_EQ(sfxstub::ProgramsToStart(o, result, "C:\\out\\"), expected);
  // Silent: only what the command line asked for, here given absolute.
  o.SFXSilentMode = 1;
  o.SFXArchiveApplicationToRun = "D:\\x.exe";
  EXPECT_EQ(sfxstub::ProgramsToStart(o, result, "C:\\out"), std::vector<std::string>{"D:\\x.exe"});
  // Nothing after a failure.
  sfxstub::ExtractionResult failed = result;
  // Any non-zero result code means nothing is started.
  failed.code = 46;
  EXPECT_TRUE(sfxstub::ProgramsToStart(o, failed, "C:\\out").empty());
}

TEST_F(StubFlowTest, ProtectedArchivesWrongPasswordsAndDamage) {
  Options o;
  // Set directly, because no command line is parsed in this test to turn them on.
  o.SFXCommandForceOverwriteDestinationFileIfExist = true;
  o.SFXCommandForceCreateDirectoryStructuresIfDoesNotExist = true;
  o.SFXSourcePath = Create("p.vyk", "correct horse");
  const sfxstub::ArchiveCheck check = sfxstub::CheckArchive(o.SFXSourcePath);
  ASSERT_EQ(check.code, 0);
  EXPECT_TRUE(check.passwordProtected);

  Lines lines;
  // Both a wrong password of a different length and a wrong password of the same length must fail.
  // Each failure starts with "ERROR", carries the password hint, and leaves no extracted file
  // under C:\bad.
  for (const char* wrong : {"wrong password", "short"}) {
    o.SFXUserPassword = wrong;
    const sfxstub::ExtractionResult r = sfxstub::ExtractToDestination(o, "C:\\bad", lines);
    EXPECT_NE(r.code, 0) << wrong;
    EXPECT_EQ(r.message.rfind("ERROR", 0), 0u) << r.message;
    EXPECT_EQ(r.hint, "The password is wrong, or the archive is damaged.");
  }
  EXPECT_FALSE(drive.Exists("bad/src/setup.exe"));
  o.SFXUserPassword = "correct horse";
  // The same reporter is reused, so its file list keeps growing. Only the result code and the
  // written content are checked.
  EXPECT_EQ(sfxstub::ExtractToDestination(o, "C:\\good", lines).code, 0);
  EXPECT_EQ(drive.ReadFile("good/src/setup.exe"), "program");

  // A flipped byte in the file data: the numbered checksum message.
  o.SFXSourcePath = Create("d.vyk");
  readertest::Bytes bytes = readertest::ReadHostFile(drive.Host(o.SFXSourcePath));
  // Flips one bit of a byte inside the file data of an unprotected archive. The failure message is
  // then a numbered "ERROR(" message, and there is no password hint.
  bytes[readertest::FindRegions(bytes, 0).dataStart + 20] ^= 0x40;
  readertest::WriteHostFile(drive.Host(o.SFXSourcePath), bytes);
  const sfxstub::ExtractionResult damaged = sfxstub::ExtractToDestination(o, "C:\\damaged", lines);
  EXPECT_NE(damaged.code, 0);
  EXPECT_EQ(damaged.message.rfind("ERROR(", 0), 0u) << damaged.message;
  EXPECT_EQ(damaged.hint, "");

  const sfxstub::ArchiveCheck missing = sfxstub::CheckArchive("C:\\nothere.exe");
  // A source that does not exist fails the check itself with code 1.
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.message, "ERROR(1): File not found.");
}

#ifdef ZORBEX_REAL_SFX_STUBS
// The module library holds the four stubs in type order, each ending at its
// last section, and archives made with each are found behind it.
TEST_F(StubFlowTest, TheModuleLibraryHoldsTheFourStubs) {
  engine::TSFXModuleCollection modules;
  // The library is read from the build's binary folder, and loading must return 0 with exactly
  // four modules.
  ASSERT_EQ(engine::LoadSFXModules(platform::ToDrivePath(std::string(ZORBEX_BIN_DIR) + "/ZRBXSFXM.DAT"), modules), 0);
  ASSERT_EQ(modules.size(), 4u);
  const struct {
    uint16_t machine, magic, subsystem;
  } expected[] = {{0x14C, 0x10B, 3}, {0x14C, 0x10B, 2}, {0x8664, 0x20B, 3}, {0x8664, 0x20B, 2}};
  engine::TEngineState state;
  // The modules are moved into the state so that CreateArchive can prepend them. The swap at the
  // end hands them back to the local collection.
  std::swap(state.sfxModules, modules);
  for (uint8_t type = 1; type <= 4; ++type) {
    const engine::TZorbexSFXModuleDataBlockDescriptorMemory& m = state.sfxModules[type - 1];
    ASSERT_EQ(m.ZorbexSFXModuleType, type);
    const engine::TArrayOfByte& image = m.ZorbexSFXModuleDataNormalState;
    // Anything over 4096 bytes keeps the fixed-offset header reads below inside the image. The
    // offset stored at byte 60 is not range-checked against the size.
    ASSERT_GT(image.size(), 4096u);
    // In the PE format, byte 60 of the DOS header holds the offset of the PE signature. Read from
    // there, the machine field is at +4, the optional header's magic at +24, and its subsystem
    // field 68 bytes further on.
    const uint32_t pe = engine::GetU32(&image[60]);
    ASSERT_EQ(engine::GetU32(&image[pe]), 0x4550u);
    EXPECT_EQ(engine::GetU16(&image[pe + 4]), expected[type - 1].machine) << int(type);
    EXPECT_EQ(engine::GetU16(&image[pe + 24]), expected[type - 1].magic) << int(type);
    EXPECT_EQ(engine::GetU16(&image[pe + 24 + 68]), expected[type - 1].subsystem) << int(type);

    const std::string name = "C:\\t" + std::to_string(type) + ".exe";
    engine::EngineReporter quiet;
    const engine::CreateResult r =
        engine::CreateArchive(state, "C:\\src", name, true, false, type, false, "", 1, 0, {}, quiet);
    ASSERT_EQ(r.code, 0) << r.message;
    int64_t stubEnd, fileSize, archiveStart;
    // The archive written after each stub must be found exactly where the stub image ends, and
    // must then pass the stub's own archive check.
    ASSERT_EQ(engine::LocateSFXArchive(true, name, stubEnd, fileSize, archiveStart), 0);
    EXPECT_EQ(stubEnd, int64_t(image.size()));
    EXPECT_EQ(sfxstub::CheckArchive(name).code, 0);
  }
  std::swap(state.sfxModules, modules);
}
#endif

}  // namespace
