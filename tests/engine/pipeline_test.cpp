// The segment pipelines of creation and extraction: archives made with one,
// two and four workers are the same bytes, every codec reads what the other
// wrote, and a failure in the middle of a parallel run gives the result a
// single thread gives, with no thread and no file left behind.
#include <dirent.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/cipher.h"
#include "engine/codec.h"
#include "engine/creation.h"
#include "engine/format.h"
#include "engine/reader.h"
#include "engine/sfx_modules.h"
#include "engine/state.h"
#include "engine/workers.h"
#include "platform/platform.h"
#include "tests/support/archive_parser.h"
#include "tests/support/commands_e2e.h"
#include "tests/support/pe_builder.h"
#include "tests/support/temp_drive.h"

namespace fs = std::filesystem;
using testsupport::Bytes;

namespace {

constexpr size_t kSegment = 33554432;

int CountThreads() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (const dirent* e = readdir(dir)) count += e->d_name[0] != '.';
    closedir(dir);
  }
  return count;
}

// The threads of the process once those that were joined have gone: a
// joined thread may still be listed for a moment while the kernel ends it.
int Threads(int expected = 1) {
  int count = CountThreads();
  for (int i = 0; i < 200 && count != expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    count = CountThreads();
  }
  return count;
}

struct Result {
  uint8_t code = 255;
  std::string message;
};

class PipelineTest : public ::testing::Test {
 protected:
  void TearDown() override {
    engine::SetWorkerCount(0);
    engine::SetCodecBackend(engine::CodecBackend::Libdeflate);
    platform::FailNthOperation(0);
    engine::ResetEngineState();
  }

  void LoadModules() {
    std::vector<std::pair<uint8_t, std::string>> modules;
    for (int t = 1; t <= 4; ++t) modules.emplace_back(uint8_t(t), testsupport::StubImage(t));
    testsupport::WriteProgramFile(drive.Host("C:\\ZRBXSFXM.DAT"), testsupport::PackSFXLibrary(modules));
    ASSERT_EQ(engine::LoadSFXModules("C:\\ZRBXSFXM.DAT", engine::SFXModuleCollection), 0);
  }

  Result Create(const std::string& source, const std::string& archive, uint8_t type = 0,
                const std::string& password = "") {
    engine::EngineReporter quiet;
    const engine::CreateResult r =
        engine::CreateArchive(source, archive, true, false, type, !password.empty(), password, 1, 0, {}, quiet);
    return {r.code, r.message};
  }
  Result Extract(const std::string& archive, const std::string& destination, const std::string& password = "") {
    engine::EngineReporter quiet;
    engine::ArchiveLocation location;
    Result r;
    r.code = engine::ExtractArchive(engine::erExtract, archive, destination, true, true, password, location, r.message,
                                    quiet);
    return r;
  }
  // The archive without what differs between any two runs: the creation
  // time and the header checksum over it.
  Bytes Stable(const std::string& archive, size_t start) {
    Bytes b = testsupport::ReadHostFile(drive.Host(archive));
    EXPECT_GT(b.size(), start + engine::kHeaderSize);
    if (b.size() < start + engine::kHeaderSize) return b;
    std::fill_n(b.begin() + start + engine::header::kCreationTime, 8, 0);
    std::fill_n(b.begin() + start + engine::header::kHeaderCRC32, 4, 0);
    return b;
  }

  testsupport::TempDrive drive;
};

TEST_F(PipelineTest, ArchivesAreTheSameBytesForEveryWorkerCountAndEveryCodecReadsThem) {
  // Segment boundaries: a file of exactly one segment and one a byte longer.
  drive.WriteFile("big/exact.bin", testsupport::PseudoRandom(kSegment, 1));
  drive.WriteFile("big/over.bin", testsupport::PseudoRandom(kSegment + 1, 2));
  drive.WriteFile("big/text.txt", std::string(300000, 'x'));
  drive.WriteFile("big/empty", "");
  // Many small files, some empty.
  for (int i = 0; i < 150; ++i)
    drive.WriteFile("small/d" + std::to_string(i % 7) + "/f" + std::to_string(i),
                    i % 10 == 0 ? "" : "file " + std::to_string(i) + std::string(size_t(i) * 37, char('a' + i % 26)));
  LoadModules();

  struct Case {
    const char* name;
    std::string source;
    uint8_t type;
    std::string password;
  };
  const Case cases[] = {
      {"segment boundaries", "C:\\big", 0, ""},
      {"many small files", "C:\\small", 0, ""},
      {"many small files with a password", "C:\\small", 0, "pipeline password"},
      {"SFX with a password", "C:\\small", 3, "pipeline password"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes reference;
    size_t start = 0;
    for (unsigned workers : {1u, 2u, 4u}) {
      SCOPED_TRACE("workers " + std::to_string(workers));
      engine::SetWorkerCount(workers);
      const std::string archive = "C:\\w" + std::to_string(workers) + ".vyk";
      const Result made = Create(c.source, archive, c.type, c.password);
      ASSERT_EQ(made.code, 0) << made.message;
      engine::ArchiveLocation location;
      std::string message;
      engine::EngineReporter quiet;
      ASSERT_EQ(engine::ExtractArchive(engine::erTestStructures, archive, engine::kPlaceholderDestination, true, true,
                                       "", location, message, quiet),
                0)
          << message;
      start = location.archiveStart < 0 ? 0 : size_t(location.archiveStart);
      const Bytes bytes = Stable(archive, start);
      if (workers == 1)
        reference = bytes;
      else
        EXPECT_TRUE(bytes == reference) << "archive differs from the single-threaded one";
    }
    // The independent parser accepts it, and both codecs extract it.
    testsupport::ParsedArchive parsed = testsupport::ParseArchiveFile(drive.Host("C:\\w4.vyk"), start, c.password);
    EXPECT_TRUE(parsed.ok()) << parsed.Report();
    for (engine::CodecBackend backend : {engine::CodecBackend::Zlib, engine::CodecBackend::Libdeflate}) {
      engine::SetCodecBackend(backend);
      fs::remove_all(drive.Host("C:\\out"));
      const Result r = Extract("C:\\w4.vyk", "C:\\out", c.password);
      EXPECT_EQ(r.code, 0) << r.message;
      const std::string folder = c.source.substr(3);
      EXPECT_EQ(testsupport::SnapshotTree(drive.Host("C:\\out\\" + folder)),
                testsupport::SnapshotTree(drive.Host(c.source)));
    }
  }

  // An archive the zlib codec made extracts with libdeflate, in parallel.
  engine::SetCodecBackend(engine::CodecBackend::Zlib);
  engine::SetWorkerCount(1);
  ASSERT_EQ(Create("C:\\big", "C:\\zlib.vyk").code, 0);
  engine::SetCodecBackend(engine::CodecBackend::Libdeflate);
  engine::SetWorkerCount(4);
  fs::remove_all(drive.Host("C:\\out"));
  EXPECT_EQ(Extract("C:\\zlib.vyk", "C:\\out").code, 0);
  EXPECT_EQ(testsupport::SnapshotTree(drive.Host("C:\\out\\big")), testsupport::SnapshotTree(drive.Host("C:\\big")));
}

TEST_F(PipelineTest, AFailureInAParallelRunGivesTheSingleThreadedResult) {
  for (int i = 0; i < 40; ++i)
    drive.WriteFile("src/f" + std::to_string(i), testsupport::PseudoRandom(size_t(i) * 5000, uint32_t(i)));
  ASSERT_EQ(Create("C:\\src", "C:\\good.vyk").code, 0);
  const int threads = Threads();

  // Operations of one kind happen on the calling thread in the same order
  // whatever the worker count, so the n-th of them is the same operation.
  struct Step {
    const char* name;
    std::function<Result()> run;
  };
  const Step steps[] = {
      {"create", [&] { return Create("C:\\src", "C:\\new.vyk"); }},
      {"extract", [&] { return Extract("C:\\good.vyk", "C:\\out"); }},
  };
  for (const Step& step : steps) {
    for (unsigned kind : {platform::kFaultOpen, platform::kFaultRead, platform::kFaultWrite}) {
      for (uint64_t n : {1u, 3u, 17u, 30u}) {
        SCOPED_TRACE(std::string(step.name) + ", kind " + std::to_string(kind) + ", operation " + std::to_string(n));
        Result results[2];
        int index = 0;
        for (unsigned workers : {1u, 4u}) {
          fs::remove_all(drive.Host("C:\\out"));
          fs::remove(drive.Host("C:\\new.vyk"));
          engine::SetWorkerCount(workers);
          platform::FailNthOperation(n, kind);
          results[index++] = step.run();
          platform::FailNthOperation(0);
          EXPECT_EQ(Threads(threads), threads) << "a worker outlived the operation";
          EXPECT_FALSE(testsupport::HasTemporaryFile(drive.host()));
        }
        EXPECT_EQ(results[1].code, results[0].code);
        EXPECT_EQ(results[1].message, results[0].message);
      }
    }
  }
}

TEST_F(PipelineTest, AWrongPasswordLengthRaisedInAWorkerLeavesNothingRunning) {
  for (int i = 0; i < 20; ++i) drive.WriteFile("src/f" + std::to_string(i), testsupport::PseudoRandom(70000, i));
  engine::SetWorkerCount(4);
  // Counted after a first parallel run: a sanitizer may add a thread of its
  // own when the first worker starts.
  ASSERT_EQ(Create("C:\\src", "C:\\a.vyk", 0, "long enough password").code, 0);
  const int threads = Threads();
  engine::EngineReporter quiet;
  EXPECT_THROW(engine::CreateArchive("C:\\src", "C:\\b.vyk", true, false, 0, true, "short", 1, 0, {}, quiet),
               engine::ECipher);
  EXPECT_EQ(Threads(threads), threads);
  EXPECT_FALSE(drive.Exists("b.vyk"));
  EXPECT_THROW(Extract("C:\\a.vyk", "C:\\out", "short"), engine::ECipher);
  EXPECT_EQ(Threads(threads), threads);
  EXPECT_FALSE(testsupport::HasTemporaryFile(drive.host()));
}

}  // namespace
