// Files and folders: attributes, listing, deletion, handles, mappings, times.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <ctime>
#include <string>

#include "platform/platform.h"
#include "tests/support/temp_drive.h"

namespace {

using platform::kInvalidAttributes;

class PlatformFiles : public ::testing::Test {
 protected:
  // Builds Data with a plain file, a dot-file, a read-only file, a folder, links to a file and a
  // folder, a dangling link and a FIFO.
  void SetUp() override {
    drive_.WriteFile("Data/a.txt", "hello");
    drive_.WriteFile("Data/.hidden", "h");
    drive_.WriteFile("Data/readonly.txt", "r");
    // Removing the write bits is what makes the file report as read-only.
    chmod(drive_.Host("C:\\Data\\readonly.txt").c_str(), 0444);
    drive_.MakeDir("Data/Sub");
    // Link targets are relative to the link's own folder.
    ASSERT_EQ(symlink("a.txt", drive_.Host("C:\\Data\\linkfile").c_str()), 0);
    ASSERT_EQ(symlink("Sub", drive_.Host("C:\\Data\\linkdir").c_str()), 0);
    ASSERT_EQ(symlink("missing", drive_.Host("C:\\Data\\dangling").c_str()), 0);
    ASSERT_EQ(mkfifo(drive_.Host("C:\\Data\\fifo").c_str(), 0644), 0);
  }
  testsupport::TempDrive drive_;
};

TEST_F(PlatformFiles, AttributesOfEachKind) {
  const struct {
    const char* path;
    uint32_t attributes;
  } cases[] = {
      {"C:\\Data\\a.txt", 0x20},
      {"C:\\Data\\.hidden", 0x22},
      {"C:\\Data\\readonly.txt", 0x21},
      {"C:\\Data\\Sub", 0x10},
      {"C:\\Data\\Sub\\", 0x10},
      {"C:\\Data\\linkfile", 0x420},
      {"C:\\Data\\linkdir", 0x410},
      {"C:\\Data\\dangling", kInvalidAttributes},
      {"C:\\Data\\fifo", kInvalidAttributes},
      {"C:\\Data\\missing", kInvalidAttributes},
      {"Q:\\unmapped", kInvalidAttributes},
  };
  // The dot-file adds 0x02 and the read-only file 0x01 to a plain file's 0x20; each link reports
  // its target's value plus 0x400, while the dangling link, the FIFO, a missing name and an
  // unmapped drive all give kInvalidAttributes.
  for (const auto& c : cases) EXPECT_EQ(platform::GetFileAttributes(c.path), c.attributes) << c.path;

  // FileExists follows the link and is true only for regular files, so the folder and the FIFO
  // fail.
  EXPECT_TRUE(platform::FileExists("C:\\Data\\linkfile"));
  EXPECT_FALSE(platform::FileExists("C:\\Data\\Sub"));
  EXPECT_FALSE(platform::FileExists("C:\\Data\\fifo"));
  // The folder link with a trailing backslash still counts as a folder.
  EXPECT_TRUE(platform::DirectoryExists("C:\\Data\\linkdir\\"));
  EXPECT_FALSE(platform::DirectoryExists("C:\\Data\\a.txt"));
}

TEST_F(PlatformFiles, ListingIsSortedAndSkipsSpecialFiles) {
  drive_.WriteFile("Data/B.txt", "12");
  drive_.WriteFile("Data/\xC3\xA9t\xC3\xA9", "");  // "été" sorts after ASCII names
  std::vector<platform::DirEntry> entries;
  ASSERT_TRUE(platform::ListDirectory("C:\\Data\\", entries));
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  // Order is by byte value, so upper-case B and S precede lower-case names and UTF-8 names come
  // last; the dangling link and the FIFO are left out.
  EXPECT_EQ(names, (std::vector<std::string>{".hidden", "B.txt", "Sub", "a.txt", "linkdir", "linkfile", "readonly.txt",
                                             "\xC3\xA9t\xC3\xA9"}));
  for (const auto& e : entries) {
    EXPECT_EQ(e.attributes, platform::GetFileAttributes("C:\\Data\\" + e.name)) << e.name;
    if (e.name == "a.txt" || e.name == "linkfile") {
      // A file link reports its target's size, five bytes.
      EXPECT_EQ(e.size, 5u) << e.name;
    }
    if (e.name == "a.txt") {
      EXPECT_DOUBLE_EQ(e.lastWriteTime, platform::GetLastWriteTime("C:\\Data\\a.txt"));
    }
  }
  EXPECT_FALSE(platform::ListDirectory("C:\\Data\\missing", entries));
  // A failed listing leaves the output vector empty.
  EXPECT_TRUE(entries.empty());
}

TEST_F(PlatformFiles, DeleteFileRefusesReadOnlyFilesAndFolders) {
  EXPECT_FALSE(platform::DeleteFile("C:\\Data\\readonly.txt"));
  EXPECT_TRUE(drive_.Exists("Data/readonly.txt"));
  // A folder is refused, as is a missing file.
  EXPECT_FALSE(platform::DeleteFile("C:\\Data\\Sub"));
  EXPECT_FALSE(platform::DeleteFile("C:\\Data\\missing"));

  // Clearing the read-only bit makes it deletable.
  EXPECT_TRUE(platform::SetFileAttributes("C:\\Data\\readonly.txt", platform::kAttrNormal));
  EXPECT_EQ(platform::GetFileAttributes("C:\\Data\\readonly.txt"), 0x20u);
  EXPECT_TRUE(platform::DeleteFile("C:\\Data\\readonly.txt"));
  EXPECT_FALSE(drive_.Exists("Data/readonly.txt"));

  EXPECT_TRUE(platform::SetFileAttributes("C:\\Data\\a.txt", platform::kAttrReadOnly | platform::kAttrArchive));
  EXPECT_EQ(platform::GetFileAttributes("C:\\Data\\a.txt"), 0x21u);
  // Read-only set through the API also stops Create from overwriting the file.
  EXPECT_EQ(platform::File::Create("C:\\Data\\a.txt"), nullptr) << "a read-only file is not replaced";
}

// Linux holds the names Windows reserves or refuses; only what no Linux
// file system can hold is refused.
TEST(PlatformNames, LinuxHoldsEveryNameItsFileSystemsCan) {
  for (const std::string name : {"CON", "nul.txt", "COM\xC2\xB9.txt", "CONIN$", "dot.", "space ", "*", "<", "\"", "|",
                                 ":", "a\\b", ".hidden", "..."})
    EXPECT_TRUE(platform::HostCanHoldName(name)) << name;
  // 255 characters is the longest name accepted; 256 is refused below.
  EXPECT_TRUE(platform::HostCanHoldName(std::string(255, 'n')));
  // Empty, dot, dot-dot, a slash and an embedded NUL byte are refused.
  for (const std::string& name : {std::string(), std::string("."), std::string(".."), std::string("a/b"),
                                  std::string("a\0b", 3), std::string(256, 'n')})
    EXPECT_FALSE(platform::HostCanHoldName(name)) << name;
}

TEST_F(PlatformFiles, CreateAndRemoveTrees) {
  // Every missing level is created; the trailing backslash is accepted.
  EXPECT_TRUE(platform::CreateDirectories("C:\\New\\Deep\\er\\"));
  EXPECT_TRUE(platform::DirectoryExists("C:\\New\\Deep\\er"));
  EXPECT_TRUE(platform::CreateDirectories("C:\\New\\Deep")) << "an existing folder is fine";
  // Fails because a file sits where a folder is needed.
  EXPECT_FALSE(platform::CreateDirectories("C:\\Data\\a.txt\\x"));

  drive_.WriteFile("New/Deep/er/f.txt", "x");
  chmod(drive_.Host("C:\\New\\Deep\\er\\f.txt").c_str(), 0444);
  // The read-only file inside a folder without write permission still has to be removed.
  chmod(drive_.Host("C:\\New\\Deep\\er").c_str(), 0555);
  // An absolute link from New to Data tests that removal deletes the link itself.
  ASSERT_EQ(symlink(drive_.Host("C:\\Data").c_str(), drive_.Host("C:\\New\\toData").c_str()), 0);
  EXPECT_TRUE(platform::RemoveTree("C:\\New"));
  EXPECT_FALSE(drive_.Exists("New"));
  EXPECT_TRUE(drive_.Exists("Data/a.txt")) << "a link is removed, not followed";
}

TEST_F(PlatformFiles, FileHandleReadsWritesAndSeeks) {
  auto file = platform::File::Create("C:\\Data\\new.bin");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Write("0123456789", 10), 10u);
  EXPECT_EQ(file->Seek(4), 4);
  char buffer[16] = {};
  // Only 6 of the 16 requested bytes remain after position 4.
  EXPECT_EQ(file->Read(buffer, sizeof buffer), 6u);
  EXPECT_EQ(std::string(buffer, 6), "456789");
  EXPECT_EQ(file->SeekEnd(), 10);
  EXPECT_EQ(file->SeekEnd32(), 10);
  EXPECT_EQ(file->Position(), 10);
  file->Close();
  // A closed handle reads nothing instead of failing.
  EXPECT_EQ(file->Read(buffer, 1), 0u);

  EXPECT_EQ(platform::File::Open("C:\\Data\\missing", platform::OpenMode::Read), nullptr);
  EXPECT_EQ(platform::File::Open("C:\\Data\\Sub", platform::OpenMode::Read), nullptr);
  EXPECT_EQ(platform::File::Open("C:\\Data\\fifo", platform::OpenMode::Read), nullptr) << "must not block";
  auto read = platform::File::Open("C:\\Data\\new.bin", platform::OpenMode::Read);
  ASSERT_NE(read, nullptr);
  // A handle opened for reading writes zero bytes.
  EXPECT_EQ(read->Write("x", 1), 0u);
}

TEST_F(PlatformFiles, SeekEnd32GivesSigned32BitLengths) {
  const std::string host = drive_.Host("C:\\big.bin");
  const struct {
    int64_t length;
    int64_t expected;
  } cases[] = {
      {0x7FFFFFFFLL, 0x7FFFFFFFLL},
      {0x80000000LL, -2147483648LL},
      {0xFFFFFFFFLL, -1},
      {0x100000001LL, -1},
  };
  for (const auto& c : cases) {
    auto created = platform::File::Create("C:\\big.bin");
    ASSERT_NE(created, nullptr);
    // Closing the new handle before truncate resizes the file on the host.
    created.reset();
    ASSERT_EQ(truncate(host.c_str(), off_t(c.length)), 0);  // sparse
    auto file = platform::File::Open("C:\\big.bin", platform::OpenMode::Read);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->SeekEnd32(), c.expected) << c.length;
    // SeekEnd still returns the full 64-bit length, and seeking to the last byte works past 4 GiB.
    EXPECT_EQ(file->SeekEnd(), c.length);
    EXPECT_EQ(file->Seek(c.length - 1), c.length - 1);
  }
}

TEST_F(PlatformFiles, TimesAreLocalDayCounts) {
  // 2021-03-04 05:06:07.5 local time.
  tm local{};
  local.tm_year = 121;
  local.tm_mon = 2;
  local.tm_mday = 4;
  local.tm_hour = 5;
  local.tm_min = 6;
  local.tm_sec = 7;
  // -1 lets mktime choose daylight saving so the wall-clock time stays 05:06:07.
  local.tm_isdst = -1;
  const time_t when = mktime(&local);
  const timespec times[2] = {{when, 500000000}, {when, 500000000}};
  const std::string host = drive_.Host("C:\\Data\\a.txt");
  // Sets both access and modification times with half a second of nanoseconds to test the
  // fractional part.
  ASSERT_EQ(utimensat(AT_FDCWD, host.c_str(), times, 0), 0);
  // 2021-03-04 is day 44259 after 1899-12-30.
  const double expected = 44259 + (5 * 3600 + 6 * 60 + 7.5) / 86400.0;
  EXPECT_NEAR(platform::GetLastWriteTime("C:\\Data\\a.txt"), expected, 1e-9);
  const double created = platform::GetCreationTime("C:\\Data\\a.txt");
  // Either value lies after day 44000.
  EXPECT_GT(created, 44000);  // birth time (now) or the last-write time
  EXPECT_LE(created, platform::Now() + 1e-6);

  // A missing file throws instead of returning a sentinel, and the message names the path as
  // given.
  EXPECT_THROW(platform::GetLastWriteTime("C:\\Data\\missing"), zorbex::EPlatformError);
  try {
    platform::GetCreationTime("C:\\Data\\missing");
    FAIL();
  } catch (const zorbex::EPlatformError& e) {
    EXPECT_NE(e.Message().find("C:\\Data\\missing"), std::string::npos) << e.Message();
  }
}

TEST(PlatformTimes, FormatDateTime) {
  EXPECT_EQ(platform::FormatDateTime(44259 + (5 * 3600 + 6 * 60 + 7) / 86400.0), "03/04/21 05:06:07");
  EXPECT_EQ(platform::FormatDateTime(44259), "03/04/21") << "no time part at midnight";
  // Day 2 is 1900-01-01, counting from day 0 on 1899-12-30.
  EXPECT_EQ(platform::FormatDateTime(2), "01/01/00");
  // The fraction is 0.000864 seconds short of midnight, so the value rounds to the next day and
  // shows no time.
  EXPECT_EQ(platform::FormatDateTime(44259.99999999), "03/05/21") << "rounds to the next midnight";
}

}  // namespace
