// The console program run in-process while the n-th file operation fails,
// for n = 1, 2, ... until the command succeeds: creating over an existing
// archive, extracting over existing files, and both conversions over an
// existing destination.  Every failure must end with a numbered message and
// exit code 1, close every descriptor it opened, leave no temporary file,
// and leave the archive path or each destination file either complete or
// exactly as it was.
#include <dirent.h>

#include <filesystem>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/program.h"
#include "console/text.h"
#include "engine/creation.h"
#include "engine/reader.h"
#include "engine/progress_sink.h"
#include "platform/console_device.h"
#include "platform/platform.h"
#include "tests/support/commands_e2e.h"
#include "tests/support/temp_drive.h"

namespace fs = std::filesystem;

namespace {

int OpenDescriptors() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir) != nullptr) ++count;
    closedir(dir);
  }
  return count;
}

using Tree = std::vector<std::pair<std::string, std::string>>;

bool LoadsAsArchive(const std::string& drivePath, engine::TArchiveKind kind) {
  engine::ArchiveLocation location;
  std::string message;
  engine::EngineReporter quiet;
  engine::TEngineState state;
  return engine::ExtractArchive(state, engine::erTestStructures, drivePath, "Z:\\$$$$$$$$.$$$", true, true, "",
                                location, message, quiet) == 0 &&
         location.archiveKind == kind;
}

class FaultInjectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "line " + std::to_string(i) + "\r\n";
    drive.WriteFile("src/a.txt", text);
    drive.WriteFile("src/sub/b.txt", "bravo");
    drive.WriteFile("src/sub/empty.txt", "");
    engine::EngineReporter quiet;
    engine::TEngineState state;
    ASSERT_EQ(engine::CreateArchive(state, "C:\\src", "C:\\good.vyk", true, false, 0, false, "", 1, 0, {}, quiet).code,
              0);
  }

  struct Run {
    int exitCode;
    std::string transcript;
  };
  Run RunProgram(std::vector<std::string> arguments) {
    platform::MemoryConsole screen{160, 500};
    platform::SetConsole(&screen);
    arguments.insert(arguments.begin(), "ZRBX64c");
    arguments.push_back("/ini-");
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int code = console::RunConsoleProgram(int(arguments.size()), argv.data());
    console::SetTextWindow(0, 0, 0, 0);
    platform::SetConsole(nullptr);
    return {code, screen.transcript()};
  }

  // Runs the command with the n-th operation failing, n = 1, 2, ..., until
  // it runs without an injected failure; check(failed) looks at the result
  // after each run.  Returns the number of failing runs.
  int LoopUntilSuccess(const std::vector<std::string>& arguments, const std::function<void(bool failed)>& check,
                       const std::function<void()>& reset) {
    int failures = 0;
    for (uint64_t n = 1; n < 10000; ++n) {
      SCOPED_TRACE("failing operation " + std::to_string(n));
      reset();
      const int descriptors = OpenDescriptors();
      platform::FailNthOperation(n);
      const Run run = RunProgram(arguments);
      const bool failed = platform::InjectedFaultHappened();
      platform::FailNthOperation(0);
      EXPECT_EQ(OpenDescriptors(), descriptors);
      EXPECT_FALSE(testsupport::HasTemporaryFile(drive.host()));
      if (!failed) {
        EXPECT_EQ(run.exitCode, 0) << run.transcript;
        check(false);
        return failures;
      }
      ++failures;
      // A failure the command survives (a verification dump that could not
      // be written, a warning about the module library) may still succeed;
      // so may a creation that had to leave part of a folder out, which it
      // names in a warning and ends with exit code 1.
      const bool leftOut = run.transcript.find("INFORMATION: Archive file created.") != std::string::npos &&
                           run.transcript.find("WARNING: Folder could not be read") != std::string::npos;
      EXPECT_TRUE(run.exitCode != 0 || !leftOut) << run.transcript;
      if (run.exitCode == 0 || leftOut) {
        check(false);
        continue;
      }
      EXPECT_EQ(run.exitCode, 1) << run.transcript;
      EXPECT_NE(run.transcript.find("ERROR"), std::string::npos) << run.transcript;
      EXPECT_EQ(run.transcript.find("Unhandled"), std::string::npos) << run.transcript;
      check(true);
      if (HasFailure()) return failures;
    }
    ADD_FAILURE() << "the command never ran through";
    return failures;
  }

  testsupport::TempDrive drive;
};

TEST_F(FaultInjectionTest, CreateOverAnExistingArchive) {
  const int failures = LoopUntilSuccess(
      {"C:\\src", "C:\\arch.vyk", "/a"},
      [&](bool failed) {
        if (failed)
          EXPECT_EQ(drive.ReadFile("arch.vyk"), "earlier archive");
        else
          EXPECT_TRUE(LoadsAsArchive("C:\\arch.vyk", engine::akDefault));
      },
      [&] { drive.WriteFile("arch.vyk", "earlier archive"); });
  EXPECT_GT(failures, 10);
}

TEST_F(FaultInjectionTest, ExtractOverExistingFiles) {
  const Tree wanted = testsupport::SnapshotTree(drive.Host("C:\\src"));
  const int failures = LoopUntilSuccess(
      {"C:\\good.vyk", "C:\\out", "/x"},
      [&](bool failed) {
        const std::string out = drive.Host("C:\\out\\src");
        const Tree now = fs::exists(out) ? testsupport::SnapshotTree(out) : Tree();
        if (!failed) {
          EXPECT_EQ(now, wanted);
          return;
        }
        // Each file is whole: the earlier one, or the extracted one.
        for (const auto& entry : now) {
          if (entry.first.back() == '/') continue;
          const bool earlier =
              entry == Tree::value_type("a.txt", "old a") || entry == Tree::value_type("sub/b.txt", "old b");
          const bool extracted = std::find(wanted.begin(), wanted.end(), entry) != wanted.end();
          EXPECT_TRUE(earlier || extracted) << entry.first;
        }
      },
      [&] {
        fs::remove_all(drive.Host("C:\\out"));
        drive.WriteFile("out/src/a.txt", "old a");
        drive.WriteFile("out/src/sub/b.txt", "old b");
      });
  EXPECT_GT(failures, 10);
}

TEST_F(FaultInjectionTest, BothConversionsOverAnExistingDestination) {
  int failures = LoopUntilSuccess(
      {"C:\\good.vyk", "C:\\out.exe", "/d2sfx", "/at=1"},
      [&](bool failed) {
        if (failed)
          EXPECT_EQ(drive.ReadFile("out.exe"), "earlier");
        else
          EXPECT_TRUE(LoadsAsArchive("C:\\out.exe", engine::akSFX));
      },
      [&] { drive.WriteFile("out.exe", "earlier"); });
  EXPECT_GT(failures, 5);

  failures = LoopUntilSuccess(
      {"C:\\out.exe", "C:\\back.vyk", "/sfx2d"},
      [&](bool failed) {
        if (failed)
          EXPECT_EQ(drive.ReadFile("back.vyk"), "earlier");
        else
          EXPECT_EQ(drive.ReadFile("back.vyk"), drive.ReadFile("good.vyk"));
      },
      [&] { drive.WriteFile("back.vyk", "earlier"); });
  EXPECT_GT(failures, 5);
}

}  // namespace
