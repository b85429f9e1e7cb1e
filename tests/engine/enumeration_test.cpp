// Folder and file enumeration: list splitting, base folders, the folder and
// file lists built from a tree on a temporary drive C:.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/enumeration.h"
#include "engine/format.h"
#include "engine/state.h"
#include "platform/platform.h"
#include "tests/support/temp_drive.h"

namespace fs = std::filesystem;

namespace {

std::string U8(const std::u16string& s) { return platform::Utf16ToUtf8(s); }

struct SplitCase {
  std::string text;
  uint8_t result;
  std::vector<std::string> items;
};

// The table fixes the result codes: 1 for an empty list, 2 for an unclosed quote and 3 for a quote
// inside an item. A list wrapped in one pair of quotes splits like the bare list. A trailing
// separator adds nothing, but a leading or doubled one yields an empty item. A lone pair of quotes
// succeeds with no items at all.
TEST(WriterEnumerationSplit, CasesTable) {
  const SplitCase cases[] = {
      {"", 1, {}},
      {"C:\\A", 0, {"C:\\A"}},
      {"C:\\A;C:\\B", 0, {"C:\\A", "C:\\B"}},
      {"\"C:\\A;C:\\B\"", 0, {"C:\\A", "C:\\B"}},
      {"\"C:\\A;C:\\B", 2, {}},
      {"C:\\\"A\"", 3, {}},
      {"C:\\A;", 0, {"C:\\A"}},
      {";C:\\A", 0, {"", "C:\\A"}},
      {"C:\\A;;C:\\B", 0, {"C:\\A", "", "C:\\B"}},
      {"\"\"", 0, {}},
  };
  for (const SplitCase& c : cases) {
    // Seeded with a stale entry, so a passing case shows the list is replaced rather than appended
    // to; after a failure the contents are not checked.
    std::vector<std::string> items{"stale"};
    EXPECT_EQ(engine::SplitSourceList(c.text, items), c.result) << c.text;
    if (c.result == 0) {
      EXPECT_EQ(items, c.items) << c.text;
    }
  }
}

// The base is the item's parent folder with its trailing backslash: "C:\Data\Photos" and
// "C:\Data\Photos\" both give "C:\Data\". A bare drive or a relative name gives 2, an empty item 1
// and a UNC path 3. A multi-byte UTF-8 component passes through unchanged.
TEST(WriterEnumerationBase, CasesTable) {
  const struct {
    std::string item;
    uint8_t result;
    std::string base;
  } cases[] = {
      {"", 1, ""},
      {"C:\\", 2, ""},
      {"C:", 2, ""},
      {"Data", 2, ""},
      {"C:\\a.txt", 0, "C:\\"},
      {"C:\\Data\\Photos", 0, "C:\\Data\\"},
      {"C:\\Data\\Photos\\", 0, "C:\\Data\\"},
      {"\\\\server\\share\\folder", 3, ""},
      {"C:\\\xC3\xA9\\x", 0, "C:\\\xC3\xA9\\"},
  };
  for (const auto& c : cases) {
    std::string base = "stale";
    EXPECT_EQ(engine::GetBaseFolder(c.item, base), c.result) << c.item;
    if (c.result == 0) {
      EXPECT_EQ(base, c.base) << c.item;
    }
  }
}

// Each test gets a fresh temporary drive C: and a fresh engine state. The helpers flatten the
// state's folder and file lists into strings for whole-vector comparison.
class WriterEnumeration : public ::testing::Test {
 protected:
  testsupport::TempDrive drive;
  engine::TEngineState state;

  std::vector<std::string> FolderAbs() const {
    std::vector<std::string> out;
    for (const auto& f : state.enumeratedFolders) out.push_back(U8(f.AbsolutePathW));
    return out;
  }
  std::vector<std::string> FolderRel() const {
    std::vector<std::string> out;
    for (const auto& f : state.enumeratedFolders) out.push_back(U8(f.RelativePathW));
    return out;
  }
  // "folder-index:name" per file record.
  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    // DirectoryIndex is the position of the file's folder in enumeratedFolders, so "1:a.jpg" means
    // a.jpg belongs to the second folder record.
    for (const auto& f : state.loaded.files) out.push_back(std::to_string(f.DirectoryIndex) + ":" + U8(f.FileNameW));
    return out;
  }
  // These rules must hold after every enumeration. For folders: Index equals the record's
  // position, stored lengths equal string lengths, absolute paths end in a backslash, relative
  // paths start and end with one, and bit 0x10 is set. For files: the segment count equals the
  // CRCArray size, the compressed size and ExtendedAttributesB are still zero, and FileAge is set.
  void CheckRecordConsistency() const {
    for (size_t i = 0; i < state.enumeratedFolders.size(); ++i) {
      const auto& f = state.enumeratedFolders[i];
      EXPECT_EQ(f.Index, i);
      EXPECT_EQ(f.AbsolutePathElementLength, f.AbsolutePathW.size());
      EXPECT_EQ(f.RelativePathElementLength, f.RelativePathW.size());
      EXPECT_EQ(f.AbsolutePathW.back(), u'\\');
      EXPECT_EQ(f.RelativePathW.front(), u'\\');
      EXPECT_EQ(f.RelativePathW.back(), u'\\');
      EXPECT_TRUE(f.Attributes & 0x10) << U8(f.AbsolutePathW);
    }
    for (const auto& f : state.loaded.files) {
      EXPECT_EQ(f.FileNameElementLength, f.FileNameW.size());
      EXPECT_EQ(f.TotalCountOfDIV_MODElementsForFile, f.CRCArray.size());
      EXPECT_EQ(f.SizeOfFileAfterCompression, 0u);
      EXPECT_EQ(f.ExtendedAttributesB, 0);
      EXPECT_NE(f.FileAge, 0.0);
    }
  }
};

// The expected lists follow a depth-first walk that takes entries in byte order of their names.
// ".hidden" sorts before "2020", whose files come next, then "Empty" (no files), then "a.txt" and
// "z.txt".
TEST_F(WriterEnumeration, FolderTreeInDepthFirstListingOrder) {
  drive.WriteFile("Data/Photos/2020/b.jpg", "bb");
  drive.WriteFile("Data/Photos/2020/a.jpg", "a");
  drive.WriteFile("Data/Photos/z.txt", "zzz");
  drive.WriteFile("Data/Photos/a.txt", "");
  drive.MakeDir("Data/Photos/Empty");
  drive.WriteFile("Data/Photos/.hidden", "h");
  // other.txt lies beside the source folder, not inside it, so it must not appear.
  drive.WriteFile("Data/other.txt", "not archived");

  // Both spellings, with and without a trailing backslash, must give identical lists.
  for (const std::string source : {"C:\\Data\\Photos", "C:\\Data\\Photos\\"}) {
    state.loaded.folders.resize(3);  // a previously loaded archive
    ASSERT_EQ(engine::EnumerateSources(state, source), 0) << source;
    // Folders left from a previously loaded archive are discarded by every enumeration.
    EXPECT_TRUE(state.loaded.folders.empty());
    EXPECT_EQ(FolderAbs(), (std::vector<std::string>{"C:\\Data\\Photos\\", "C:\\Data\\Photos\\2020\\",
                                                     "C:\\Data\\Photos\\Empty\\"}));
    EXPECT_EQ(FolderRel(), (std::vector<std::string>{"\\Photos\\", "\\Photos\\2020\\", "\\Photos\\Empty\\"}));
    EXPECT_EQ(Files(), (std::vector<std::string>{"0:.hidden", "1:a.jpg", "1:b.jpg", "0:a.txt", "0:z.txt"}));
    // The top folder keeps a zero DirectoryAge while subfolders get one; the single-file source
    // below shows the same zero for its base folder.
    EXPECT_EQ(state.enumeratedFolders[0].DirectoryAge, 0.0);
    EXPECT_NE(state.enumeratedFolders[1].DirectoryAge, 0.0);
    EXPECT_EQ(state.loaded.files[0].Attributes & 0x02, 0x02);  // hidden
    // files[2] is b.jpg, written with 2 bytes; files[3] is the empty a.txt, so it has no segments.
    EXPECT_EQ(state.loaded.files[2].SizeOfFileBeforeCompression, 2u);
    EXPECT_EQ(state.loaded.files[3].TotalCountOfDIV_MODElementsForFile, 0u);
    CheckRecordConsistency();
  }
}

TEST_F(WriterEnumeration, SingleFileAndQuotedListAndSeparators) {
  drive.WriteFile("Data/a.txt", "abc");
  drive.WriteFile("A/x.txt", "x");
  drive.WriteFile("B/y.txt", "y");

  // A single file yields one folder record for its parent, with relative path "\" rather than
  // "\Data\".
  ASSERT_EQ(engine::EnumerateSources(state, "C:\\Data\\a.txt"), 0);
  EXPECT_EQ(FolderAbs(), std::vector<std::string>{"C:\\Data\\"});
  EXPECT_EQ(FolderRel(), std::vector<std::string>{"\\"});
  EXPECT_EQ(state.enumeratedFolders[0].DirectoryAge, 0.0);
  EXPECT_EQ(Files(), std::vector<std::string>{"0:a.txt"});
  EXPECT_EQ(state.loaded.files[0].SizeOfFileBeforeCompression, 3u);
  CheckRecordConsistency();

  // Each folder in a quoted list becomes a top folder of its own, so the files carry indexes 0 and
  // 1.
  ASSERT_EQ(engine::EnumerateSources(state, "\"C:\\A;C:\\B\""), 0);
  EXPECT_EQ(FolderRel(), (std::vector<std::string>{"\\A\\", "\\B\\"}));
  EXPECT_EQ(Files(), (std::vector<std::string>{"0:x.txt", "1:y.txt"}));

  // The same file named twice gets two folder records.
  ASSERT_EQ(engine::EnumerateSources(state, "C:\\Data\\a.txt;C:\\Data\\a.txt;"), 0);
  EXPECT_EQ(Files(), (std::vector<std::string>{"0:a.txt", "1:a.txt"}));

  // SplitSourceList accepts ";C:\A" (an empty first item), but enumeration then fails that item
  // with 2, as it does a bare root. A list that cannot be split gives 1. A list naming nothing, or
  // a missing path, gives 3.
  const struct {
    std::string source;
    uint8_t result;
  } failures[] = {
      {"\"C:\\A;C:\\B", 1}, {"", 1},     {";C:\\A", 2}, {"C:\\", 2},
      {"C:\\A;;C:\\B", 2},  {"\"\"", 3},  // names nothing at all
      {"C:\\Missing", 3},
  };
  for (const auto& f : failures) EXPECT_EQ(engine::EnumerateSources(state, f.source), f.result) << f.source;
}

TEST_F(WriterEnumeration, EmptyFolderFolderLinksLoopsAndFifos) {
  drive.MakeDir("Empty");
  ASSERT_EQ(engine::EnumerateSources(state, "C:\\Empty"), 0);
  EXPECT_EQ(FolderRel(), std::vector<std::string>{"\\Empty\\"});
  EXPECT_TRUE(state.loaded.files.empty());

  // A link back up the tree is listed as a folder but never entered.
  drive.WriteFile("L/sub/f.txt", "f");
  drive.WriteFile("target.txt", "link target");
  // sub/loop points back up at L, so entering it would recurse without end.
  fs::create_directory_symlink(drive.host() + "/L", drive.host() + "/L/sub/loop");
  fs::create_symlink(drive.host() + "/target.txt", drive.host() + "/L/file-link");
  ASSERT_EQ(mkfifo((drive.host() + "/L/pipe").c_str(), 0600), 0);
  ASSERT_EQ(engine::EnumerateSources(state, "C:\\L"), 0);
  // The loop link gets a folder record of its own, with bits 0x410 set, but nothing beneath it is
  // listed.
  EXPECT_EQ(FolderAbs(), (std::vector<std::string>{"C:\\L\\", "C:\\L\\sub\\", "C:\\L\\sub\\loop\\"}));
  EXPECT_EQ(state.enumeratedFolders[2].Attributes & 0x410, 0x410);
  // The file link is listed under its own name but sized from its target: "link target" is 11
  // bytes. The named pipe gets no record.
  EXPECT_EQ(Files(), (std::vector<std::string>{"0:file-link", "1:f.txt"}));  // no fifo
  EXPECT_EQ(state.loaded.files[0].SizeOfFileBeforeCompression, 11u);
  CheckRecordConsistency();
}

TEST_F(WriterEnumeration, SegmentsAndTheTwoGibibyteLimit) {
  const struct {
    uint64_t size;
    std::vector<uint32_t> segments;
  } cases[] = {
      {0, {}},
      {1, {1}},
      {engine::kBlockSize, {engine::kBlockSize}},
      {uint64_t(engine::kBlockSize) + 1, {engine::kBlockSize, 1}},
  };
  // Each pass recreates the same one-file folder at the case's size, so every enumeration sees
  // exactly one file.
  for (const auto& c : cases) {
    drive.MakeDir("S");
    std::string host = drive.host() + "/S/f.bin";
    { std::ofstream(host, std::ios::binary); }
    // resize_file extends with a hole, so the large sizes below cost almost no disk space.
    fs::resize_file(host, c.size);  // sparse
    ASSERT_EQ(engine::EnumerateSources(state, "C:\\S\\f.bin"), 0);
    std::vector<uint32_t> got;
    // at(0) throws instead of reading past an empty file list.
    for (const auto& s : state.loaded.files.at(0).CRCArray) got.push_back(s.SegmentSizeNotCompressedState);
    EXPECT_EQ(got, c.segments) << c.size;
    EXPECT_EQ(state.loaded.files[0].SizeOfFileBeforeCompression, c.size);
  }

  // The largest file the 32-bit rules allow, and one byte more.
  std::string host = drive.host() + "/S/f.bin";
  // 2147483647 is 2^31 - 1. The checks below give 63 full segments of 33554432 bytes plus one of
  // 33554431, so 64 segments in all.
  fs::resize_file(host, 2147483647ull);
  ASSERT_EQ(engine::EnumerateSources(state, "C:\\S\\f.bin"), 0);
  ASSERT_EQ(state.loaded.files[0].TotalCountOfDIV_MODElementsForFile, 64u);
  EXPECT_EQ(state.loaded.files[0].CRCArray.back().SegmentSizeNotCompressedState, 33554431u);
  // One byte more, 2^31, is rejected with 3 rather than enumerated.
  fs::resize_file(host, 2147483648ull);
  EXPECT_EQ(engine::EnumerateSources(state, "C:\\S\\f.bin"), 3);
  // Inside the top folder it fails the item as well; never a truncated length.
  EXPECT_EQ(engine::EnumerateSources(state, "C:\\S"), 3);
}

}  // namespace
