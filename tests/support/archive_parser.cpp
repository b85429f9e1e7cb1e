/*
 * Parses an archive image, which may sit behind a self-extractor stub, and checks it against the
 * format's layout rules. Every broken rule is collected as a line of text in violations instead of
 * stopping the parse. ParseArchiveBytes reads the 201-byte header and inflates the four regions
 * from their blocks. It then decodes the directory and file records from the final and
 * primary-backup regions, walks each file's segments through the file data (decrypting with the
 * RC4 helper when a password is given), and finally compares the backup records with the final
 * ones. CheckFiles sets each file's dataOffset, which StoredSegment and FileContent rely on, so
 * those two need a completed parse.
 */
#include "tests/support/archive_parser.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace testsupport {

namespace {

// Block and segment size, 32 MiB: every block or segment except the last must hold exactly this
// many bytes before compression.
constexpr uint64_t kBlock = 33554432;
// Header length in bytes. Byte 5 of the header must also hold it (0xC9), and the first region must
// start right after it.
constexpr size_t kHeader = 201;
const char* const kRegionNames[4] = {"primary backup directory structure", "primary backup file structure",
                                     "directory structure", "file structure"};

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t Le64(const uint8_t* p) { return uint64_t(Le32(p)) | uint64_t(Le32(p + 4)) << 32; }
// Reinterprets the eight little-endian bytes as the bits of an IEEE double. memcpy avoids breaking
// aliasing rules.
double LeDouble(const uint8_t* p) {
  uint64_t v = Le64(p);
  double d;
  std::memcpy(&d, &v, 8);
  return d;
}

// Sequential reader over a byte string that notices running past its end.
class Cursor {
 public:
  Cursor(const Bytes& b) : b_(b) {}
  // Checking pos_ <= size first keeps the subtraction from wrapping if the position were ever past
  // the end.
  bool Has(size_t n) const { return pos_ <= b_.size() && b_.size() - pos_ >= n; }
  size_t pos() const { return pos_; }
  bool U8(uint8_t& v) {
    if (!Has(1)) return false;
    v = b_[pos_];
    pos_ += 1;
    return true;
  }
  bool U16v(uint16_t& v) {
    if (!Has(2)) return false;
    v = Le16(&b_[pos_]);
    pos_ += 2;
    return true;
  }
  bool U32v(uint32_t& v) {
    if (!Has(4)) return false;
    v = Le32(&b_[pos_]);
    pos_ += 4;
    return true;
  }
  bool U64v(uint64_t& v) {
    if (!Has(8)) return false;
    v = Le64(&b_[pos_]);
    pos_ += 8;
    return true;
  }
  bool Dbl(double& v) {
    if (!Has(8)) return false;
    v = LeDouble(&b_[pos_]);
    pos_ += 8;
    return true;
  }
  // Reads units little-endian UTF-16 code units. The length check covers units * 2 bytes up front,
  // so a short buffer fails without consuming anything.
  bool Text(uint16_t units, std::u16string& s) {
    if (!Has(size_t(units) * 2)) return false;
    s.clear();
    for (uint16_t i = 0; i < units; ++i) s += char16_t(Le16(&b_[pos_ + 2 * i]));
    pos_ += size_t(units) * 2;
    return true;
  }

 private:
  const Bytes& b_;
  size_t pos_ = 0;
};

// A length of 0 still counts as one block. Otherwise the count rounds up: 70,000,000 bytes gives 2
// full blocks plus a remainder, so 3, while exactly 2 * kBlock gives 2.
uint64_t ExpectedBlockCount(uint64_t length) {
  if (length <= kBlock) return 1;
  return length / kBlock + (length % kBlock ? 1 : 0);
}

// Each block is stored as a 20-byte descriptor followed by its compressed bytes. A region at 201
// with one block of 50 compressed bytes therefore ends at 201 + 50 + 20 = 271.
uint64_t RegionEnd(const ParsedLocator& l) { return l.offset + l.sizeCompressed + 20 * l.blockCount; }

// Wraps the archive so that each check appends its message to violations instead of aborting. This
// is why a parse always runs to the end.
struct Checker {
  ParsedArchive& a;
  void Fail(const std::string& text) { a.violations.push_back(text); }
  void Expect(bool condition, const std::string& text) {
    if (!condition) Fail(text);
  }
};

void ParseHeader(ParsedArchive& a, Checker& c) {
  const uint8_t* h = a.file.data() + a.archiveStart;
  ParsedHeader& p = a.header;
  // Field offsets: signature 0-3, marker 4, size 5, creation time 6-13, archive size 14-21,
  // version 22-24, type 25, paths format 26, compression 27, cipher 28, and file data size 29-36.
  // Four 40-byte locators fill 37-196, and the CRC covers 0-196 and sits at 197.
  std::memcpy(p.raw.data(), h, kHeader);
  p.signature.assign(reinterpret_cast<const char*>(h), 4);
  p.marker = h[4];
  p.headerSize = h[5];
  p.creationTime = LeDouble(h + 6);
  p.archiveSize = Le64(h + 14);
  p.versionMajor = h[22];
  p.versionMinor = h[23];
  p.versionRelease = h[24];
  p.archiveType = h[25];
  p.pathsFormat = h[26];
  p.compressionMethod = h[27];
  p.cipherType = h[28];
  p.fileDataSize = Le64(h + 29);
  for (int i = 0; i < 4; ++i) {
    const uint8_t* l = h + 37 + 40 * i;
    p.locators[i] = {Le64(l), Le64(l + 8), Le64(l + 16), Le64(l + 24), Le64(l + 32)};
  }
  p.headerCRC32 = Le32(h + 197);

  c.Expect(p.signature == "VYK!", "header: signature is not VYK!");
  c.Expect(p.marker == 0x40, "header: marker is not 0x40");
  c.Expect(p.headerSize == 0xC9, "header: size field is not 201");
  c.Expect(p.versionMajor == 1 && p.versionMinor == 0 && p.versionRelease == 0, "header: version is not 1.0.0");
  c.Expect(p.archiveType <= 4, "header: archive type above 4");
  c.Expect(p.pathsFormat <= 1, "header: paths format above 1");
  c.Expect(p.compressionMethod == 0, "header: compression method is not 0");
  c.Expect(p.cipherType <= 1, "header: cipher type above 1");
  c.Expect(uint32_t(crc32(0L, h, 197)) == p.headerCRC32, "header: HeaderCRC32 does not match bytes 0-196");
  c.Expect(p.archiveSize == a.file.size() - a.archiveStart, "header: ArchiveSize " + std::to_string(p.archiveSize) +
                                                                " differs from the archive's length " +
                                                                std::to_string(a.file.size() - a.archiveStart));

  // The six writer rules for the offsets.
  const auto& L = p.locators;
  // The regions must follow each other with no gaps: backup directories, backup files, then the
  // file data, then the final directories and files. The last region must end exactly at
  // ArchiveSize.
  c.Expect(L[0].offset == kHeader, "locators: primary backup directory structure does not start at 201");
  c.Expect(L[1].offset == RegionEnd(L[0]), "locators: primary backup file structure offset");
  const uint64_t dataStart = RegionEnd(L[1]);
  c.Expect(L[2].offset == dataStart + p.fileDataSize, "locators: directory structure offset");
  c.Expect(L[3].offset == RegionEnd(L[2]), "locators: file structure offset");
  c.Expect(p.archiveSize == RegionEnd(L[3]), "locators: ArchiveSize is not the end of the file structure");
}

void ParseRegion(ParsedArchive& a, Checker& c, int r) {
  const ParsedLocator& l = a.header.locators[r];
  ParsedRegion& region = a.regions[r];
  const std::string name = kRegionNames[r];
  const uint64_t archiveLength = a.file.size() - a.archiveStart;
  c.Expect(l.blockCount == ExpectedBlockCount(l.sizeNotCompressed),
           name + ": BlockCount " + std::to_string(l.blockCount) + " does not follow from its length");
  // Each block needs at least a 20-byte descriptor. A count larger than the archive could hold is
  // refused before the loop, so a corrupt count cannot make it spin or allocate for billions of
  // blocks.
  if (l.blockCount > archiveLength / 20 + 1) {
    c.Fail(name + ": BlockCount impossible for the archive's length");
    return;
  }
  uint64_t pos = l.offset;
  uint64_t storedSum = 0;
  for (uint64_t b = 0; b < l.blockCount; ++b) {
    const std::string where = name + " block " + std::to_string(b);
    // The bounds are tested by subtraction against archiveLength, so an offset near the top of the
    // 64-bit range cannot wrap past the check.
    if (pos > archiveLength || archiveLength - pos < 20) {
      c.Fail(where + ": descriptor lies outside the archive");
      return;
    }
    const uint8_t* d = a.file.data() + a.archiveStart + pos;
    ParsedBlock block;
    block.offset = pos;
    block.sizeNotCompressed = Le32(d);
    block.sizeCompressed = Le32(d + 4);
    block.hashNotCompressed = Le32(d + 8);
    block.hashCompressed = Le32(d + 12);
    block.digest = Le32(d + 16);
    // The descriptor's last field is the CRC32 of its first 16 bytes.
    c.Expect(uint32_t(crc32(0L, d, 16)) == block.digest, where + ": descriptor digest does not match");
    pos += 20;
    if (archiveLength - pos < block.sizeCompressed) {
      c.Fail(where + ": stored bytes run past the archive");
      return;
    }
    const uint8_t* s = a.file.data() + a.archiveStart + pos;
    block.stored.assign(s, s + block.sizeCompressed);
    pos += block.sizeCompressed;
    storedSum += block.sizeCompressed;
    c.Expect(ParserCrc32(block.stored) == block.hashCompressed, where + ": stored bytes fail their checksum");
    c.Expect(!block.stored.empty() && block.stored[0] == 0x70, where + ": stored stream does not begin with 0x70");
    // Every block but the last must be a full kBlock. The last holds the rest: a 40,000,000-byte
    // region has 2 blocks, the second 40,000,000 - 33,554,432 = 6,445,568 bytes long.
    const bool last = b + 1 == l.blockCount;
    if (!last)
      c.Expect(block.sizeNotCompressed == kBlock, where + ": a FULL part is not 32 MiB");
    else
      c.Expect(block.sizeNotCompressed == l.sizeNotCompressed - (l.blockCount - 1) * kBlock,
               where + ": the MOD part has the wrong length");
    // Only blocks that inflate to their stated length add to the region's bytes. A failed block
    // leaves a short region, which the size check below then reports.
    if (InflateStored(block.stored, block.sizeNotCompressed, block.inflated)) {
      c.Expect(ParserCrc32(block.inflated) == block.hashNotCompressed, where + ": inflated bytes fail their checksum");
      region.serialised.insert(region.serialised.end(), block.inflated.begin(), block.inflated.end());
    } else {
      c.Fail(where + ": stored bytes do not inflate to the descriptor's length");
    }
    region.blocks.push_back(std::move(block));
  }
  c.Expect(storedSum == l.sizeCompressed, name + ": SizeCompressedState is not the sum of the stored lengths");
  c.Expect(
      region.serialised.size() == l.sizeNotCompressed,
      name + ": blocks inflate to " + std::to_string(region.serialised.size()) + " bytes, not SizeNotCompressedState");
}

void ParseDirectories(ParsedArchive& a, Checker& c, int r, std::vector<ParsedDirectory>& out) {
  const std::string name = kRegionNames[r];
  Cursor cur(a.regions[r].serialised);
  // A record layout: u16 unit count, that many UTF-16 units of path, u16 attributes, double age,
  // and u64 index. Any leftover byte starts a new record, so trailing bytes are reported as a
  // record that runs past the end.
  while (cur.Has(1)) {
    ParsedDirectory d;
    uint16_t length = 0;
    if (!cur.U16v(length) || !cur.Text(length, d.path) || !cur.U16v(d.attributes) || !cur.Dbl(d.age) ||
        !cur.U64v(d.index)) {
      c.Fail(name + ": a record runs past the end");
      break;
    }
    const std::string where = name + " record " + std::to_string(out.size());
    c.Expect(d.index == out.size(), where + ": Index is not its position");
    // Paths format 0 stores relative paths such as "\src\sub\". Format 1 stores drive paths such
    // as "C:\src\", which is why at least three units are needed.
    if (a.header.pathsFormat == 0)
      c.Expect(!d.path.empty() && d.path.front() == u'\\' && d.path.back() == u'\\',
               where + ": relative path does not begin and end with a backslash");
    else
      c.Expect(d.path.size() >= 3 && d.path[1] == u':' && d.path.back() == u'\\',
               where + ": absolute path is not a drive path ending with a backslash");
    out.push_back(std::move(d));
  }
  c.Expect(out.size() == a.header.locators[r].elementCount, name + ": record count is not ElementCount");
}

void ParseFiles(ParsedArchive& a, Checker& c, int r, std::vector<ParsedFile>& out) {
  const std::string name = kRegionNames[r];
  Cursor cur(a.regions[r].serialised);
  while (cur.Has(1)) {
    ParsedFile f;
    uint16_t length = 0;
    bool ok = cur.U16v(length) && cur.Text(length, f.name) && cur.U16v(f.attributes) && cur.Dbl(f.age) &&
              cur.U64v(f.directoryIndex) && cur.U64v(f.sizeBefore) && cur.U64v(f.sizeAfter) && cur.U8(f.extended) &&
              cur.U32v(f.segmentCount);
    // The byte check for all segment descriptors (20 bytes each) comes before the loop. A corrupt
    // count therefore fails at once instead of pushing millions of partial segments.
    if (ok && !cur.Has(uint64_t(f.segmentCount) * 20)) ok = false;
    for (uint32_t k = 0; ok && k < f.segmentCount; ++k) {
      ParsedSegment s;
      ok = cur.U32v(s.sizeNotCompressed) && cur.U32v(s.sizeCompressed) && cur.U32v(s.crcNotCompressed) &&
           cur.U32v(s.crcCompressed) && cur.U32v(s.crcProtected);
      f.segments.push_back(s);
    }
    if (!ok) {
      c.Fail(name + ": a record runs past the end");
      break;
    }
    out.push_back(std::move(f));
  }
  c.Expect(out.size() == a.header.locators[r].elementCount, name + ": record count is not ElementCount");
}

// Checks of the final file list against the folder list and region 6.
void CheckFiles(ParsedArchive& a, Checker& c, const std::string& password) {
  // The file data starts where the backup file structure ends. Files are laid out back to back in
  // record order, and offsets here are relative to archiveStart.
  const uint64_t dataStart = RegionEnd(a.header.locators[1]);
  uint64_t offset = dataStart;
  for (size_t i = 0; i < a.files.size(); ++i) {
    ParsedFile& f = a.files[i];
    const std::string where = "file record " + std::to_string(i);
    f.dataOffset = offset;
    c.Expect(f.directoryIndex < a.directories.size(), where + ": DirectoryIndex names no directory record");
    // Only bit 0 of the extended byte may be set.
    c.Expect((f.extended & 0xFE) == 0, where + ": ExtendedAttributesB bits 1-7 are set");
    // Unlike ExpectedBlockCount, an empty file needs 0 segments.
    const uint64_t expectedCount = f.sizeBefore / kBlock + (f.sizeBefore % kBlock ? 1 : 0);
    c.Expect(f.segmentCount == expectedCount, where + ": segment count does not follow from the length");
    uint64_t before = 0, after = 0;
    for (size_t k = 0; k < f.segments.size(); ++k) {
      const ParsedSegment& s = f.segments[k];
      const std::string seg = where + " segment " + std::to_string(k);
      if (k + 1 < f.segments.size()) c.Expect(s.sizeNotCompressed == kBlock, seg + ": a DIV element is not 32 MiB");
      before += s.sizeNotCompressed;
      after += s.sizeCompressed;
      // Past this point later offsets mean nothing. The whole check stops, which also skips the
      // FileDataSize total below.
      if (offset + s.sizeCompressed > a.header.locators[2].offset) {
        c.Fail(seg + ": stored bytes run past the file data");
        return;
      }
      Bytes stored = a.StoredSegment(i, k);
      offset += s.sizeCompressed;
      if (a.header.cipherType == 0) {
        c.Expect(s.crcProtected == 0, seg + ": protected checksum set in an unprotected archive");
      } else {
        c.Expect(ParserCrc32(stored) == s.crcProtected, seg + ": encrypted bytes fail their checksum");
        if (password.empty()) continue;
        // Decrypts in place. The checks below then see the same bytes an unprotected archive would
        // store.
        ParserRc4(password, stored.data(), stored.size());
      }
      c.Expect(ParserCrc32(stored) == s.crcCompressed, seg + ": stored bytes fail their checksum");
      c.Expect(!stored.empty() && stored[0] == 0x70, seg + ": stored stream does not begin with 0x70");
      Bytes inflated;
      if (InflateStored(stored, s.sizeNotCompressed, inflated))
        c.Expect(ParserCrc32(inflated) == s.crcNotCompressed, seg + ": inflated bytes fail their checksum");
      else
        c.Fail(seg + ": stored bytes do not inflate to the segment's length");
    }
    c.Expect(before == f.sizeBefore, where + ": segment lengths do not add up to SizeOfFileBeforeCompression");
    c.Expect(after == f.sizeAfter, where + ": stored lengths do not add up to SizeOfFileAfterCompression");
  }
  c.Expect(offset - dataStart == a.header.fileDataSize, "FileDataSize is not the sum of SizeOfFileAfterCompression");
}

// The primary backup copies against the final structures.
void CheckPrimaryBackups(ParsedArchive& a, Checker& c) {
  const auto& L = a.header.locators;
  // Backup and final directory regions must be byte-for-byte equal. For file regions only the
  // locator counts are compared, because their backup records deliberately carry zeroed sizes and
  // checksums.
  c.Expect(a.regions[0].serialised == a.regions[2].serialised,
           "primary backup directory structure differs from the directory structure");
  for (int p = 0; p < 2; ++p) {
    c.Expect(L[p].sizeNotCompressed == L[p + 2].sizeNotCompressed && L[p].elementCount == L[p + 2].elementCount &&
                 L[p].blockCount == L[p + 2].blockCount,
             std::string(kRegionNames[p]) + ": locator lengths differ from the final structure's");
  }
  // Counts that differ are already reported by ParseFiles against ElementCount. A record-by-record
  // comparison would then be misaligned, so it is skipped.
  if (a.primaryBackupFiles.size() != a.files.size()) return;
  for (size_t i = 0; i < a.files.size(); ++i) {
    const ParsedFile& b = a.primaryBackupFiles[i];
    const ParsedFile& f = a.files[i];
    const std::string where = "primary backup file record " + std::to_string(i);
    // The ages are compared as raw bits with memcmp, so NaN or -0.0 values still compare by their
    // exact bytes.
    bool same = b.name == f.name && b.attributes == f.attributes && std::memcmp(&b.age, &f.age, sizeof(double)) == 0 &&
                b.directoryIndex == f.directoryIndex && b.sizeBefore == f.sizeBefore && b.extended == f.extended &&
                b.segmentCount == f.segmentCount && b.segments.size() == f.segments.size();
    c.Expect(same, where + ": fields differ from the final file record");
    c.Expect(b.sizeAfter == 0, where + ": SizeOfFileAfterCompression is not 0");
    for (size_t k = 0; same && k < b.segments.size(); ++k) {
      const ParsedSegment& s = b.segments[k];
      c.Expect(s.sizeNotCompressed == f.segments[k].sizeNotCompressed,
               where + ": segment length differs from the final record");
      c.Expect(s.sizeCompressed == 0 && s.crcNotCompressed == 0 && s.crcCompressed == 0 && s.crcProtected == 0,
               where + ": segment sizes or checksums are not zero");
    }
  }
}

}  // namespace

// One line per violation. The result is empty when the archive broke no rule.
std::string ParsedArchive::Report() const {
  std::string text;
  for (const std::string& v : violations) text += v + "\n";
  return text;
}

// The segment's offset is the file's dataOffset plus the compressed sizes of the segments before
// it. A range past the end of the file yields empty bytes, which then fail the 0x70 check. Bad
// indexes throw through at().
Bytes ParsedArchive::StoredSegment(size_t fileIndex, size_t segment) const {
  const ParsedFile& f = files.at(fileIndex);
  uint64_t offset = f.dataOffset;
  for (size_t k = 0; k < segment; ++k) offset += f.segments.at(k).sizeCompressed;
  const uint64_t length = f.segments.at(segment).sizeCompressed;
  const uint64_t begin = archiveStart + offset;
  if (begin + length > file.size()) return {};
  return Bytes(file.begin() + begin, file.begin() + begin + length);
}

// Decrypts each segment when the archive is protected (an empty password leaves the bytes
// unchanged) and joins the inflated parts. At the first segment that fails, a violation is
// recorded and the content gathered so far is returned.
Bytes ParsedArchive::FileContent(size_t fileIndex, const std::string& password) {
  Bytes content;
  const ParsedFile& f = files.at(fileIndex);
  for (size_t k = 0; k < f.segments.size(); ++k) {
    Bytes stored = StoredSegment(fileIndex, k);
    if (header.cipherType == 1) ParserRc4(password, stored.data(), stored.size());
    Bytes inflated;
    if (!InflateStored(stored, f.segments[k].sizeNotCompressed, inflated)) {
      violations.push_back("file " + std::to_string(fileIndex) + " segment " + std::to_string(k) +
                           ": does not inflate");
      return content;
    }
    content.insert(content.end(), inflated.begin(), inflated.end());
  }
  return content;
}

ParsedArchive ParseArchiveBytes(Bytes bytes, uint64_t archiveStart, const std::string& password) {
  ParsedArchive a;
  a.file = std::move(bytes);
  a.archiveStart = archiveStart;
  Checker c{a};
  // A non-zero start means a stub comes first. The 12-byte end tag must lie directly in front of
  // the header.
  if (archiveStart > 0) {
    c.Expect(archiveStart >= 12 && archiveStart <= a.file.size() &&
                 std::memcmp(a.file.data() + archiveStart - 12, "<SFXSTUBEND>", 12) == 0,
             "SFX: \"<SFXSTUBEND>\" does not lie right in front of the header");
  }
  // headerRead stays false when fewer than 201 bytes follow the start. Nothing else is parsed in
  // that case.
  if (archiveStart > a.file.size() || a.file.size() - archiveStart < kHeader) {
    c.Fail("file too short for a header");
    return a;
  }
  a.headerRead = true;
  ParseHeader(a, c);
  // Order matters here. The regions must be inflated before their records are decoded. CheckFiles
  // needs the directory list for its index check and sets the dataOffset values that StoredSegment
  // uses. The backups are compared last, against the decoded final records.
  for (int r = 0; r < 4; ++r) ParseRegion(a, c, r);
  ParseDirectories(a, c, 0, a.primaryBackupDirectories);
  ParseDirectories(a, c, 2, a.directories);
  ParseFiles(a, c, 1, a.primaryBackupFiles);
  ParseFiles(a, c, 3, a.files);
  CheckFiles(a, c, password);
  CheckPrimaryBackups(a, c);
  return a;
}

ParsedArchive ParseArchiveFile(const std::string& hostPath, uint64_t archiveStart, const std::string& password) {
  return ParseArchiveBytes(ReadHostFile(hostPath), archiveStart, password);
}

Bytes ReadHostFile(const std::string& hostPath) {
  // A file that cannot be opened reads as empty bytes, which the parser then reports as too short.
  std::ifstream in(hostPath, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t ParserCrc32(const uint8_t* data, size_t length) {
  uLong crc = crc32(0L, Z_NULL, 0);
  while (length > 0) {
    // zlib's crc32 takes a uInt length, so large inputs are fed in chunks of at most 1 GiB. An
    // empty input returns the initial CRC of 0.
    const uInt chunk = length > (1u << 30) ? (1u << 30) : uInt(length);
    crc = crc32(crc, data, chunk);
    data += chunk;
    length -= chunk;
  }
  return uint32_t(crc);
}

void ParserRc4(const std::string& password, uint8_t* data, size_t length) {
  // UTF-8 to UTF-16LE bytes.
  Bytes wide;
  for (size_t i = 0; i < password.size();) {
    uint32_t cp = uint8_t(password[i]);
    // The lead byte decides the sequence length, and its payload bits are masked: 0x1F for 2
    // bytes, 0x0F for 3, 0x07 for 4. For "é" (C3 A9) this gives 0x03 << 6 | 0x29 = 0xE9, stored as
    // E9 00. A sequence cut short by the end of the string uses only the bytes present.
    size_t n = cp < 0x80 ? 1 : cp < 0xE0 ? 2 : cp < 0xF0 ? 3 : 4;
    if (n > 1) cp &= (0xFF >> (n + 1));
    for (size_t k = 1; k < n && i + k < password.size(); ++k) cp = (cp << 6) | (uint8_t(password[i + k]) & 0x3F);
    i += n;
    auto put = [&](uint32_t u) {
      wide.push_back(uint8_t(u));
      wide.push_back(uint8_t(u >> 8));
    };
    // Code points above the Basic Multilingual Plane become a UTF-16 surrogate pair, each unit
    // written low byte first.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      put(0xD800 + (cp >> 10));
      put(0xDC00 + (cp & 0x3FF));
    } else {
      put(cp);
    }
  }
  // The key length is the number of UTF-16 units, and the key bytes cycle over that many leading
  // bytes of wide. For "ab", wide is 61 00 62 00, keyLength is 2 and the key bytes are 61 00. An
  // empty password leaves the data unchanged.
  const size_t keyLength = wide.size() / 2;
  if (keyLength == 0) return;
  uint8_t S[256];
  for (int k = 0; k < 256; ++k) S[k] = uint8_t(k);
  uint8_t j = 0;
  // The standard RC4 key schedule, followed by the keystream XOR over the data. Running it twice
  // with the same password restores the input.
  for (int k = 0; k < 256; ++k) {
    j = uint8_t(j + S[k] + wide[k % keyLength]);
    std::swap(S[k], S[j]);
  }
  uint8_t i = 0;
  j = 0;
  for (size_t n = 0; n < length; ++n) {
    i = uint8_t(i + 1);
    j = uint8_t(j + S[i]);
    std::swap(S[i], S[j]);
    data[n] ^= S[uint8_t(S[i] + S[j])];
  }
}

bool InflateStored(const Bytes& stored, uint32_t expectedLength, Bytes& out) {
  out.clear();
  // The stored stream's first byte 0x70 is replaced by 0x78 in a copy, so that zlib's uncompress
  // accepts the stream. The caller's bytes stay untouched.
  if (stored.empty() || stored[0] != 0x70) return false;
  Bytes source = stored;
  source[0] = 0x78;
  // One spare byte means output longer than expected cannot pass. It either fails inside
  // uncompress or ends at expectedLength + 1 and fails the length check.
  Bytes buffer(size_t(expectedLength) + 1);
  uLongf length = buffer.size();
  if (uncompress(buffer.data(), &length, source.data(), uLong(source.size())) != Z_OK) return false;
  if (length != expectedLength) return false;
  buffer.resize(length);
  out = std::move(buffer);
  return true;
}

// Widens each byte to one UTF-16 unit, so it only gives the right text for ASCII input.
std::u16string U16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::string Narrow(const std::u16string& text) {
  std::string s;
  // Units at or above 0x80 become '?', so the result is only meant for messages and ASCII
  // comparisons.
  for (char16_t c : text) s += c < 0x80 ? char(c) : '?';
  return s;
}

}  // namespace testsupport
