// The common utilities: stored-stream compression, whole-file I/O, file size,
// pattern search, texts, ratio, padding, password test, folder deletion and
// the reconstruction utility launch.
#include "engine/utilities.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>

#include "engine/codec.h"
#include "platform/platform.h"
#include "tests/support/temp_drive.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

// Copies a text's characters into a byte array.
TArrayOfByte Bytes(const std::string& text) { return TArrayOfByte(text.begin(), text.end()); }

// Repeats one sentence until n bytes, so deflate shrinks it sharply.
TArrayOfByte Compressible(size_t n) {
  TArrayOfByte out;
  const std::string line = "The quick brown fox jumps over the lazy dog. ";
  while (out.size() < n) out.push_back(uint8_t(line[out.size() % line.size()]));
  return out;
}

// Xorshift steps from a fixed seed give the same sequence on every run, and deflate cannot shrink
// it, as the storing tests rely on.
TArrayOfByte Noise(size_t n) {
  TArrayOfByte out(n);
  uint32_t x = 2463534242u;
  for (auto& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = uint8_t(x);
  }
  return out;
}

// ------------------------------------------------------------ compression

TEST(UtilitiesCompression, StoredStreamRoundTripsForEveryLevelCode) {
  // The inputs include an empty one. Level code 77 stands for a code outside 0 to 3.
  const TArrayOfByte inputs[] = {{}, Bytes("x"), Compressible(100000), Noise(70000)};
  for (const TArrayOfByte& input : inputs) {
    for (int level : {0, 1, 2, 3, 77}) {
      SCOPED_TRACE("size " + std::to_string(input.size()) + " level code " + std::to_string(level));
      TArrayOfByte stored;
      // Preset so the check below proves the length is written.
      uint32_t storedLength = 12345;
      ASSERT_EQ(0, CompressDataBlock(input, uint32_t(input.size()), stored, storedLength, level));
      ASSERT_EQ(stored.size(), storedLength);
      ASSERT_GT(storedLength, 0u);
      // The stored form replaces zlib's first byte 0x78 with the mark 0x70.
      EXPECT_EQ(0x70, stored[0]);

      // With 0x78 put back it is an ordinary zlib stream.
      TArrayOfByte plain = stored;
      plain[0] = 0x78;
      // One byte of slack lets an overlong result show up as a mismatch.
      TArrayOfByte check(input.size() + 1);
      uLongf checkLength = check.size();
      ASSERT_EQ(Z_OK, uncompress(check.data(), &checkLength, plain.data(), plain.size()));
      check.resize(checkLength);
      EXPECT_EQ(input, check);

      TArrayOfByte output;
      uint32_t length = uint32_t(input.size());
      const TArrayOfByte before = stored;
      // Decompressing must accept the marked stream and leave the caller's array as it was.
      ASSERT_EQ(0, DecompressDataBlock(stored, storedLength, output, length));
      EXPECT_EQ(input, output);
      EXPECT_EQ(input.size(), length);
      EXPECT_EQ(before, stored);  // the caller's first byte is restored
    }
  }
}

// Code 1 gives the fastest level and code 2 the best. Code 0 or any other value gives the default,
// and code 3 stores without compressing.
TEST(UtilitiesCompression, LevelCodesSelectZlibLevels) {
  const TArrayOfByte input = Compressible(50000);
  auto compress = [&](int level) {
    TArrayOfByte out;
    uint32_t length = 0;
    EXPECT_EQ(0, CompressDataBlock(input, uint32_t(input.size()), out, length, level));
    return out;
  };
  // FLEVEL (top two bits of the second byte): 0 fastest, 2 default, 3 best.
  EXPECT_EQ(0, compress(1)[1] >> 6);
  EXPECT_EQ(3, compress(2)[1] >> 6);
  EXPECT_EQ(2, compress(0)[1] >> 6);
  EXPECT_EQ(2, compress(-5)[1] >> 6);
  // Code 3 stores: larger than the input, however repetitive it is.
  EXPECT_GT(compress(3).size(), input.size());
  EXPECT_LT(compress(2).size(), input.size() / 10);
}

// Large inputs deflate cannot shrink are stored at once (the fastest level
// in the second byte, a little longer than the input); any sample that
// shrinks makes the whole input deflated.  Both codecs, every result an
// ordinary stream that reads back.
TEST(UtilitiesCompression, LargeIncompressibleInputsAreStoredAtOnce) {
  // mixed is 1 MiB of noise followed by 2 MiB of text.
  constexpr size_t kMiB = size_t(1) << 20;
  TArrayOfByte mixed = Noise(kMiB);
  const TArrayOfByte tail = Compressible(2 * kMiB);
  mixed.insert(mixed.end(), tail.begin(), tail.end());
  struct Case {
    const char* name;
    TArrayOfByte input;
    bool stored;
  };
  const Case cases[] = {
      {"noise", Noise(3 * kMiB), true},
      {"text", Compressible(3 * kMiB), false},
      {"noise, then text from the middle sample on", mixed, false},
      {"noise below the probing size", Noise(kMiB - 1), false},
  };
  // Both backends must give the same kind of result; SetCodecBackend changes a setting used by the
  // calls that follow.
  for (const CodecBackend backend : {CodecBackend::Libdeflate, CodecBackend::Zlib}) {
    SetCodecBackend(backend);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (backend == CodecBackend::Zlib ? ", zlib" : ", libdeflate"));
      TArrayOfByte stored;
      uint32_t storedLength = 0;
      ASSERT_EQ(0, CompressDataBlock(c.input, uint32_t(c.input.size()), stored, storedLength, 0));
      if (c.stored) {
        EXPECT_EQ(0, stored[1] >> 6);
        // Storing adds only a little: for 3 MiB (3145728 bytes) the limit is 3148873.
        EXPECT_LT(storedLength, c.input.size() + c.input.size() / 1000);
      } else if (c.input.size() >= kMiB) {
        EXPECT_EQ(2, stored[1] >> 6);
        // Deflated output must stay under two thirds of the input.
        EXPECT_LT(storedLength, c.input.size() * 2 / 3);
      }
      TArrayOfByte output;
      uint32_t length = uint32_t(c.input.size());
      ASSERT_EQ(0, DecompressDataBlock(stored, storedLength, output, length));
      EXPECT_TRUE(output == c.input);
    }
  }
  // Puts the backend back to Libdeflate for the tests that follow.
  SetCodecBackend(CodecBackend::Libdeflate);
}

// A passed length that differs from the array size returns 1. Only the call whose last argument is
// true prints, giving the actual size first: 5 / 6.
TEST(UtilitiesCompression, CompressRefusesALengthMismatch) {
  const TArrayOfByte input = Bytes("hello");
  TArrayOfByte out;
  uint32_t length = 0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(1, CompressDataBlock(input, 4, out, length, 0, false));
  EXPECT_EQ(1, CompressDataBlock(input, 6, out, length, 0, true));
  EXPECT_EQ("DEBUG >>> Input parameters mismatch.(5 / 6)\n", testing::internal::GetCapturedStdout());
}

// A missing 0x70 mark returns 6, a wrong source length 1, an expected size too small 4, and a
// damaged or cut stream 5. In every case the source array must stay unchanged.
TEST(UtilitiesCompression, DecompressRefusals) {
  TArrayOfByte stored;
  uint32_t storedLength = 0;
  const TArrayOfByte input = Compressible(1000);
  ASSERT_EQ(0, CompressDataBlock(input, 1000, stored, storedLength, 0));

  struct Case {
    const char* what;
    std::function<void(TArrayOfByte&)> damage;
    uint32_t expectedSourceLength;  // 0: the actual length
    uint32_t decompressedLength;
    uint8_t result;
  };
  const Case cases[] = {
      {"first byte not converted", [](TArrayOfByte& s) { s[0] = 0x78; }, 0, 1000, 6},
      {"first byte foreign", [](TArrayOfByte& s) { s[0] = 0x00; }, 0, 1000, 6},
      {"source length mismatch", [](TArrayOfByte&) {}, 1, 1000, 1},
      {"expected size too small", [](TArrayOfByte&) {}, 0, 999, 4},
      {"damaged stream", [](TArrayOfByte& s) { s[1] ^= 0xFF; }, 0, 1000, 5},
      {"cut stream", [](TArrayOfByte& s) { s.resize(s.size() / 2); }, 0, 1000, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TArrayOfByte source = stored;
    c.damage(source);
    const TArrayOfByte before = source;
    TArrayOfByte out;
    uint32_t length = c.decompressedLength;
    const uint32_t expected = c.expectedSourceLength ? c.expectedSourceLength : uint32_t(source.size());
    EXPECT_EQ(c.result, DecompressDataBlock(source, expected, out, length));
    EXPECT_EQ(before, source);
  }

  // An empty source has no stored-stream mark.
  TArrayOfByte empty, out;
  uint32_t length = 0;
  // With no bytes there is no first byte to check, so the result is 6.
  EXPECT_EQ(6, DecompressDataBlock(empty, 0, out, length));
}

// The output is resized to the requested 10 bytes, zero past the 3 inflated ones, and length
// becomes the 3 bytes actually produced.
TEST(UtilitiesCompression, OutputKeepsTheExpectedLength) {
  TArrayOfByte stored;
  uint32_t storedLength = 0;
  ASSERT_EQ(0, CompressDataBlock(Bytes("abc"), 3, stored, storedLength, 0));
  TArrayOfByte out = Bytes("old contents of the output array");
  uint32_t length = 10;
  EXPECT_EQ(0, DecompressDataBlock(stored, storedLength, out, length));
  EXPECT_EQ(3u, length);
  EXPECT_EQ(TArrayOfByte({'a', 'b', 'c', 0, 0, 0, 0, 0, 0, 0}), out);
}

// ------------------------------------------------------------ files

class UtilitiesFiles : public testing::Test {
 protected:
  testsupport::TempDrive drive;

  // A sparse host file of the given length.
  void MakeSparse(const std::string& relative, uint64_t length) {
    // Creates the file empty, then extends it with resize_file without writing any data.
    const std::string host = drive.host() + "/" + relative;
    { std::ofstream(host, std::ios::binary); }
    fs::resize_file(host, length);
  }
};

// Each round writes, reads into an array holding stale bytes and compares. QueryFileSize must
// agree, including 0 for the empty file.
TEST_F(UtilitiesFiles, WriteAndReadBackWholeFiles) {
  const TArrayOfByte contents[] = {{}, Bytes("short"), Noise(300000)};
  for (const TArrayOfByte& content : contents) {
    ASSERT_EQ(0, WriteWholeFile("C:\\data.bin", content, true));
    TArrayOfByte read = Bytes("stale");
    ASSERT_EQ(0, ReadWholeFile("C:\\data.bin", read, true));
    EXPECT_EQ(content, read);
    EXPECT_EQ(int64_t(content.size()), QueryFileSize("C:\\data.bin"));
  }
  // Rewriting a longer file with shorter contents leaves no tail.
  ASSERT_EQ(0, WriteWholeFile("C:\\data.bin", Bytes("ab"), false));
  EXPECT_EQ("ab", drive.ReadFile("data.bin"));
}

// Reading a missing file returns 1, and only the call with true prints. Writing into a missing
// folder returns 2, writing over a read-only file returns 1, and reading a 2 GiB file returns 3.
// The messages use host paths.
TEST_F(UtilitiesFiles, FailuresAndTheirMessages) {
  TArrayOfByte out;
  testing::internal::CaptureStdout();
  EXPECT_EQ(1, ReadWholeFile("C:\\missing.bin", out, false));
  EXPECT_EQ(1, ReadWholeFile("C:\\missing.bin", out, true));
  EXPECT_EQ(2, WriteWholeFile("C:\\no folder\\x.bin", Bytes("x"), true));
  drive.WriteFile("locked.bin", "keep");
  ASSERT_EQ(0, chmod((drive.host() + "/locked.bin").c_str(), 0444));
  EXPECT_EQ(1, WriteWholeFile("C:\\locked.bin", Bytes("x"), true));
  MakeSparse("huge.bin", 0x80000000ull);
  EXPECT_EQ(3, ReadWholeFile("C:\\huge.bin", out, true));
  EXPECT_EQ("ERROR: File not found " + drive.host() + "/missing.bin.\n" + "ERROR: Unable to create file " +
                drive.host() + "/no folder/x.bin.\n" + "ERROR:Unable to delete file " + drive.host() +
                "/locked.bin.\n" + "ERROR: Unable to obtain file size " + drive.host() + "/huge.bin.\n",
            testing::internal::GetCapturedStdout());
  // The failed write leaves the read-only file's contents as they were.
  EXPECT_EQ("keep", drive.ReadFile("locked.bin"));
}

// Missing files and folders give -1. 0x7FFFFFFF bytes is still reported, while 2 GiB gives a
// negative value.
TEST_F(UtilitiesFiles, QueryFileSizeKeepsThe32BitLimit) {
  drive.WriteFile("small.txt", std::string(12345, 'z'));
  drive.MakeDir("folder");
  MakeSparse("below.bin", 0x7FFFFFFFull);
  MakeSparse("two.bin", 0x80000000ull);
  MakeSparse("beyond.bin", 0x100000000ull + 10);
  EXPECT_EQ(12345, QueryFileSize("C:\\small.txt"));
  EXPECT_EQ(-1, QueryFileSize("C:\\missing.txt"));
  EXPECT_EQ(-1, QueryFileSize("C:\\folder"));
  EXPECT_EQ(0x7FFFFFFF, QueryFileSize("C:\\below.bin"));
  EXPECT_LT(QueryFileSize("C:\\two.bin"), 0);
  // Past 4 GiB the low 32 bits alone would look like a small file.
  EXPECT_LT(QueryFileSize("C:\\beyond.bin"), 0);
}

TEST_F(UtilitiesFiles, QueryFileSizeClosesItsHandle) {
  drive.WriteFile("a.txt", "abc");
  MakeSparse("two.bin", 0x80000000ull);
  // Counts the process's open descriptors through /proc/self/fd, which only works on Linux.
  auto openHandles = [] {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
  };
  const size_t before = openHandles();
  for (int k = 0; k < 50; ++k) {
    QueryFileSize("C:\\a.txt");
    QueryFileSize("C:\\two.bin");
  }
  // One hundred calls, half of them on the too-large file, must leave the count unchanged, so the
  // failure path closes its handle too.
  EXPECT_EQ(before, openHandles());
}

TEST_F(UtilitiesFiles, DeleteFolderTree) {
  // The trash lives inside the test folder.
  const char* previous = std::getenv("XDG_DATA_HOME");
  const std::string saved = previous ? previous : "";
  // Points the trash location into the test folder; the original value is restored at the end.
  setenv("XDG_DATA_HOME", (drive.host() + "/share").c_str(), 1);

  drive.WriteFile("tree/a/b/c.txt", "c");
  drive.WriteFile("tree/d.txt", "d");
  EXPECT_TRUE(DeleteFolderTree("C:\\tree"));
  EXPECT_FALSE(drive.Exists("tree"));
  // A second delete of the same, now missing, folder returns false.
  EXPECT_FALSE(DeleteFolderTree("C:\\tree"));

  // 254 characters are accepted, 255 refused (and left alone).
  for (size_t length : {254u, 255u}) {
    // The length includes the three-character drive prefix, so 254 means 251 n's.
    const std::string prefix = "C:\\";
    const std::string name(length - prefix.size(), 'n');
    drive.MakeDir(name + "/inner");
    EXPECT_EQ(length == 254, DeleteFolderTree(prefix + name)) << length;
    EXPECT_EQ(length == 255, drive.Exists(name)) << length;
  }

  if (previous)
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}

// ------------------------------------------------------------ launch

const char kLaunchProbe[] = "ZORBEX_TEST_LAUNCH_PROBE";

TEST(UtilitiesLaunch, MissingUtilityStartsNothing) {
  // The utility's path must map to a host path.
  const auto host = platform::ToHostPath(ReconstructionUtilityPath());
  ASSERT_TRUE(host.has_value());
  if (fs::exists(*host)) GTEST_SKIP() << "a utility lies beside the test program";
  EXPECT_EQ(1, LaunchReconstructionUtility("C:\\a.vyk"));
}

// Runs in a copy of this program (see below), beside which a utility lies.
TEST(UtilitiesLaunch, ProbeInCopiedProgram) {
  if (std::getenv(kLaunchProbe) == nullptr) GTEST_SKIP() << "runs only inside the copied program";
  // The archive path contains a space and must reach the utility as a single argument.
  EXPECT_EQ(0, LaunchReconstructionUtility("C:\\My Archives\\a.vyk"));
}

// Copies this test program into a new temporary folder with a script named ZRBXRU32 beside it. It
// then runs the copy with only the probe test enabled; the probe's exit code and the file the
// script leaves show the launch happened.
TEST(UtilitiesLaunch, StartsTheUtilityBesideTheProgram) {
  if (std::getenv(kLaunchProbe) != nullptr) GTEST_SKIP();
  // A copy of this program in a folder of its own, so the utility placed
  // beside it never shows up beside the real programs.
  char self[4096];
  // readlink does not end the text with a NUL, so one byte is kept free and the end is set by
  // hand.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = 0;
  std::string folder = (fs::temp_directory_path() / "zorbex-launch.XXXXXX").string();
  // mkdtemp replaces the X's in place, so the string must be writable.
  ASSERT_NE(nullptr, mkdtemp(folder.data()));
  fs::copy_file(self, folder + "/copy_tests");
  // The utility's Linux name, without ".exe".
  {
    // The script writes its first argument to a temporary file and then renames it. started.txt
    // therefore appears only once it is complete.
    std::ofstream script(folder + "/ZRBXRU32");
    script << "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/started.tmp\"\n"
              "mv \"$(dirname \"$0\")/started.tmp\" \"$(dirname \"$0\")/started.txt\"\n";
  }
  fs::permissions(folder + "/ZRBXRU32", fs::perms::owner_all);
  // The copy's output is thrown away; an exit code of 0 means the probe test passed.
  const int rc = testsupport::RunCommand("env -u ZORBEX_DRIVES " + std::string(kLaunchProbe) + "=1 '" + folder +
                                         "/copy_tests' --gtest_filter=UtilitiesLaunch.ProbeInCopiedProgram"
                                         " > /dev/null 2>&1");
  EXPECT_EQ(0, rc);
  // The launch waits for the utility (it runs in the same terminal): its
  // trace is there when the program has ended.
  EXPECT_TRUE(fs::exists(folder + "/started.txt"));
  std::ifstream in(folder + "/started.txt");
  std::string parameters;
  std::getline(in, parameters);
  // The argument arrives unchanged, with its space kept.
  EXPECT_EQ("C:\\My Archives\\a.vyk", parameters);
  fs::remove_all(folder);
}

// ------------------------------------------------------------ small routines

TEST(UtilitiesSearch, FindBytePattern) {
  // Zero bytes in a pattern are wildcards. A match must start at or after first and end by end, so
  // the last start is end minus the pattern length. For "abc" from 5 to 6 that last start is 3, so
  // nothing is found.
  const std::string text = "abcabcXYZ";
  const auto* data = reinterpret_cast<const uint8_t*>(text.data());
  struct Case {
    std::string pattern;
    int64_t first, end;
    int64_t found;  // -1: not found
  };
  const Case cases[] = {
      {"cab", 0, 9, 2},
      {"abc", 1, 9, 3},
      {"XYZ", 0, 9, 6},
      {"XYZ", 0, 8, -1},   // the end position stops the last start at 5
      {"XYZ", 0, 100, 6},  // an end beyond the data is cut to the data
      {"YZ", 7, 9, 7},
      {"Z", 9, 9, -1},    // starts at the end of the data
      {"abc", 5, 6, -1},  // last start below the first
      {std::string("a\0c", 3), 1, 9, 3},
      {std::string("\0\0", 2), 4, 9, 4},  // all wildcards match at once
      {"abcabcXYZ!", 0, 20, -1},
  };
  for (const Case& c : cases) {
    int64_t found = -7;
    const int result =
        FindBytePattern(data, int64_t(text.size()), c.pattern, int64_t(c.pattern.size()), c.first, c.end, found);
    // A match returns 1 and sets found; otherwise the result is 0 and found keeps its old value.
    EXPECT_EQ(c.found >= 0 ? 1 : 0, result) << c.pattern << " from " << c.first;
    EXPECT_EQ(c.found >= 0 ? c.found : -7, found) << c.pattern << " from " << c.first;
  }
  // Unusable arguments search nothing.
  int64_t found = -7;
  // An empty pattern, a length that disagrees with the pattern, or a negative start all return 0
  // without searching.
  EXPECT_EQ(0, FindBytePattern(data, 9, "", 0, 0, 9, found));
  EXPECT_EQ(0, FindBytePattern(data, 9, "ab", 5, 0, 9, found));
  EXPECT_EQ(0, FindBytePattern(data, 9, "ab", 2, -1, 9, found));
  EXPECT_EQ(-7, found);
}

TEST(UtilitiesTexts, AttributesToTextTable) {
  // Each listed value must give its text; values not listed give "U:" followed by the decimal
  // value.
  const std::pair<std::vector<uint32_t>, const char*> table[] = {
      {{1, 17}, "r---"},         {{2, 18, 8210}, "--h-"},  {{4, 20, 8212}, "---s"}, {{6, 22, 8214, 9238}, "--hs"},
      {{16, 128, 8208}, "----"}, {{19, 8211}, "r-h-"},     {{21}, "r--s"},          {{32, 48, 8224}, "-a--"},
      {{33, 8225}, "ra--"},      {{34, 50, 8226}, "-ah-"}, {{35}, "rah-"},          {{36}, "-a-s"},
      {{38, 8230}, "-ahs"},      {{39, 55, 8231}, "rahs"}, {{2066}, "-h-c"},
  };
  for (const auto& [values, text] : table)
    for (uint32_t v : values) EXPECT_EQ(text, AttributesToText(v)) << v;
  for (uint32_t v : {0u, 3u, 1056u, 65535u, 4294967295u}) EXPECT_EQ("U:" + std::to_string(v), AttributesToText(v));
}

TEST(UtilitiesTexts, CipherNamesRatiosAndPadding) {
  // Cipher 0 has an empty name, 1 is RC4, and every other value is Unknown.
  EXPECT_EQ("", CipherMethodName(0));
  EXPECT_EQ("RC4", CipherMethodName(1));
  EXPECT_EQ("Unknown", CipherMethodName(2));
  EXPECT_EQ("Unknown", CipherMethodName(255));

  // The ratio is after × 100 / before, rounded down, with 100 when before is 0. So 3 bytes to 1
  // gives 33, and 2^40 to 2^41 gives 200.
  EXPECT_EQ(100u, ComputeCompressionRatio(0, 0));
  EXPECT_EQ(100u, ComputeCompressionRatio(0, 77));
  EXPECT_EQ(25u, ComputeCompressionRatio(200, 50));
  EXPECT_EQ(101u, ComputeCompressionRatio(1000, 1010));
  EXPECT_EQ(33u, ComputeCompressionRatio(3, 1));
  EXPECT_EQ(200u, ComputeCompressionRatio(1ull << 40, 1ull << 41));

  const std::string six = "abcdef";
  // Mode 0 pads on the left, mode 1 on the right, and mode 2 gives only spaces. A width below the
  // text's length returns the text whole.
  EXPECT_EQ(std::string(24, ' ') + six, PadText(six, 0, 30));
  EXPECT_EQ(six + std::string(24, ' '), PadText(six, 1, 30));
  EXPECT_EQ(std::string(30, ' '), PadText(six, 2, 30));
  EXPECT_EQ(six, PadText(six, 0, 6));
  EXPECT_EQ(six, PadText(six, 2, 3));  // never cut
  EXPECT_EQ("", PadText("", 0, 0));
}

// Strength needs at least 8 UTF-16 units. ä is one unit though two UTF-8 bytes, while an emoji is
// a surrogate pair of two units.
TEST(UtilitiesTexts, PasswordStrengthCountsUtf16Units) {
  EXPECT_FALSE(IsPasswordStrong(""));
  EXPECT_FALSE(IsPasswordStrong("1234567"));
  EXPECT_TRUE(IsPasswordStrong("12345678"));
  const std::string umlaut = "\xC3\xA4", emoji = "\xF0\x9F\x98\x80";
  std::string sevenUmlauts;
  for (int k = 0; k < 7; ++k) sevenUmlauts += umlaut;
  EXPECT_FALSE(IsPasswordStrong(sevenUmlauts));  // 14 bytes, 7 units
  EXPECT_TRUE(IsPasswordStrong(sevenUmlauts + "x"));
  EXPECT_TRUE(IsPasswordStrong(emoji + emoji + emoji + emoji));  // 8 units
  EXPECT_FALSE(IsPasswordStrong(emoji + emoji + emoji + "x"));   // 7 units
}

TEST(UtilitiesTexts, SetByteBitAndLowerAscii) {
  // The bit number is taken modulo 32 and the result cut to a byte, so bits 8 to 31 set nothing
  // and 33 sets bit 1.
  EXPECT_EQ(0x01, SetByteBit(0, 0));
  EXPECT_EQ(0x81, SetByteBit(0x01, 7));
  EXPECT_EQ(0x10, SetByteBit(0x10, 4));
  EXPECT_EQ(0x00, SetByteBit(0, 8));  // beyond the byte: cut away
  EXPECT_EQ(0x00, SetByteBit(0, 31));
  EXPECT_EQ(0x01, SetByteBit(0, 32));  // bit numbers are taken modulo 32
  EXPECT_EQ(0x02, SetByteBit(0, 33));

  // Only A to Z are lowered: Ä and the neighbours '@' and '[' stay unchanged, in both the byte and
  // UTF-16 forms.
  EXPECT_EQ("abc.txt \xC3\x84z", LowerAscii(std::string_view("AbC.TXT \xC3\x84Z")));
  EXPECT_EQ(u"abc\u00C4z@[", LowerAscii(std::u16string_view(u"ABC\u00C4Z@[")));
}

}  // namespace
