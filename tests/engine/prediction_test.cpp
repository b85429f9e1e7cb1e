// Size prediction: the walk that lists files with their extensions and the
// estimate from the per-extension factors.
#include "engine/prediction.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/support/temp_drive.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

// Each test gets a fresh temporary drive, an empty record list and a zero file count. Walk passes
// the list and the count by reference, so repeated walks in one test add to them until the test
// clears both.
class Prediction : public testing::Test {
 protected:
  testsupport::TempDrive drive;
  TPredictionFileExtensionListRecordArray list;
  uint32_t count = 0;

  // Fills the file with one repeated byte, so its size on the drive is exactly the requested
  // count.
  void File(const std::string& relative, size_t size) { drive.WriteFile(relative, std::string(size, 'q')); }
  // Makes a file of the requested size by creating it empty and resizing it, so a 2 GiB file needs
  // no 2 GiB of writes.
  void Sparse(const std::string& relative, uint64_t size) {
    const std::string host = drive.host() + "/" + relative;
    fs::create_directories(fs::path(host).parent_path());
    { std::ofstream(host, std::ios::binary); }
    // The stream lives only inside the braces above, so the file exists and is closed before it is
    // resized.
    fs::resize_file(host, size);
  }
  // Drive paths use "C:\\" and backslashes. The defaults walk with recursion on and a limit of
  // 1000 files, and the return value is the byte total of what was listed.
  int64_t Walk(const std::string& path, uint32_t limit = 1000, uint8_t recurse = 1) {
    return CollectPredictionFileList(path, recurse, limit, count, list);
  }
  std::vector<std::string> Extensions() const {
    std::vector<std::string> out;
    for (const auto& r : list) out.push_back(r.pfelFileExtension);
    return out;
  }
};

// The walk only lists, so the factor stays 0 until PredictCompressedSize assigns 0.55 to ".txt".
// That gives 1000 × 0.55 = 550 for both the record and the returned estimate.
TEST_F(Prediction, OneTextFile) {
  File("a.txt", 1000);
  EXPECT_EQ(1000, Walk("C:\\a.txt"));
  ASSERT_EQ(1u, count);
  ASSERT_EQ(1u, list.size());
  EXPECT_EQ(1u, list[0].pfelOrderNumber);
  EXPECT_EQ(".txt", list[0].pfelFileExtension);
  EXPECT_EQ(1000u, list[0].pfelFileSize);
  EXPECT_EQ(0.0, list[0].pfelAssignedCompressionFactor);

  int64_t total = 0;
  double average = 0, predicted = 0;
  EXPECT_EQ(550, PredictCompressedSize(list, total, average, predicted));
  EXPECT_EQ(1000, total);
  EXPECT_DOUBLE_EQ(0.55, average);
  EXPECT_DOUBLE_EQ(550.0, predicted);
  EXPECT_EQ(550u, list[0].pfelFileSizePredicted);
}

// The returned estimate is the total size times the plain mean of the factors: (0.55 + 1.01) / 2 =
// 0.78, and 4000 × 0.78 = 3120. The per-file predictions add up to 550 + 3030 = 3580 instead.
TEST_F(Prediction, AverageFactorWeighsEveryFileTheSame) {
  File("data/a.txt", 1000);
  File("data/b.zip", 3000);
  EXPECT_EQ(4000, Walk("C:\\data"));
  int64_t total = 0;
  double average = 0, predicted = 0;
  EXPECT_EQ(3120, PredictCompressedSize(list, total, average, predicted));
  EXPECT_EQ(4000, total);
  EXPECT_DOUBLE_EQ(0.78, average);
  ASSERT_EQ(2u, list.size());
  EXPECT_EQ(550u, list[0].pfelFileSizePredicted);
  EXPECT_EQ(3030u, list[1].pfelFileSizePredicted);
  EXPECT_DOUBLE_EQ(1.01, list[1].pfelAssignedCompressionFactor);
}

// The extension is the part from the last dot of the file name, lowercased. A dot in a folder name
// is ignored, a name without a dot gets "" and 0.75, and a name that starts with a dot counts
// wholly as its extension.
TEST_F(Prediction, ExtensionsAndTheirFactors) {
  struct Case {
    const char* name;
    const char* extension;
    double factor;
  };
  const Case cases[] = {
      {"a/PHOTO.JPEG", ".jpeg", 1.01}, {"b/archive.tar.zip", ".zip", 1.01}, {"c/README", "", 0.75},
      {"d.dir/noext", "", 0.75},       {"e/Main.Cpp", ".cpp", 0.55},        {"f/x.h", ".h", 0.55},
      {"g/backup.VYK", ".vyk", 1.1},   {"h/trailing.", ".", 0.75},          {"i/.hidden", ".hidden", 0.75},
      {"j/setup.msi", ".msi", 0.65},   {"k/x.hpp", ".hpp", 0.75},
  };
  for (const Case& c : cases) {
    list.clear();
    count = 0;
    File(c.name, 100);
    std::string drivePath = std::string("C:\\") + c.name;
    for (char& ch : drivePath)
      if (ch == '/') ch = '\\';
    // Named directly and found in its folder.
    for (const std::string& path : {drivePath, drivePath.substr(0, drivePath.rfind('\\'))}) {
      list.clear();
      count = 0;
      // Each case's file lies alone in its own folder, so walking that folder also finds just 100
      // bytes, although earlier cases' files stay on the drive.
      ASSERT_EQ(100, Walk(path)) << path;
      ASSERT_EQ(1u, list.size()) << path;
      EXPECT_EQ(c.extension, list[0].pfelFileExtension) << path;
      // Only the factor written into the record is checked here, so these outputs may stay
      // uninitialised.
      int64_t total;
      double average, predicted;
      PredictCompressedSize(list, total, average, predicted);
      EXPECT_DOUBLE_EQ(c.factor, list[0].pfelAssignedCompressionFactor) << path;
    }
  }
}

TEST_F(Prediction, EmptyFolderAndMissingPath) {
  drive.MakeDir("empty");
  EXPECT_EQ(0, Walk("C:\\empty\\"));
  EXPECT_EQ(0, Walk("C:\\nowhere"));
  EXPECT_TRUE(list.empty());
  // The -5 values show that an empty list makes PredictCompressedSize return 0 without writing any
  // output.
  int64_t total = -5;
  double average = -5, predicted = -5;
  EXPECT_EQ(0, PredictCompressedSize(list, total, average, predicted));
  EXPECT_EQ(-5, total);
  EXPECT_EQ(-5, average);
  EXPECT_EQ(-5, predicted);
}

TEST_F(Prediction, RoundsHalvesToEven) {
  // Without a listed extension the factor is 0.75: 6 -> 4.5, 10 -> 7.5, 2 -> 1.5.
  for (auto [size, rounded] : {std::pair<uint64_t, int64_t>{6, 4}, {10, 8}, {2, 2}, {14, 10}}) {
    // One default record with only a size set: its empty extension takes the 0.75 factor, so 14
    // gives 10.5, which rounds to 10, the even neighbour.
    TPredictionFileExtensionListRecordArray one(1);
    one[0].pfelFileSize = size;
    int64_t total;
    double average, predicted;
    EXPECT_EQ(rounded, PredictCompressedSize(one, total, average, predicted)) << size;
    EXPECT_EQ(uint64_t(rounded), one[0].pfelFileSizePredicted) << size;
  }
}

// The limit is compared with the count only as the walk of a folder begins. "a" starts at 0, and
// the 1500 files of big are listed past 1000 up to 1501. "zz" then starts at 1501 and is skipped,
// so late.txt's 1000 bytes are missing from the total of 1510.
TEST_F(Prediction, LimitIsTestedWhenAWalkStarts) {
  // Sorted listing: "a" first, then 1500 files, then "zz".
  File("big/a/first.txt", 10);
  for (int k = 0; k < 1500; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "big/f%04d.pas", k);
    File(name, 1);
  }
  File("big/zz/late.txt", 1000);
  EXPECT_EQ(10 + 1500, Walk("C:\\big"));
  ASSERT_EQ(1501u, count);
  ASSERT_EQ(1501u, list.size());
  EXPECT_EQ(".txt", list[0].pfelFileExtension);
  // Order numbers run from 1 without gaps, in the order the files were listed.
  for (uint32_t k = 0; k < list.size(); ++k) EXPECT_EQ(k + 1, list[k].pfelOrderNumber);

  // A count already at the limit adds nothing at all.
  EXPECT_EQ(0, Walk("C:\\big\\a\\first.txt", 1501));
  // Even a single named file is skipped once the count has reached the limit.
  EXPECT_EQ(1501u, count);
}

// With recursion off only top.txt's 5 bytes count. With it on, the link in sub is not walked, so
// the total is 5 + 7 = 12 in two records.
TEST_F(Prediction, RecursionFlagAndFolderLinks) {
  File("t/top.txt", 5);
  File("t/sub/deep.txt", 7);
  EXPECT_EQ(5, Walk("C:\\t", 1000, 0));
  EXPECT_EQ(1u, list.size());

  list.clear();
  count = 0;
  // A link back to its own folder would loop forever if followed.
  ASSERT_EQ(0, symlink(".", (drive.host() + "/t/sub/loop").c_str()));
  EXPECT_EQ(12, Walk("C:\\t"));
  EXPECT_EQ(2u, list.size());
}

TEST_F(Prediction, FilesOfTwoGibibytes) {
  // 0x80000000 bytes is 2^31, one more than a signed 32-bit value can hold.
  Sparse("huge/movie.mp4", 0x80000000ull);
  // Named directly its 32-bit size query fails; listed in its folder it counts.
  EXPECT_EQ(0, Walk("C:\\huge\\movie.mp4"));
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(int64_t(0x80000000ull), Walk("C:\\huge"));
  ASSERT_EQ(1u, list.size());
  EXPECT_EQ(0x80000000ull, list[0].pfelFileSize);
}

}  // namespace
