// The Win32 platform layer, run under wine: files and folders, the names
// Windows reserves, replacement files, paths and drives, times, case,
// profiles, the Recycle Bin and the process services.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

using platform::kInvalidAttributes;

class PlatformWin32 : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string temp = platform::EnvironmentValue("TEMP").value_or("C:\\");
    static int sequence = 0;
    root_ = platform::ToDrivePath(temp) + "\\zorbex-win32-" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-" +
            std::to_string(sequence++);
    ASSERT_TRUE(platform::CreateDirectories(root_)) << root_;
  }
  void TearDown() override { platform::RemoveTree(root_); }

  // Takes slash-separated relative paths and returns the drive form below root_: "data/b.txt"
  // gives root_\data\b.txt.
  std::string At(std::string relative) const {
    for (char& c : relative)
      if (c == '/') c = '\\';
    return root_ + "\\" + relative;
  }

  void Write(const std::string& relative, const std::string& content) const {
    // Makes the target's parent folder first, from everything before its last backslash.
    ASSERT_TRUE(platform::CreateDirectories(At(relative).substr(0, At(relative).rfind('\\'))));
    auto file = platform::File::Create(At(relative));
    ASSERT_TRUE(file) << relative;
    ASSERT_EQ(file->Write(content.data(), content.size()), content.size());
  }

  std::string Read(const std::string& relative) const {
    auto file = platform::File::Open(At(relative), platform::OpenMode::Read);
    // A marker string lets a missing file show up in comparisons instead of stopping the test
    // here.
    if (!file) return "<missing>";
    // Sizes the buffer by seeking to the end, then rewinds; the result is cut to the length Read
    // returns.
    std::string content(size_t(file->SeekEnd()), '\0');
    file->Seek(0);
    content.resize(file->Read(content.data(), content.size()));
    return content;
  }

  std::string root_;
};

TEST_F(PlatformWin32, AttributesListingAndDeletion) {
  // Written out of order, so the listing's order has to come from sorting.
  Write("data/b.txt", "b");
  Write("data/Zed.txt", "Z");
  Write("data/ä.txt", "ä");
  Write("data/a.txt", "a");
  ASSERT_TRUE(platform::CreateDirectories(At("data\\Sub")));
  std::vector<platform::DirEntry> entries;
  ASSERT_TRUE(platform::ListDirectory(At("data"), entries));
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.name);
  // Sorted by the bytes of the UTF-8 names, whatever the file system's order.
  EXPECT_EQ(names, (std::vector<std::string>{"Sub", "Zed.txt", "a.txt", "b.txt", "ä.txt"}));
  ASSERT_EQ(entries.size(), 5u);
  // Sub comes first because 'S' (0x53) sorts before 'Z' and before every lowercase letter.
  EXPECT_EQ(entries[0].attributes & platform::kAttrDirectory, platform::kAttrDirectory);
  // ä takes two bytes in UTF-8, so ä.txt holds 2 bytes.
  EXPECT_EQ(entries[4].size, 2u);
  // Times are day counts, so 1.0/24 allows one hour.
  EXPECT_NEAR(entries[1].lastWriteTime, platform::Now(), 1.0 / 24);

  EXPECT_TRUE(platform::FileExists(At("data\\a.txt")));
  // FileExists is false for a folder, and DirectoryExists accepts a trailing backslash.
  EXPECT_FALSE(platform::FileExists(At("data\\Sub")));
  EXPECT_TRUE(platform::DirectoryExists(At("data\\Sub\\")));
  EXPECT_EQ(platform::GetFileAttributes(At("data\\missing")), kInvalidAttributes);

  // Read-only: kept by deletion and by a plain replacement check.
  ASSERT_TRUE(platform::SetFileAttributes(At("data\\a.txt"), platform::kAttrReadOnly));
  EXPECT_EQ(platform::GetFileAttributes(At("data\\a.txt")) & platform::kAttrReadOnly, platform::kAttrReadOnly);
  EXPECT_FALSE(platform::DeleteFile(At("data\\a.txt")));
  // The second argument of CanReplaceFile lets a read-only file count as replaceable.
  EXPECT_FALSE(platform::CanReplaceFile(At("data\\a.txt")));
  EXPECT_TRUE(platform::CanReplaceFile(At("data\\a.txt"), true));
  EXPECT_TRUE(platform::CanReplaceFile(At("data\\new.txt")));
  // Neither a folder nor a file name given with a trailing backslash can be replaced.
  EXPECT_FALSE(platform::CanReplaceFile(At("data\\Sub")));
  EXPECT_FALSE(platform::CanReplaceFile(At("data\\b.txt\\")));
  ASSERT_TRUE(platform::SetFileAttributes(At("data\\a.txt"), platform::kAttrNormal));
  EXPECT_TRUE(platform::DeleteFile(At("data\\a.txt")));
  EXPECT_FALSE(platform::FileExists(At("data\\a.txt")));
}

TEST_F(PlatformWin32, SameFileComparesFilesAndSpellings) {
  Write("one.txt", "1");
  Write("two.txt", "2");
  // Comparison ignores case and resolves '..' parts, even through x, which does not exist.
  EXPECT_TRUE(platform::SameFile(At("one.txt"), At("ONE.TXT")));
  EXPECT_TRUE(platform::SameFile(At("one.txt"), At("x\\..\\one.txt")));
  EXPECT_FALSE(platform::SameFile(At("one.txt"), At("two.txt")));
  // Paths that name no file are still compared by spelling, so spellings that differ only in case
  // match.
  EXPECT_TRUE(platform::SameFile(At("none.txt"), At("NONE.txt")));
  EXPECT_FALSE(platform::SameFile(At("none.txt"), At("other.txt")));
}

// Names this host cannot hold, or reserves for devices, are never made or
// opened inside a folder.
TEST_F(PlatformWin32, ReservedAndInvalidNamesAreRefusedInFolders) {
  auto folder = platform::Folder::Open(root_);
  ASSERT_TRUE(folder);
  const std::vector<std::string> refused = {
      "CON",         "nul.txt", "Aux",       "COM1",   "lpt9.log", "COM\xC2\xB9", "LPT\xC2\xB3.txt",
      "COM\xC2\xB2", "name.",   "name ",     "a:b",    "a*b",      "a<b",         "..",
      ".",           "",        "tab\tname", "CONIN$", "a|b",      "\"",          std::string(256, 'n')};
  // Each name must be refused four ways: HostCanHoldName, making a folder, Inspect (which reports
  // Other, not Missing) and opening.
  for (const std::string& name : refused) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(platform::HostCanHoldName(name));
    EXPECT_FALSE(folder->MakeChild(name));
    EXPECT_EQ(folder->Inspect(name), platform::Folder::Entry::Other);
    EXPECT_FALSE(folder->OpenChild(name));
  }
  // COM10, LPT with no digit, longer names that begin with a device name, and a 255-byte name are
  // all allowed.
  for (const std::string& name :
       {std::string("COM10"), std::string("console"), std::string("LPT"), std::string("ok"), std::string(255, 'n')}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(platform::HostCanHoldName(name));
    EXPECT_TRUE(folder->MakeChild(name));
    EXPECT_EQ(folder->Inspect(name), platform::Folder::Entry::Folder);
  }
}

TEST_F(PlatformWin32, PendingFilesTakeTheirNamesOnlyWhenCommitted) {
  auto folder = platform::Folder::Open(root_);
  ASSERT_TRUE(folder);
  {
    // Two nameless pending files exist at the same time in the same folder.
    auto a = folder->CreatePending();
    auto b = folder->CreatePending();
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->file().Write("first", 5), 5u);
    ASSERT_EQ(b->file().Write("second", 6), 6u);
    // false commits only when the name is free, so c below is refused while b, given true,
    // replaces the file.
    EXPECT_TRUE(a->Commit("target.txt", false));
    EXPECT_EQ(Read("target.txt"), "first");
    // c and abandoned are dropped uncommitted when the block ends.
    auto c = folder->CreatePending();
    ASSERT_TRUE(c);
    ASSERT_EQ(c->file().Write("third", 5), 5u);
    EXPECT_FALSE(c->Commit("target.txt", false));
    EXPECT_EQ(Read("target.txt"), "first");
    EXPECT_TRUE(b->Commit("target.txt", true));
    EXPECT_EQ(Read("target.txt"), "second");
    auto abandoned = folder->CreatePending();
    ASSERT_TRUE(abandoned);
    abandoned->file().Write("half", 4);
  }
  // Nothing but the committed file is left.
  size_t names = 0;
  // Counting every entry catches any pending file left over from c or abandoned.
  for (const auto& entry : std::filesystem::directory_iterator(root_)) {
    ++names;
    EXPECT_EQ(entry.path().filename().string(), "target.txt");
  }
  EXPECT_EQ(names, 1u);
  EXPECT_EQ(folder->Inspect("target.txt"), platform::Folder::Entry::File);
  EXPECT_EQ(folder->Inspect("absent"), platform::Folder::Entry::Missing);
  // OpenChild fails on a file, and OpenTrustedLink fails on a name that does not exist.
  EXPECT_FALSE(folder->OpenChild("target.txt"));
  EXPECT_FALSE(folder->OpenTrustedLink("absent"));
}

TEST_F(PlatformWin32, StaleTemporaryFilesAreRemovedUnlessHeld) {
  Write(".~zrbx-0123456789abcdef.tmp", "stale");
  Write(".~zrbx-00000000ffffffff.tmp", "held");
  Write(".~zrbx-fedcba9876543210.tmp", "recent");
  const auto hourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  // Two files are aged by an hour; the third stays recent and must be kept.
  std::filesystem::last_write_time(std::filesystem::path(root_) / ".~zrbx-0123456789abcdef.tmp", hourAgo);
  std::filesystem::last_write_time(std::filesystem::path(root_) / ".~zrbx-00000000ffffffff.tmp", hourAgo);
  // The open handle keeps this aged file in use, so only the first aged file is removable and the
  // expected count is 1.
  auto held = platform::File::Open(At(".~zrbx-00000000ffffffff.tmp"), platform::OpenMode::Read);
  ASSERT_TRUE(held);
  auto folder = platform::Folder::Open(root_);
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->RemoveStaleTemporaries(), 1u);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(root_) / ".~zrbx-0123456789abcdef.tmp"));
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(root_) / ".~zrbx-00000000ffffffff.tmp"));
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(root_) / ".~zrbx-fedcba9876543210.tmp"));
}

TEST_F(PlatformWin32, FileHandlesAndSeeks) {
  auto file = platform::File::Create(At("big.bin"));
  ASSERT_TRUE(file);
  ASSERT_EQ(file->Write("0123456789", 10), 10u);
  EXPECT_EQ(file->Position(), 10);
  EXPECT_EQ(file->Seek(3), 3);
  char two[2];
  EXPECT_EQ(file->Read(two, 2), 2u);
  EXPECT_EQ(std::string(two, 2), "34");
  // A negative target gives -1 rather than a position.
  EXPECT_EQ(file->Seek(-1), -1);
  // 3 GiB: the 32-bit end position comes back negative, the 64-bit one whole.
  const int64_t length = int64_t(3) << 30;
  // Writing one byte at 3 GiB - 1 makes the file 3 GiB long without writing the gap.
  ASSERT_EQ(file->Seek(length - 1), length - 1);
  ASSERT_EQ(file->Write("e", 1), 1u);
  EXPECT_EQ(file->SeekEnd(), length);
  // 3 GiB is 0xC0000000, which read as int32 is -1073741824, so the 32-bit end position is
  // negative.
  EXPECT_EQ(file->SeekEnd32(), int64_t(int32_t(uint32_t(length))));
  EXPECT_LT(file->SeekEnd32(), 0);
  file->Close();
  EXPECT_FALSE(platform::File::Open(At("missing.bin"), platform::OpenMode::Read));
}

TEST_F(PlatformWin32, ReplacementFilesTakeThePathOnlyWhenCommitted) {
  Write("keep.txt", "old");
  {
    // Dropped without Commit, so the original must stay unchanged.
    auto abandoned = platform::ReplacementFile::Create(At("keep.txt"));
    ASSERT_TRUE(abandoned);
    abandoned->file().Write("half", 4);
  }
  EXPECT_EQ(Read("keep.txt"), "old");
  auto replacement = platform::ReplacementFile::Create(At("keep.txt"));
  ASSERT_TRUE(replacement);
  replacement->file().Write("new", 3);
  // Commit with no argument replaces the existing file.
  EXPECT_TRUE(replacement->Commit());
  EXPECT_EQ(Read("keep.txt"), "new");

  // Without replace, a file that appeared meanwhile stays.
  auto late = platform::ReplacementFile::Create(At("late.txt"));
  ASSERT_TRUE(late);
  late->file().Write("mine", 4);
  // This file appears after the replacement was created but before its commit.
  Write("late.txt", "theirs");
  EXPECT_FALSE(late->Commit(false));
  EXPECT_EQ(Read("late.txt"), "theirs");
  // A path that ends in a backslash names no file, so no replacement is made.
  EXPECT_FALSE(platform::ReplacementFile::Create(At("folder\\")));

  // Nothing temporary is left behind.
  std::vector<platform::DirEntry> entries;
  ASSERT_TRUE(platform::ListDirectory(root_, entries));
  // Neither the abandoned replacement nor the refused one may leave a temporary file.
  for (const auto& entry : entries) EXPECT_FALSE(entry.name.starts_with(".~zrbx-")) << entry.name;
}

TEST_F(PlatformWin32, RemoveTreeTakesReadOnlyFilesButNeverARoot) {
  Write("tree/a/b/c.txt", "c");
  ASSERT_TRUE(platform::SetFileAttributes(At("tree\\a\\b\\c.txt"), platform::kAttrReadOnly));
  ASSERT_TRUE(platform::CreateDirectories(At("tree\\empty\\deeper")));
  // RemoveTree clears read-only attributes and also removes empty nested folders.
  EXPECT_TRUE(platform::RemoveTree(At("tree")));
  EXPECT_FALSE(platform::DirectoryExists(At("tree")));
  // Drive roots are refused in both spellings, and the system folder survives.
  EXPECT_FALSE(platform::RemoveTree("C:\\"));
  EXPECT_FALSE(platform::RemoveTree("C:"));
  EXPECT_TRUE(platform::DirectoryExists("C:\\windows"));
}

TEST_F(PlatformWin32, MoveToTrashRemovesTheItem) {
  Write("bin/folder/inner.txt", "x");
  EXPECT_TRUE(platform::MoveToTrash(At("bin\\folder")));
  EXPECT_FALSE(platform::DirectoryExists(At("bin\\folder")));
  // A second call fails because the item is gone; a drive root is refused.
  EXPECT_FALSE(platform::MoveToTrash(At("bin\\folder")));
  EXPECT_FALSE(platform::MoveToTrash("C:\\"));
}

TEST(PlatformWin32Paths, DrivesAndPathForms) {
  // Drive type 3 is a fixed drive and 1 is a letter with no root (the Win32 GetDriveType codes),
  // and the letter's case does not matter.
  EXPECT_EQ(platform::GetDriveType('C'), 3u);
  EXPECT_EQ(platform::GetDriveType('c'), 3u);
  const std::vector<char> drives = platform::MappedDrives();
  EXPECT_NE(std::find(drives.begin(), drives.end(), 'C'), drives.end());
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (std::find(drives.begin(), drives.end(), letter) == drives.end()) {
      EXPECT_EQ(platform::GetDriveType(letter), 1u) << letter;
    }
  }

  // ToDrivePath(".") gives the current folder in drive form, which is the base for the relative
  // cases.
  const std::string here = platform::ToDrivePath(".");
  ASSERT_GE(here.size(), 3u);
  EXPECT_EQ(here[1], ':');
  struct Case {
    std::string given, expected;
  };
  // Relative paths join the current folder, '..' collapses, slashes become backslashes and a
  // trailing separator is kept; UNC and absolute drive paths keep their form.
  const std::vector<Case> cases = {
      {"D:\\Data\\x.txt", "D:\\Data\\x.txt"},
      {"\\\\server\\share\\x", "\\\\server\\share\\x"},
      {"sub\\file.txt", here + "\\sub\\file.txt"},
      {"sub/other/", here + "\\sub\\other\\"},
      {"sub\\..\\up.txt", here + "\\up.txt"},
      // What the toolkit's dialogs and dropped files give: drive form with slashes.
      {"C:/Users/me/data.vyk", "C:\\Users\\me\\data.vyk"},
      {"D:/Photos/", "D:\\Photos\\"},
      {"//server/share/x", "\\\\server\\share\\x"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::ToDrivePath(c.given), c.expected) << c.given;
  // Each element of a semicolon list is converted, and the quotes stay around the whole list.
  EXPECT_EQ(platform::ToDrivePathList("\"a.txt;C:\\b\""), "\"" + here + "\\a.txt;C:\\b\"");
  EXPECT_EQ(platform::DisplayPath("C:\\Data\\x.txt"), "C:\\Data\\x.txt");
  // On Windows the host form is the drive form with backslashes.
  EXPECT_EQ(platform::ToHostPath("C:/Data/x.txt").value_or(""), "C:\\Data\\x.txt");
}

TEST(PlatformWin32Text, CaseTimesAndProcess) {
  // Lower-casing covers Latin, Cyrillic and Greek letters beyond ASCII; an empty string stays
  // empty.
  EXPECT_EQ(platform::LowerCase("FÏLE_Ж ΣΟΦΙΑ.TXT"), "fïle_ж σοφια.txt");
  EXPECT_EQ(platform::LowerCase(""), "");

  // Midnight shows the date alone; another time of day adds the time.
  const std::string midnight = platform::FormatDateTime(45000.0);
  // 45000.5 is noon on the same day, half a day later.
  const std::string noon = platform::FormatDateTime(45000.5);
  EXPECT_FALSE(midnight.empty());
  EXPECT_EQ(midnight.find(':'), std::string::npos) << midnight;
  EXPECT_TRUE(noon.starts_with(midnight + " ")) << noon;
  // The hour 12 must appear in the noon text.
  EXPECT_NE(noon.find("12"), std::string::npos) << noon;
  EXPECT_NE(midnight.find("2023"), std::string::npos) << midnight;  // day 45000 is 16 March 2023
  // Now is also a day count; the wide tolerance checks only its scale.
  EXPECT_NEAR(platform::Now(), 45000.0, 100000.0);

  const std::string folder = platform::ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '\\');
  // The program folder ends with a backslash and holds this test executable.
  EXPECT_TRUE(platform::FileExists(folder + "platform_win32_tests.exe")) << folder;
  EXPECT_FALSE(platform::EnvironmentValue("ZORBEX_SURELY_NOT_SET").has_value());
  platform::SetCommandLine(0, nullptr);
  EXPECT_TRUE(platform::CommandLineArguments().empty() ||
              platform::CommandLineArguments().front().starts_with("--gtest"));
  EXPECT_TRUE(platform::SetProcessPriorityLevel(2));

  // Makes the first open operation fail; InjectedFaultHappened confirms that the injected failure
  // took place.
  platform::FailNthOperation(1, platform::kFaultOpen);
  EXPECT_FALSE(platform::File::Open(folder + "platform_win32_tests.exe", platform::OpenMode::Read));
  EXPECT_TRUE(platform::InjectedFaultHappened());
  // 0 turns the injection off, so the same open succeeds.
  platform::FailNthOperation(0);
  EXPECT_TRUE(platform::File::Open(folder + "platform_win32_tests.exe", platform::OpenMode::Read));
}

TEST_F(PlatformWin32, ProfilesKeepTheirOtherLines) {
  // A new profile is written with CRLF line ends and keeps the UTF-8 value as given.
  ASSERT_TRUE(platform::WriteProfileStrings(At("new.ini"), "Windows", {{"Key", "välue"}}));
  EXPECT_EQ(Read("new.ini"), "[Windows]\r\nKey=välue\r\n");
  Write("old.ini", "; comment\n[windows]\nkey = old\nOther=1\n\n[Next]\nX=2\n");
  // Section and key match regardless of case. The key takes the new spelling, while the comment,
  // the other keys and the next section stay. A new key goes at the end of its section, before the
  // blank line.
  ASSERT_TRUE(platform::WriteProfileStrings(At("old.ini"), "Windows", {{"KEY", "new"}, {"Added", "yes"}}));
  EXPECT_EQ(Read("old.ini"), "; comment\n[windows]\nKEY=new\nOther=1\nAdded=yes\n\n[Next]\nX=2\n");
  const auto profile = platform::ProfileFile::Load(At("old.ini"));
  ASSERT_TRUE(profile);
  // Reads also ignore case in section and key names.
  EXPECT_EQ(profile->ReadString("WINDOWS", "key", ""), "new");
  EXPECT_EQ(profile->ReadInteger("next", "x", 0), 2);
  EXPECT_FALSE(platform::ProfileFile::Load(At("missing.ini")));

  // A read-only file gets its keys as on Linux, and stays read-only.
  ASSERT_TRUE(platform::SetFileAttributes(At("old.ini"), platform::kAttrReadOnly));
  // The write goes through even though the file is read-only, and the file keeps its LF line ends.
  ASSERT_TRUE(platform::WriteProfileStrings(At("old.ini"), "Next", {{"X", "3"}}));
  EXPECT_EQ(Read("old.ini"), "; comment\n[windows]\nKEY=new\nOther=1\nAdded=yes\n\n[Next]\nX=3\n");
  // The read-only attribute is set again after the write.
  EXPECT_NE(platform::GetFileAttributes(At("old.ini")) & platform::kAttrReadOnly, 0u);
  std::vector<platform::DirEntry> entries;
  ASSERT_TRUE(platform::ListDirectory(root_, entries));
  // No temporary file from the replacement is left in the folder.
  for (const platform::DirEntry& entry : entries) EXPECT_FALSE(entry.name.starts_with(".~zrbx-")) << entry.name;
}

}  // namespace
