// INI file reading rules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"
#include "tests/support/temp_drive.h"

namespace {

// Load reads the file once; ReadString then looks up section and key and falls back to the given
// default.
TEST(PlatformProfile, ReadStringRules) {
  testsupport::TempDrive drive;
  // The file starts with a UTF-8 byte-order mark and mixes CR LF and LF line ends. "top=ignored"
  // comes before any section, so no section holds it.
  drive.WriteFile("p.ini",
                  "\xEF\xBB\xBF"
                  "top=ignored\r\n"
                  "[Windows]\r\n"
                  "Path =  C:\\Data  \r\n"
                  "path=second\r\n"
                  ";Comment=x\r\n"
                  "\tTabbed\t=\tvalue with  inner  spaces\t\n"
                  "Empty=\n"
                  "Quoted=\"  spaced  \"\n"
                  "Single=' x '\n"
                  "Unbalanced=\"x'\n"
                  "NoEquals\n"
                  "Long=" +
                      std::string(3000, 'a') +
                      "\n"
                      "[ other ]\n"
                      "Path=other\n"
                      "[WINDOWS]\n"
                      "Late=yes\n");
  // A drive path is accepted and mapped to the temporary drive's host folder.
  const auto profile = platform::ProfileFile::Load("C:\\p.ini");
  ASSERT_TRUE(profile.has_value());
  // Sections and keys match without regard to case, and names and values are trimmed of spaces and
  // tabs. A ';' line is a comment, so neither its key nor its text as a section is found. An empty
  // value is returned as "", not as the default. One pair of matching quotes is removed and what
  // lies inside is kept, while unbalanced quotes stay as they are. A line without '=' holds no
  // key, and a 3000-character value comes back as its first 2047 characters.
  const struct {
    const char* section;
    const char* key;
    std::string expected;
  } cases[] = {
      {"windows", "PATH", "C:\\Data"},  // case-insensitive, trimmed, first occurrence wins
      {"Windows", "Comment", "<default>"},
      {";Comment", "x", "<default>"},
      {"Windows", "Tabbed", "value with  inner  spaces"},
      {"Windows", "Empty", ""},
      {"Windows", "Quoted", "  spaced  "},
      {"Windows", "Single", " x "},
      {"Windows", "Unbalanced", "\"x'"},
      {"Windows", "NoEquals", "<default>"},
      {"Windows", "Long", std::string(2047, 'a')},
      {"Other", "path", "other"},
      {"Windows", "Late", "yes"},  // a section may come back
      {"Missing", "Path", "<default>"},
  };
  // The section and key are streamed with a failure so the failing row can be told apart.
  for (const auto& c : cases)
    EXPECT_EQ(profile->ReadString(c.section, c.key, "<default>"), c.expected) << c.section << "/" << c.key;

  // Host-form paths load too; a missing file does not.
  EXPECT_TRUE(platform::ProfileFile::Load(drive.host() + "/p.ini").has_value());
  EXPECT_FALSE(platform::ProfileFile::Load("C:\\missing.ini").has_value());
}

// ReadInteger accepts decimal, "0x"/"0X" and "$" hex, a sign before either form, and surrounding
// spaces. Anything else, including overflow, gives the default.
TEST(PlatformProfile, ReadIntegerRules) {
  testsupport::TempDrive drive;
  // "-$10" is -16 because the sign applies to the hex value. "99999999999999999999" overflows
  // int64_t and falls back to the default. "-9223372036854775808" is INT64_MIN, whose magnitude is
  // one more than INT64_MAX, so it is still accepted.
  const struct {
    const char* text;
    int64_t expected;  // -99 is the default
  } cases[] = {
      {"42", 42},
      {"-17", -17},
      {"+5", 5},
      {"0x1F", 31},
      {"0X1f", 31},
      {"$FF", 255},
      {"-$10", -16},
      {"", -99},
      {"12abc", -99},
      {"abc", -99},
      {"0x", -99},
      {"$", -99},
      {"1 2", -99},
      {"3.5", -99},
      {"  7  ", 7},
      {"99999999999999999999", -99},
      {"-9223372036854775808", INT64_MIN},
  };
  // Builds "[S]\nk0=42\nk1=-17\n..." with one key per row. Reading the keys back as "s" and "K<i>"
  // also exercises matching without regard to case.
  std::string content = "[S]\n";
  for (size_t i = 0; i < std::size(cases); ++i) content += "k" + std::to_string(i) + "=" + cases[i].text + "\n";
  drive.WriteFile("n.ini", content);
  const auto profile = platform::ProfileFile::Load("C:\\n.ini");
  ASSERT_TRUE(profile.has_value());
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(profile->ReadInteger("s", "K" + std::to_string(i), -99), cases[i].expected) << cases[i].text;
  // A key that is missing from an existing section returns the caller's default.
  EXPECT_EQ(profile->ReadInteger("S", "missing", 7), 7);
}

// WriteProfileStrings changes only the section that matches by name regardless of case. Other
// sections, comments and blank lines stay byte for byte.
TEST(PlatformProfile, WriterUpdatesKeysInPlaceAndKeepsTheRest) {
  testsupport::TempDrive drive;
  drive.WriteFile("w.ini",
                  "; settings\r\n"
                  "[Other]\r\n"
                  "MainFormHeight=1\r\n"
                  "[windows]\r\n"
                  "mainformheight = 300\r\n"
                  "Keep=this\r\n"
                  "\r\n"
                  "[Last]\r\n"
                  "x=y\r\n");
  // Both pairs go to the same section in one call; one key exists there and the other does not.
  ASSERT_TRUE(
      platform::WriteProfileStrings("C:\\w.ini", "Windows", {{"MainFormHeight", "580"}, {"MainFormWidth", "932"}}));
  // The existing key is rewritten as "MainFormHeight=580", using the caller's spelling and no
  // spaces, and the same key under [Other] is untouched. The new key goes after the section's last
  // key line but before the blank line that ends it, and the file keeps its CR LF line ends.
  EXPECT_EQ(drive.ReadFile("w.ini"),
            "; settings\r\n"
            "[Other]\r\n"
            "MainFormHeight=1\r\n"
            "[windows]\r\n"
            "MainFormHeight=580\r\n"
            "Keep=this\r\n"
            "MainFormWidth=932\r\n"
            "\r\n"
            "[Last]\r\n"
            "x=y\r\n");

  // A new file, and a section added to a file without it.
  ASSERT_TRUE(platform::WriteProfileStrings("C:\\new.ini", "Windows", {{"A", "1"}}));
  // A file that does not exist is created with just the section and its key, using CR LF.
  EXPECT_EQ(drive.ReadFile("new.ini"), "[Windows]\r\nA=1\r\n");
  // The file uses LF only, so the appended section follows a blank line and uses LF too.
  drive.WriteFile("lf.ini", "[Other]\nb=2\n");
  ASSERT_TRUE(platform::WriteProfileStrings("C:\\lf.ini", "Windows", {{"A", "1"}}));
  // The section is appended at the end because the file has no [Windows].
  EXPECT_EQ(drive.ReadFile("lf.ini"), "[Other]\nb=2\n\n[Windows]\nA=1\n");
  const auto read = platform::ProfileFile::Load("C:\\lf.ini");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->ReadInteger("Windows", "A", 0), 1);

  // A byte-order mark, the file's permissions and a link are kept.
  drive.WriteFile("bom.ini", "\xEF\xBB\xBF[Windows]\r\nA=0\r\n");
  chmod((drive.host() + "/bom.ini").c_str(), 0600);
  // link.ini is a symbolic link to bom.ini. Writing through the link must change the target and
  // keep the link.
  ASSERT_EQ(symlink((drive.host() + "/bom.ini").c_str(), (drive.host() + "/link.ini").c_str()), 0);
  ASSERT_TRUE(platform::WriteProfileStrings("C:\\link.ini", "Windows", {{"A", "2"}}));
  // The byte-order mark stays in front of the rewritten content.
  EXPECT_EQ(drive.ReadFile("bom.ini"), "\xEF\xBB\xBF[Windows]\r\nA=2\r\n");
  struct stat st;
  ASSERT_EQ(lstat((drive.host() + "/bom.ini").c_str(), &st), 0);
  // lstat does not follow links, so these two checks see the target's own mode (still 0600) and
  // the link itself (still a link).
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(lstat((drive.host() + "/link.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));

  // A read-only file gets its keys (its folder allows the change) and
  // stays read-only.
  chmod((drive.host() + "/bom.ini").c_str(), 0444);
  ASSERT_TRUE(platform::WriteProfileStrings("C:\\bom.ini", "Windows", {{"A", "3"}}));
  EXPECT_EQ(drive.ReadFile("bom.ini"), "\xEF\xBB\xBF[Windows]\r\nA=3\r\n");
  ASSERT_EQ(lstat((drive.host() + "/bom.ini").c_str(), &st), 0);
  // The write succeeded and the file's mode is still 0444 afterwards.
  EXPECT_EQ(st.st_mode & 0777, 0444u);

  // A folder that cannot take the file: false, nothing written.
  EXPECT_FALSE(platform::WriteProfileStrings("C:\\missing\\x.ini", "Windows", {{"A", "1"}}));
}

// ExpandDesktopExec splits an Exec line into arguments and puts the path in as a single argument.
// When no field code takes it, the path is appended at the end. %i and %c are dropped, and "%%"
// gives "%". A quoted argument loses its quotes and backslash escapes, and its "%f" stays literal,
// so in the last row the path is appended. "--file=%f" is replaced inside the word.
TEST(PlatformShell, DesktopEntryCommandLines) {
  struct Case {
    const char* exec;
    std::vector<std::string> expected;
  } cases[] = {
      {"gedit %U", {"gedit", "/t/a b.txt"}},
      {"kate -b %f --new", {"kate", "-b", "/t/a b.txt", "--new"}},
      {"mousepad", {"mousepad", "/t/a b.txt"}},
      {"\"/opt/My Editor/edit\" %i %c --file=%f", {"/opt/My Editor/edit", "--file=/t/a b.txt"}},
      {"sh -c \"echo \\\"%f\\\"\" 100%%", {"sh", "-c", "echo \"%f\"", "100%", "/t/a b.txt"}},
  };
  // Each row's Exec text is printed with a failure to tell the rows apart.
  for (const Case& c : cases) EXPECT_EQ(platform::ExpandDesktopExec(c.exec, "/t/a b.txt"), c.expected) << c.exec;
}

// Everything the lookup reads (mimeapps.list, the .desktop file) lives in the temporary drive, so
// the machine's settings take no part.
TEST(PlatformShell, TextEditorIsTheApplicationForPlainText) {
  if (std::system("command -v xdg-mime >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdg-mime is not installed";
  testsupport::TempDrive drive;
  const std::string config = drive.host() + "/config", data = drive.host() + "/data";
  // The text/plain default names copier.desktop, whose Exec copies its %f file to opened.txt, so
  // the copy shows that the editor ran.
  drive.WriteFile("config/mimeapps.list", "[Default Applications]\ntext/plain=copier.desktop\n");
  // An "editor" that copies the file it is given, so the test can see it ran.
  drive.WriteFile("data/applications/copier.desktop",
                  "[Desktop Entry]\nType=Application\nName=Copier\nExec=cp %f " + drive.host() + "/opened.txt\n");
  // The file's name ends in .exe and its content starts with "MZ". It must still be opened as text
  // and not run.
  drive.WriteFile("files/run me.exe", "MZ not to be run");
  // Saves the four variables changed below so they can be put back, or unset again, at the end.
  const char* names[4] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CURRENT_DESKTOP", "XDG_DATA_DIRS"};
  std::string saved[4];
  bool had[4];
  for (int i = 0; i < 4; ++i) {
    const char* v = std::getenv(names[i]);
    had[i] = v != nullptr;
    if (v) saved[i] = v;
  }
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  // Without XDG_CURRENT_DESKTOP the lookup does not depend on the desktop of the machine running
  // the test.
  unsetenv("XDG_CURRENT_DESKTOP");
  // The machine's own applications stay out of the test.
  setenv("XDG_DATA_DIRS", (drive.host() + "/none").c_str(), 1);
  // The Windows path is mapped to its host file before it is passed as %f.
  EXPECT_TRUE(platform::OpenInTextEditor("C:\\files\\run me.exe"));
  for (int i = 0; i < 50 && !drive.Exists("opened.txt"); ++i) usleep(20000);
  // The copy holds the file's own bytes, so the editor was given the file and the file was not
  // executed.
  EXPECT_EQ(drive.ReadFile("opened.txt"), "MZ not to be run");
  // An editor that needs a terminal is none for a graphical program; no
  // editor registered: false, nothing started.
  drive.WriteFile(
      "data/applications/copier.desktop",
      "[Desktop Entry]\nType=Application\nName=Copier\nTerminal=true\nExec=cp %f " + drive.host() + "/again.txt\n");
  // With Terminal=true the only registered application is not used and nothing is started. With no
  // default for text/plain there is no editor at all.
  EXPECT_FALSE(platform::OpenInTextEditor("C:\\files\\run me.exe"));
  drive.WriteFile("config/mimeapps.list", "[Default Applications]\n");
  EXPECT_FALSE(platform::OpenInTextEditor("C:\\files\\run me.exe"));
  // Waits 200 ms so a program wrongly started by either refused call has time to write again.txt.
  usleep(200000);
  EXPECT_FALSE(drive.Exists("again.txt"));
  // Each saved variable is set back, and any variable that was absent is unset.
  for (int i = 0; i < 4; ++i) {
    if (had[i])
      setenv(names[i], saved[i].c_str(), 1);
    else
      unsetenv(names[i]);
  }
}

}  // namespace
