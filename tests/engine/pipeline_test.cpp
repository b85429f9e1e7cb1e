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

// Every reporter call in its order, the abort questions included.
struct Recorder : engine::EngineReporter {
  std::vector<std::string> events;
  bool IsAbortRequested() override {
    events.push_back("abort?");
    return false;
  }
  void BeginFile(const std::string& path, uint64_t index, uint64_t count) override {
    events.push_back("file " + path + " " + std::to_string(index) + "/" + std::to_string(count));
  }
  void BeginSegment(uint32_t index, uint32_t count) override {
    events.push_back("segment " + std::to_string(index) + "/" + std::to_string(count));
  }
  void EndFile(uint64_t before, uint64_t after) override {
    events.push_back("end " + std::to_string(before) + " " + std::to_string(after));
  }
  void ReportDebugLine(const std::string& text) override { events.push_back("debug " + text); }
};

// What one run gave: its result and every reporter call.
struct Outcome {
  Result result;
  std::vector<std::string> events;
};

class PipelineTest : public ::testing::Test {
 protected:
  engine::TEngineState state;
  void TearDown() override {
    engine::SetWorkerCount(0);
    engine::SetCodecBackend(engine::CodecBackend::Libdeflate);
    platform::FailNthOperation(0);
    state.Reset();
  }

  void LoadModules() {
    std::vector<std::pair<uint8_t, std::string>> modules;
    for (int t = 1; t <= 4; ++t) modules.emplace_back(uint8_t(t), testsupport::StubImage(t));
    testsupport::WriteProgramFile(drive.Host("C:\\ZRBXSFXM.DAT"), testsupport::PackSFXLibrary(modules));
    ASSERT_EQ(engine::LoadSFXModules("C:\\ZRBXSFXM.DAT", state.sfxModules), 0);
  }

  Result Create(const std::string& source, const std::string& archive, uint8_t type = 0,
                const std::string& password = "") {
    engine::EngineReporter quiet;
    const engine::CreateResult r =
        engine::CreateArchive(state, source, archive, true, false, type, !password.empty(), password, 1, 0, {}, quiet);
    return {r.code, r.message};
  }
  Outcome RecordedCreate(const std::string& source, const std::string& archive, const std::string& password = "") {
    Recorder recorder;
    const engine::CreateResult r =
        engine::CreateArchive(state, source, archive, true, false, 0, !password.empty(), password, 1, 0, {}, recorder);
    return {{r.code, r.message}, recorder.events};
  }
  Outcome RecordedExtract(const std::string& archive, const std::string& destination,
                          const std::string& password = "") {
    Recorder recorder;
    engine::ArchiveLocation location;
    Outcome run;
    run.result.code = engine::ExtractArchive(state, engine::erExtract, archive, destination, true, true, password,
                                             location, run.result.message, recorder);
    run.events = recorder.events;
    return run;
  }
  Result Extract(const std::string& archive, const std::string& destination, const std::string& password = "") {
    engine::EngineReporter quiet;
    engine::ArchiveLocation location;
    Result r;
    r.code = engine::ExtractArchive(state, engine::erExtract, archive, destination, true, true, password, location,
                                    r.message, quiet);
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
      ASSERT_EQ(engine::ExtractArchive(state, engine::erTestStructures, archive, engine::kPlaceholderDestination, true,
                                       true, "", location, message, quiet),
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
  EXPECT_THROW(engine::CreateArchive(state, "C:\\src", "C:\\b.vyk", true, false, 0, true, "short", 1, 0, {}, quiet),
               engine::ECipher);
  EXPECT_EQ(Threads(threads), threads);
  EXPECT_FALSE(drive.Exists("b.vyk"));
  EXPECT_THROW(Extract("C:\\a.vyk", "C:\\out", "short"), engine::ECipher);
  EXPECT_EQ(Threads(threads), threads);
  EXPECT_FALSE(testsupport::HasTemporaryFile(drive.host()));
}

// Small files travel in batches of up to 1 MiB or 128 steps when there is
// more than one worker.  A tree that fills batches exactly, overruns them
// by a byte, and puts a file above 32 MiB and empty files between small
// ones must give the same reporter calls, results and archive bytes at
// every worker count, and extract to the same tree.
TEST_F(PipelineTest, BatchesKeepTheReporterCallsResultsAndBytesOfOneWorker) {
  constexpr size_t kMiB = size_t(1) << 20;
  for (int i = 0; i < 300; ++i) {
    const size_t length = i % 13 == 0 ? 0 : 50 + size_t(i) * 7 % 450;
    drive.WriteFile(
        "mix/a" + std::to_string(i % 3) + "/f" + std::to_string(1000 + i),
        testsupport::PseudoRandom(length, uint32_t(i)).substr(0, length / 2) + std::string(length / 2, 'q'));
  }
  drive.WriteFile("mix/b/1-exact", std::string(kMiB, 'e'));
  drive.WriteFile("mix/b/2-over", testsupport::PseudoRandom(kMiB + 1, 7));
  drive.WriteFile("mix/b/3-small", "between the large ones");
  drive.WriteFile("mix/b/4-large", testsupport::PseudoRandom(kSegment + 3, 8));
  drive.WriteFile("mix/b/5-empty", "");
  drive.WriteFile("mix/b/6-half", std::string(kMiB / 2 + 1, 'h'));
  drive.WriteFile("mix/b/7-half", std::string(kMiB / 2 + 1, 'i'));
  for (int i = 0; i < 200; ++i) drive.WriteFile("mix/c/g" + std::to_string(100 + i), std::to_string(i * i));

  for (const std::string password : {"", "batch password"}) {
    SCOPED_TRACE("password \"" + password + "\"");
    Outcome created[3], extracted[3];
    Bytes bytes[3];
    int index = 0;
    for (unsigned workers : {1u, 2u, 4u}) {
      SCOPED_TRACE("workers " + std::to_string(workers));
      engine::SetWorkerCount(workers);
      const std::string archive = "C:\\batch" + std::to_string(workers) + ".vyk";
      created[index] = RecordedCreate("C:\\mix", archive, password);
      ASSERT_EQ(created[index].result.code, 0) << created[index].result.message;
      bytes[index] = Stable(archive, 0);
      fs::remove_all(drive.Host("C:\\out"));
      extracted[index] = RecordedExtract(archive, "C:\\out", password);
      ASSERT_EQ(extracted[index].result.code, 0) << extracted[index].result.message;
      EXPECT_EQ(testsupport::SnapshotTree(drive.Host("C:\\out\\mix")),
                testsupport::SnapshotTree(drive.Host("C:\\mix")));
      if (index > 0) {
        EXPECT_TRUE(bytes[index] == bytes[0]) << "archive differs from the single-threaded one";
        EXPECT_EQ(created[index].events, created[0].events);
        EXPECT_EQ(extracted[index].events, extracted[0].events);
        EXPECT_EQ(extracted[index].result.message, extracted[0].result.message);
      }
      ++index;
    }
    testsupport::ParsedArchive parsed = testsupport::ParseArchiveFile(drive.Host("C:\\batch4.vyk"), 0, password);
    EXPECT_TRUE(parsed.ok()) << parsed.Report();
  }
}

// A failure met inside a batch surfaces at the file it belongs to, after the
// reporter has heard of exactly the files a single thread announces, and
// leaves nothing behind: an input that cannot be opened or read, an archive
// or a destination write that fails, and a damaged segment in the middle of
// a batch of small files.
TEST_F(PipelineTest, AFailureInsideABatchSurfacesAtTheSameFile) {
  for (int i = 0; i < 120; ++i)
    drive.WriteFile("src/d" + std::to_string(i % 2) + "/f" + std::to_string(100 + i),
                    "small file " + std::to_string(i) + std::string(size_t(i) * 3, 'z'));
  ASSERT_EQ(Create("C:\\src", "C:\\good.vyk").code, 0);
  const int threads = Threads();

  struct Step {
    const char* name;
    std::function<Outcome()> run;
  };
  const Step steps[] = {
      {"create", [&] { return RecordedCreate("C:\\src", "C:\\new.vyk"); }},
      {"extract", [&] { return RecordedExtract("C:\\good.vyk", "C:\\out"); }},
  };
  for (const Step& step : steps) {
    for (unsigned kind : {platform::kFaultOpen, platform::kFaultRead, platform::kFaultWrite}) {
      for (uint64_t n : {2u, 5u, 64u, 100u}) {
        SCOPED_TRACE(std::string(step.name) + ", kind " + std::to_string(kind) + ", operation " + std::to_string(n));
        Outcome runs[3];
        int index = 0;
        for (unsigned workers : {1u, 2u, 4u}) {
          fs::remove_all(drive.Host("C:\\out"));
          fs::remove(drive.Host("C:\\new.vyk"));
          engine::SetWorkerCount(workers);
          platform::FailNthOperation(n, kind);
          runs[index++] = step.run();
          platform::FailNthOperation(0);
          EXPECT_EQ(Threads(threads), threads) << "a worker outlived the operation";
          EXPECT_FALSE(testsupport::HasTemporaryFile(drive.host()));
        }
        for (int i = 1; i < 3; ++i) {
          EXPECT_EQ(runs[i].result.code, runs[0].result.code);
          EXPECT_EQ(runs[i].result.message, runs[0].result.message);
          // A failed write into the archive surfaces when its buffer is
          // written, at the same file for every worker count.
          EXPECT_EQ(runs[i].events, runs[0].events);
        }
      }
    }
  }

  // A damaged segment of the 50th file: the 49 before it are whole, it and
  // the files after it are not there, whatever the worker count.
  testsupport::ParsedArchive parsed = testsupport::ParseArchiveFile(drive.Host("C:\\good.vyk"));
  ASSERT_TRUE(parsed.ok()) << parsed.Report();
  ASSERT_GT(parsed.files.size(), 60u);
  Bytes damaged = parsed.file;
  damaged[size_t(parsed.files[49].dataOffset) + 3] ^= 0x40;
  testsupport::WriteProgramFile(drive.Host("C:\\bad.vyk"), std::string(damaged.begin(), damaged.end()));
  Outcome runs[3];
  int index = 0;
  for (unsigned workers : {1u, 2u, 4u}) {
    SCOPED_TRACE("workers " + std::to_string(workers));
    engine::SetWorkerCount(workers);
    fs::remove_all(drive.Host("C:\\out"));
    runs[index] = RecordedExtract("C:\\bad.vyk", "C:\\out");
    EXPECT_EQ(runs[index].result.message, "ERROR(50): Data checksum mismatch.");
    EXPECT_EQ(runs[index].events, runs[0].events);
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(drive.Host("C:\\out")))
      files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 49u);
    EXPECT_FALSE(testsupport::HasTemporaryFile(drive.host()));
    ++index;
  }
  ASSERT_GE(runs[0].events.size(), 2u);
  EXPECT_EQ(runs[0].events[runs[0].events.size() - 2].rfind("file ", 0), 0u);
  EXPECT_NE(runs[0].events[runs[0].events.size() - 2].find(" 49/"), std::string::npos);
}

}  // namespace
