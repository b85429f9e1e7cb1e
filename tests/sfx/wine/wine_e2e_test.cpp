// The 64-bit self-extractor stubs as a Windows user meets them, run under
// wine: archives made by ZRBX64c with /at=3 (text mode) and /at=4
// (graphical) unpack themselves, check every checksum, refuse paths that
// leave the destination and start the files marked to run.  Every case
// shares one wine prefix in a temporary folder, made once.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "tests/support/commands_e2e.h"
#include "tests/support/reader_archive_edit.h"
#include "tests/support/temp_drive.h"

namespace fs = std::filesystem;
using testsupport::ProgramRun;

namespace {

std::string winePrefix;
std::string homeFolder;

std::vector<std::string> WineEnvironment() {
  return {"WINEPREFIX=" + winePrefix, "WINEDEBUG=-all", "HOME=" + homeFolder, "WINEDLLOVERRIDES=mscoree,mshtml="};
}

// The wine prefix is made once (wineboot) and its server kept running for
// every case, so that no case pays for the start and no server holds a
// case's output pipe open.
class WineEnvironmentSetup : public ::testing::Environment {
 public:
  void SetUp() override {
    char folder[] = "/tmp/zorbex-wine.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    homeFolder = folder;
    winePrefix = homeFolder + "/prefix";
    // The server wants the prefix folder to exist before it starts.
    fs::create_directories(winePrefix);
    const std::string wine = ZORBEX_WINE64;
    const std::string server = fs::path(wine).parent_path() / "wineserver";
    // The same environment as every case's, as a shell command prefix.
    std::string env;
    for (const std::string& entry : WineEnvironment()) {
      const size_t equals = entry.find('=');
      env += entry.substr(0, equals + 1) + "'" + entry.substr(equals + 1) + "' ";
    }
    if (fs::exists(server)) testsupport::RunCommand(env + "'" + server + "' -p >/dev/null 2>&1 </dev/null");
    ASSERT_EQ(testsupport::RunCommand(env + "'" + wine + "' wineboot -i >/dev/null 2>&1 </dev/null"), 0);
    serverCommand_ = fs::exists(server) ? env + "'" + server + "' -k >/dev/null 2>&1" : std::string();
  }
  void TearDown() override {
    if (!serverCommand_.empty()) testsupport::RunCommand(serverCommand_);
    fs::remove_all(homeFolder);
  }

 private:
  std::string serverCommand_;
};

// The Windows form of a host path: wine's drive Z: is the root.
std::string Win(const std::string& host) {
  std::string path = "Z:" + host;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

class StubUnderWine : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/zorbex-sfx.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    root_ = folder;
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string P(const std::string& relative) const { return root_ + "/" + relative; }
  void Write(const std::string& relative, const std::string& content) const {
    fs::create_directories(fs::path(P(relative)).parent_path());
    testsupport::WriteProgramFile(P(relative), content);
  }

  // Packs a folder with ZRBX64c (host paths, the default drive map).
  void Pack(const std::string& source, const std::string& archive, std::vector<std::string> extra) {
    std::vector<std::string> arguments = {P(source), P(archive), "/a", "/ini-"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const ProgramRun run = testsupport::RunProgram(testsupport::BuiltProgram("ZRBX64c"), arguments, {});
    ASSERT_EQ(run.exitCode, 0) << run.output;
  }

  ProgramRun Stub(const std::string& archive, const std::vector<std::string>& arguments,
                  const std::string& input = "") {
    std::vector<std::string> all = {P(archive)};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return testsupport::RunProgram(ZORBEX_WINE64, all, WineEnvironment(), input, root_);
  }

  std::string root_;
};

TEST_F(StubUnderWine, TextStubExtractsATreeIdenticalToItsSource) {
  Write("src/a.txt", "alpha\r\n");
  Write("src/sub/deep/b.txt", "bravo");
  Write("src/sub/empty.txt", "");
  fs::create_directories(P("src/empty/inner"));
  Write("src/big/large.bin", testsupport::PseudoRandom((33u << 20) + 12345, 7));
  Write("src/unicodé Ж.txt", "ü");
  Pack("src", "pack.exe", {"/at=3"});

  const ProgramRun run = Stub("pack.exe", {"/dst=" + Win(P("out"))});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Extracting: " + Win(P("out")) + "\\src\\big\\large.bin - Ok."), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("INFORMATION: Archive file extracted."), std::string::npos);
  EXPECT_EQ(testsupport::SnapshotTree(P("out/src")), testsupport::SnapshotTree(P("src")));
  EXPECT_FALSE(testsupport::HasTemporaryFile(P("out")));

  // Asked for at the prompt; an empty answer would take the folder beside it.
  const ProgramRun asked = Stub("pack.exe", {}, Win(P("asked")) + "\r\n");
  ASSERT_EQ(asked.exitCode, 0) << asked.output;
  EXPECT_NE(asked.output.find("Destination folder [" + Win(P("pack")) + "]: "), std::string::npos) << asked.output;
  EXPECT_EQ(testsupport::SnapshotTree(P("asked/src")), testsupport::SnapshotTree(P("src")));
  const ProgramRun defaulted = Stub("pack.exe", {}, "\r\n");
  ASSERT_EQ(defaulted.exitCode, 0) << defaulted.output;
  EXPECT_TRUE(fs::exists(P("pack/src/sub/deep/b.txt")));
}

TEST_F(StubUnderWine, PasswordsDamageAndSwitches) {
  Write("src/a.txt", testsupport::PseudoRandom(5000, 1));
  Write("src/b.txt", "bravo");
  Pack("src", "locked.exe", {"/at=3", "/pwd=correct horse"});

  const ProgramRun right = Stub("locked.exe", {"/dst=" + Win(P("right")), "/pwd=correct horse"});
  ASSERT_EQ(right.exitCode, 0) << right.output;
  EXPECT_EQ(testsupport::SnapshotTree(P("right/src")), testsupport::SnapshotTree(P("src")));

  // Asked for without echo when it is not given.
  const ProgramRun typed = Stub("locked.exe", {"/dst=" + Win(P("typed"))}, "correct horse\r\n");
  ASSERT_EQ(typed.exitCode, 0) << typed.output;
  EXPECT_NE(typed.output.find("Password: "), std::string::npos);
  EXPECT_EQ(typed.output.find("correct horse"), std::string::npos);

  const ProgramRun wrong = Stub("locked.exe", {"/dst=" + Win(P("wrong")), "/pwd=wrong horse"});
  EXPECT_EQ(wrong.exitCode, 1) << wrong.output;
  EXPECT_NE(wrong.output.find("ERROR(49): Data checksum mismatch.\r\n"
                              "The password is wrong, or the archive is damaged."),
            std::string::npos)
      << wrong.output;
  EXPECT_FALSE(fs::exists(P("wrong/src/a.txt")));

  const ProgramRun silent = Stub("locked.exe", {"/dst=" + Win(P("silent")), "/s"});
  EXPECT_EQ(silent.exitCode, 1);
  EXPECT_NE(silent.output.find("ERROR: The archive is protected by a password. Give it with /pwd=PASSWORD."),
            std::string::npos)
      << silent.output;

  // One flipped byte in a segment of an unprotected copy.
  Pack("src", "plain.exe", {"/at=3"});
  readertest::Bytes bytes = readertest::ReadHostFile(P("plain.exe"));
  const size_t start = readertest::FindArchiveStart(bytes);
  bytes[readertest::FindRegions(bytes, start).dataStart + 100] ^= 0x08;
  readertest::WriteHostFile(P("plain.exe"), bytes);
  const ProgramRun damaged = Stub("plain.exe", {"/dst=" + Win(P("damaged"))});
  EXPECT_EQ(damaged.exitCode, 1);
  EXPECT_NE(damaged.output.find("ERROR(50): Data checksum mismatch."), std::string::npos) << damaged.output;
  EXPECT_FALSE(testsupport::HasTemporaryFile(P("damaged")));

  const ProgramRun help = Stub("plain.exe", {"/?"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("Usage: plain.exe [/dst=FOLDER]"), std::string::npos) << help.output;
  EXPECT_EQ(Stub("plain.exe", {"/nonsense"}).exitCode, 2);
}

TEST_F(StubUnderWine, StoredParentPathsWriteNothingOutsideTheDestination) {
  Write("src/a.txt", "alpha");
  Write("src/sub/b.txt", "bravo");
  Pack("src", "evil.exe", {"/at=3"});
  readertest::Bytes bytes = readertest::ReadHostFile(P("evil.exe"));
  const size_t start = readertest::FindArchiveStart(bytes);
  readertest::ArchiveImage image = readertest::Decompose(bytes, start);
  for (readertest::FolderRecord& folder : image.folders)
    if (folder.path.find(u"sub") != std::u16string::npos) folder.path = u"\\..\\..\\escaped\\";
  readertest::WriteHostFile(P("evil.exe"), readertest::Compose(image));

  fs::create_directories(P("jail/dest"));
  const ProgramRun run = Stub("evil.exe", {"/dst=" + Win(P("jail/dest"))});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("ERROR(54): Unsafe path in archive, refused"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(P("escaped")));
  EXPECT_FALSE(fs::exists(P("jail/escaped")));
  EXPECT_TRUE(fs::is_empty(P("jail/dest")));

  // A link below the destination where the archive has a folder: the
  // stub's own folder checks refuse it, nothing goes through it.
  Pack("src", "plain.exe", {"/at=3"});
  fs::create_directories(P("linked/dest/src"));
  fs::create_directories(P("outside"));
  fs::create_directory_symlink(P("outside"), P("linked/dest/src/sub"));
  const ProgramRun linked = Stub("plain.exe", {"/dst=" + Win(P("linked/dest"))});
  EXPECT_EQ(linked.exitCode, 1);
  EXPECT_NE(linked.output.find("ERROR(54): Unsafe path in archive, refused"), std::string::npos) << linked.output;
  EXPECT_TRUE(fs::is_empty(P("outside")));

  // Existing files: kept with /o- (and the run fails), replaced without it.
  fs::create_directories(P("again/src"));
  Write("again/src/a.txt", "mine");
  const ProgramRun kept = Stub("plain.exe", {"/dst=" + Win(P("again")), "/o-"});
  EXPECT_EQ(kept.exitCode, 1);
  EXPECT_NE(kept.output.find("ERROR(41): Destination file already exists, not allowed to delete/overwrite it."),
            std::string::npos)
      << kept.output;
  EXPECT_EQ(testsupport::ReadProgramFile(P("again/src/a.txt")), "mine");
  ASSERT_EQ(Stub("plain.exe", {"/dst=\"" + Win(P("again")) + "\""}).exitCode, 0);
  EXPECT_EQ(testsupport::ReadProgramFile(P("again/src/a.txt")), "alpha");
}

// Names Windows cannot hold, in archives made on Linux: both stubs refuse
// the archive before anything is written, the text stub naming the stored
// path.
TEST_F(StubUnderWine, NamesWindowsCannotHoldAreRefusedBeforeAnythingIsWritten) {
  for (const testsupport::ForeignName& name : testsupport::NamesWindowsCannotHold()) {
    SCOPED_TRACE(name.shown);
    fs::remove_all(P("src"));
    const bool tooLong = name.path.size() > 255;
    Write("src/!first.txt", "first");
    Write("src/" + (tooLong ? std::string(testsupport::kLongNamePlaceholder) : name.path), "device");
    Write("src/~last.txt", "last");
    for (const char* kind : {"3", "4"}) {
      SCOPED_TRACE(kind);
      fs::remove_all(P("out"));
      Pack("src", "names.exe", {std::string("/at=") + kind});
      if (tooLong)
        readertest::RenameStoredFiles(P("names.exe"), platform::Utf8ToUtf16(testsupport::kLongNamePlaceholder),
                                      platform::Utf8ToUtf16(name.path));
      const ProgramRun run = Stub("names.exe", {"/s", "/dst=" + Win(P("out"))});
      EXPECT_EQ(run.exitCode, 1) << run.output;
      if (std::string(kind) == "3") {
        EXPECT_NE(run.output.find("ERROR(54): Unsafe path in archive, refused (\"\\src\\" + name.shown + "\" into \"" +
                                  Win(P("out")) + "\")."),
                  std::string::npos)
            << run.output;
      }
      EXPECT_FALSE(fs::exists(P("out"))) << run.output;
      EXPECT_FALSE(testsupport::HasTemporaryFile(root_));
    }
  }
}

TEST_F(StubUnderWine, MarkedProgramsStartAfterExtractionAndTheGraphicalStubRunsSilent) {
  fs::create_directories(P("src/bin"));
  fs::copy_file(std::string(ZORBEX_SFX_STUB_DIR) + "/sfx_test_marker.exe", P("src/bin/marker.exe"));
  Write("src/readme.txt", "read me");
  Pack("src", "run.exe", {"/at=3", "/sfxrun=" + P("src/bin/marker.exe")});

  const ProgramRun run = Stub("run.exe", {"/dst=" + Win(P("out"))});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Starting: " + Win(P("out")) + "\\src\\bin\\marker.exe"), std::string::npos) << run.output;
  // The program runs on after the stub has ended.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(P("out/src/bin/marker.txt")) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_TRUE(fs::exists(P("out/src/bin/marker.txt")));
  EXPECT_EQ(testsupport::ReadProgramFile(P("out/src/bin/marker.txt")), "ran");

  // Silent mode starts no marked file; the graphical stub shows no window.
  Pack("src", "window.exe", {"/at=4", "/sfxrun=" + P("src/bin/marker.exe")});
  const ProgramRun silent = Stub("window.exe", {"/s", "/dst=" + Win(P("quiet"))});
  ASSERT_EQ(silent.exitCode, 0) << silent.output;
  EXPECT_EQ(testsupport::ReadProgramFile(P("quiet/src/readme.txt")), "read me");
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_FALSE(fs::exists(P("quiet/src/bin/marker.txt")));

  // A damaged graphical stub in silent mode fails without a window too.
  readertest::Bytes bytes = readertest::ReadHostFile(P("window.exe"));
  bytes[readertest::FindArchiveStart(bytes) + 30] ^= 1;
  readertest::WriteHostFile(P("window.exe"), bytes);
  EXPECT_EQ(Stub("window.exe", {"/s", "/dst=" + Win(P("broken"))}).exitCode, 1);
  EXPECT_FALSE(fs::exists(P("broken")));
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new WineEnvironmentSetup);
  return RUN_ALL_TESTS();
}
