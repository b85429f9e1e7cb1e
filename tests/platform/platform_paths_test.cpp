// Code page conversions and the drive map.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "tests/support/temp_drive.h"

namespace {

// Sets ZORBEX_DRIVES for one test and puts the previous map back.
class DriveMapScope {
 public:
  explicit DriveMapScope(const char* map) {
    // Remembers whether the variable existed, since unset and set-to-empty differ.
    if (const char* p = std::getenv("ZORBEX_DRIVES")) previous_ = p, had_ = true;
    if (map)
      setenv("ZORBEX_DRIVES", map, 1);
    else
      unsetenv("ZORBEX_DRIVES");
    // Reloads so the platform uses the new setting immediately.
    platform::ReloadDriveMap();
  }
  // Puts back the earlier value, or removes the variable if it had none, and reloads so later
  // tests see the original map.
  ~DriveMapScope() {
    if (had_)
      setenv("ZORBEX_DRIVES", previous_.c_str(), 1);
    else
      unsetenv("ZORBEX_DRIVES");
    platform::ReloadDriveMap();
  }

 private:
  std::string previous_;
  bool had_ = false;
};

TEST(PlatformCodePage, RoundTripsAndReplacements) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a é € 😀 z
  const std::u16string wide = platform::Utf8ToUtf16(text);
  EXPECT_EQ(wide, u"a\u00E9\u20AC\U0001F600z");
  EXPECT_EQ(platform::Utf16ToUtf8(wide), text);
  // a, é, € and z take one unit each and the emoji two, totalling 6.
  EXPECT_EQ(platform::Utf16Length(text), 6u);  // the emoji takes two units

  // Unpaired surrogates become '?'.
  EXPECT_EQ(platform::Utf16ToUtf8(std::u16string(u"x") + char16_t(0xD800) + u"y" + char16_t(0xDC00)), "x?y?");
  // Each malformed byte becomes U+FFFD, and the length agrees with the conversion.
  for (const std::string& bad : {std::string("\xC3"), std::string("\x80"), std::string("\xC0\xAF"),
                                 std::string("\xED\xA0\x80"), std::string("a\xF0\x9F")}) {
    // For each malformed input the conversion holds only a or U+FFFD, and Utf16Length counts
    // exactly as many units.
    const std::u16string converted = platform::Utf8ToUtf16(bad);
    EXPECT_EQ(platform::Utf16Length(bad), converted.size()) << bad;
    for (char16_t c : converted) EXPECT_TRUE(c == u'a' || c == 0xFFFD) << bad;
  }
}

TEST(PlatformCodePage, LowerCaseFoldsEveryScript) {
  const std::pair<const char*, const char*> cases[] = {
      {"ABC xyz 09_-.", "abc xyz 09_-."},
      {"FÏLE_Ж.TXT", "fïle_ж.txt"},
      {"ΣΟΦΙΑ ÀÉÎÕÜ ÇŒ", "σοφια àéîõü çœ"},
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},  // U+10400 to U+10428, beyond 16 bits
      {"ß ǅ 中文", "ß ǆ 中文"},
      {"", ""},
  };
  // Folding covers Latin, Cyrillic, Greek and a character beyond 16 bits; ß and the Chinese
  // characters stay as they are, and the title-case ǅ becomes ǆ.
  for (const auto& [text, lower] : cases) EXPECT_EQ(platform::LowerCase(text), lower) << text;
}

TEST(PlatformDrives, ToHostPathTable) {
  // The lower-case d in the map still defines drive D, and D's trailing slash is dropped when
  // joining, so D:\x becomes /mnt/data/x.
  DriveMapScope scope("C=/srv/root;d=/mnt/data/");
  const struct {
    const char* drive;
    const char* host;  // nullptr: no mapped drive
  } cases[] = {
      {"C:\\Data\\a.txt", "/srv/root/Data/a.txt"},
      {"c:\\Data\\\\a.txt", "/srv/root/Data/a.txt"},
      {"C:/Data/sub/", "/srv/root/Data/sub/"},
      {"C:\\", "/srv/root/"},
      {"C:", "/srv/root"},
      {"D:\\x", "/mnt/data/x"},
      {"E:\\x", nullptr},
      {"\\\\server\\share\\x", nullptr},
      {"/opt/bin\\ZORBEX.INI", "/opt/bin/ZORBEX.INI"},
  };
  // Drive letters match in either case, doubled backslashes collapse, forward slashes are
  // accepted, a trailing separator is kept, and a bare "C:" gives the root with no slash; an
  // unmapped letter or a UNC name yields no path, while a host path only has its backslashes
  // turned to slashes.
  for (const auto& c : cases) {
    const auto host = platform::ToHostPath(c.drive);
    if (c.host == nullptr) {
      EXPECT_FALSE(host.has_value()) << c.drive;
    } else {
      ASSERT_TRUE(host.has_value()) << c.drive;
      EXPECT_EQ(*host, c.host) << c.drive;
    }
  }
  // Mapped letters of either case give 3; an unmapped letter gives 1.
  EXPECT_EQ(platform::GetDriveType('c'), 3u);
  EXPECT_EQ(platform::GetDriveType('D'), 3u);
  EXPECT_EQ(platform::GetDriveType('E'), 1u);
  EXPECT_EQ(platform::MappedDrives(), (std::vector<char>{'C', 'D'}));
}

// What a person reads: host paths for mapped letters, anything else as it is.
TEST(PlatformDrives, DisplayPathTable) {
  DriveMapScope scope("C=/srv/root;D=/");
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\Data\\a.txt", "/srv/root/Data/a.txt"},
      {"C:\\Data\\sub\\", "/srv/root/Data/sub/"},
      {"c:\\", "/srv/root/"},
      {"D:\\home\\me\\x.vyk", "/home/me/x.vyk"},
      {"D:\\", "/"},
      {"E:\\x\\", "E:\\x\\"},
      {"\\\\server\\share\\x", "\\\\server\\share\\x"},
      {"\\Photos\\2020\\", "\\Photos\\2020\\"},
      {"relative\\name.txt", "relative\\name.txt"},
      {"", ""},
  };
  for (const auto& [drive, shown] : cases) EXPECT_EQ(platform::DisplayPath(drive), shown) << drive;
}

// The browser's first folder: the user's home where a drive maps it.
TEST(PlatformDrives, HomeFolderIsTheMappedHomeOrNothing) {
  testsupport::TempDrive drive;
  drive.MakeDir("home/me");
  std::string previous;
  // HOME is saved and restored at the end so other tests keep the caller's value.
  const bool hadHome = std::getenv("HOME") != nullptr;
  if (hadHome) previous = std::getenv("HOME");
  // The temporary drive is mapped as C here, so an existing home under it becomes a drive path
  // ending in a backslash, with or without a trailing slash in HOME.
  const std::pair<std::string, std::string> cases[] = {
      {drive.host() + "/home/me", "C:\\home\\me\\"},
      {drive.host() + "/home/me/", "C:\\home\\me\\"},
      {drive.host(), "C:\\"},
      {drive.host() + "/home/missing", ""},  // no such folder
      {"/", ""},                             // no drive maps it
      {"home/me", ""},                       // not an absolute path
  };
  for (const auto& [home, folder] : cases) {
    setenv("HOME", home.c_str(), 1);
    EXPECT_EQ(platform::HomeFolder(), folder) << home;
  }
  unsetenv("HOME");
  // With HOME unset there is no home folder.
  EXPECT_EQ(platform::HomeFolder(), "");
  if (hadHome) setenv("HOME", previous.c_str(), 1);
}

TEST(PlatformDrives, DefaultMapIsRootAsC) {
  // With no ZORBEX_DRIVES, C maps to the host root "/".
  DriveMapScope scope(nullptr);
  EXPECT_EQ(platform::MappedDrives(), std::vector<char>{'C'});
  EXPECT_EQ(platform::ToHostPath("C:\\home\\a").value(), "/home/a");
  EXPECT_EQ(platform::ToDrivePath("/home/a"), "C:\\home\\a");
  EXPECT_EQ(platform::ToDrivePath("/"), "C:\\");
}

TEST(PlatformDrives, ToDrivePathTable) {
  DriveMapScope scope("C=/tmp/t;D=/tmp/t/deep");
  const struct {
    const char* host;
    const char* drive;
  } cases[] = {
      {"/tmp/t", "C:\\"},
      {"/tmp/t/", "C:\\"},
      {"/tmp/t/x/", "C:\\x\\"},
      {"/tmp/t/x/./y/../z", "C:\\x\\z"},
      {"/tmp/t/deep/f.txt", "D:\\f.txt"},  // the longest prefix wins
      {"/tmp/t/deeper", "C:\\deeper"},     // prefixes end at a component boundary
      {"/tmp/tx", "/tmp/tx"},              // no drive maps it
      {"X:\\already", "X:\\already"},
      {"\\\\server\\share", "\\\\server\\share"},
  };
  // Host paths are normalised first, so "." and ".." are resolved; drive paths and UNC names pass
  // through unchanged.
  for (const auto& c : cases) EXPECT_EQ(platform::ToDrivePath(c.host), c.drive) << c.host;

  // Each ';'-separated entry is converted on its own; unmapped entries stay as they are.
  EXPECT_EQ(platform::ToDrivePathList("/tmp/t/a;/tmp/t/deep/b;/elsewhere"), "C:\\a;D:\\b;/elsewhere");
  // Quotes around the list are kept, and the space inside an entry is preserved.
  EXPECT_EQ(platform::ToDrivePathList("\"/tmp/t/a b;/tmp/t/c\""), "\"C:\\a b;C:\\c\"");
}

TEST(PlatformDrives, RelativePathsUseTheCurrentFolder) {
  testsupport::TempDrive drive;
  drive.MakeDir("work/sub");
  // getcwd with a null buffer allocates the string, freed after restoring the folder.
  char* previous = getcwd(nullptr, 0);
  ASSERT_EQ(chdir((drive.host() + "/work").c_str()), 0);
  EXPECT_EQ(platform::ToDrivePath("sub/a.txt"), "C:\\work\\sub\\a.txt");
  EXPECT_EQ(platform::ToDrivePath("./sub/"), "C:\\work\\sub\\");
  // ".." from work reaches the root of the drive.
  EXPECT_EQ(platform::ToDrivePath(".."), "C:\\");
  EXPECT_EQ(platform::ToDrivePath("../x;y"), "C:\\x;y") << "a single path, not a list";
  EXPECT_EQ(chdir(previous), 0);
  free(previous);
}

}  // namespace
