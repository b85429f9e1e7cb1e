// Moving items to the trash (freedesktop.org layout) in a temporary home.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "tests/support/temp_drive.h"

namespace {

// Sets an environment variable for the lifetime of the object. The destructor restores the old
// value, or unsets the variable if it did not exist before.
class EnvScope {
 public:
  EnvScope(const char* name, const std::string& value) : name_(name) {
    // The comma expression stores the old value and records that one existed.
    if (const char* p = std::getenv(name)) previous_ = p, had_ = true;
    setenv(name, value.c_str(), 1);
  }
  ~EnvScope() {
    if (had_)
      setenv(name_, previous_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  std::string previous_;
  bool had_ = false;
};

TEST(PlatformTrash, MovesItemsIntoTheHomeTrash) {
  testsupport::TempDrive drive;
  // HOME and XDG_DATA_HOME point into the temporary drive, so the trash lands in "home/data/Trash"
  // rather than the user's own.
  EnvScope home("HOME", drive.host() + "/home");
  EnvScope data("XDG_DATA_HOME", drive.host() + "/home/data");
  drive.WriteFile("Data/My Folder/a.txt", "a");
  drive.WriteFile("Data/My Folder/sub/b.txt", "b");

  // The trailing backslash is accepted, and the trashed item is named "My Folder". The whole tree,
  // subfolder included, moves under Trash/files.
  ASSERT_TRUE(platform::MoveToTrash("C:\\Data\\My Folder\\"));
  EXPECT_FALSE(drive.Exists("Data/My Folder"));
  EXPECT_EQ(drive.ReadFile("home/data/Trash/files/My Folder/sub/b.txt"), "b");
  const std::string info = drive.ReadFile("home/data/Trash/info/My Folder.trashinfo");
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u) << info;
  // Path holds the host path with the space written as "%20".
  EXPECT_NE(info.find("Path=" + drive.host() + "/Data/My%20Folder\n"), std::string::npos) << info;
  // Only the first digit of DeletionDate is checked, so the test does not depend on the clock.
  EXPECT_NE(info.find("\nDeletionDate=2"), std::string::npos) << info;

  // A second item of the same name gets a name of its own.
  drive.WriteFile("Data/My Folder/c.txt", "c");
  // "My Folder" is already taken in the trash, so both the item and its .trashinfo get the ".2"
  // suffix. The first item stays where it is.
  ASSERT_TRUE(platform::MoveToTrash("C:\\Data\\My Folder"));
  EXPECT_EQ(drive.ReadFile("home/data/Trash/files/My Folder.2/c.txt"), "c");
  EXPECT_TRUE(drive.Exists("home/data/Trash/info/My Folder.2.trashinfo"));
  EXPECT_TRUE(drive.Exists("home/data/Trash/files/My Folder/a.txt"));

  // An item that does not exist is reported as false.
  EXPECT_FALSE(platform::MoveToTrash("C:\\Data\\missing"));
}

// Every spelling that leads to the root, or that ends in "." or "..", is refused by both
// MoveToTrash and RemoveTree.
TEST(PlatformTrash, NeverTheRootWhateverTheSpelling) {
  testsupport::TempDrive drive;
  // No trash to move to: the fallback would remove for good.
  EnvScope home("HOME", "relative");
  EnvScope data("XDG_DATA_HOME", "relative");
  drive.WriteFile("a/b/keep.txt", "k");
  std::string up = drive.host() + "/a/b";
  // Adds one ".." per '/' in the host folder plus two for "a/b", which climbs to the root. For
  // example "/tmp/d" has 2 slashes, giving "/tmp/d/a/b/../../../..", which is "/".
  for (size_t depth = std::count(drive.host().begin(), drive.host().end(), '/') + 2; depth > 0; --depth) up += "/..";
  // "a/b/.." and "a/." are not the root but name the folder that holds keep.txt. Refusing them is
  // what keeps keep.txt.
  for (const std::string& path : {up, up + "/", drive.host() + "/a/b/..", drive.host() + "/a/.", std::string("/")}) {
    EXPECT_FALSE(platform::MoveToTrash(path)) << path;
    EXPECT_FALSE(platform::RemoveTree(path)) << path;
  }
  // keep.txt is still there, so none of the ten refused calls removed anything.
  EXPECT_EQ(drive.ReadFile("a/b/keep.txt"), "k");
}

}  // namespace
