// An archive parser for tests, written apart from the engine: it reads the
// raw bytes with its own little-endian reads and zlib calls, decodes every
// region of a VYK archive and checks every invariant of the format.  Tests
// use it to judge what the writer produced (and to damage archives in known
// places).
//
//   ParsedArchive a = ParseArchiveFile(host_path);          // default archive
//   ParsedArchive s = ParseArchiveFile(host_path, start);   // SFX: header at start
//   EXPECT_TRUE(a.violations.empty()) << a.Report();
//
// All offsets in the parsed records count from the archive's first byte (the
// header), as in the format; add archiveStart for file positions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<uint8_t>;

struct ParsedLocator {
  uint64_t offset = 0;
  uint64_t sizeNotCompressed = 0;
  uint64_t sizeCompressed = 0;
  uint64_t elementCount = 0;
  uint64_t blockCount = 0;
};

struct ParsedHeader {
  std::array<uint8_t, 201> raw{};
  std::string signature;  // 4 bytes
  uint8_t marker = 0;
  uint8_t headerSize = 0;
  double creationTime = 0;
  uint64_t archiveSize = 0;
  uint8_t versionMajor = 0, versionMinor = 0, versionRelease = 0;
  uint8_t archiveType = 0;
  uint8_t pathsFormat = 0;
  uint8_t compressionMethod = 0;
  uint8_t cipherType = 0;
  uint64_t fileDataSize = 0;
  // 0 primary backup directory, 1 primary backup file, 2 directory, 3 file.
  std::array<ParsedLocator, 4> locators{};
  uint32_t headerCRC32 = 0;
};

struct ParsedBlock {
  uint64_t offset = 0;  // of its descriptor
  uint32_t sizeNotCompressed = 0;
  uint32_t sizeCompressed = 0;
  uint32_t hashNotCompressed = 0;
  uint32_t hashCompressed = 0;
  uint32_t digest = 0;
  Bytes stored;    // as stored (first byte 0x70)
  Bytes inflated;  // empty when it could not be inflated
};

// One structure region: its blocks and the joined inflated bytes.
struct ParsedRegion {
  std::vector<ParsedBlock> blocks;
  Bytes serialised;
};

struct ParsedDirectory {
  std::u16string path;
  uint16_t attributes = 0;
  double age = 0;
  uint64_t index = 0;
};

struct ParsedSegment {
  uint32_t sizeNotCompressed = 0;
  uint32_t sizeCompressed = 0;
  uint32_t crcNotCompressed = 0;
  uint32_t crcCompressed = 0;
  uint32_t crcProtected = 0;
};

struct ParsedFile {
  std::u16string name;
  uint16_t attributes = 0;
  double age = 0;
  uint64_t directoryIndex = 0;
  uint64_t sizeBefore = 0;
  uint64_t sizeAfter = 0;
  uint8_t extended = 0;
  uint32_t segmentCount = 0;
  std::vector<ParsedSegment> segments;
  uint64_t dataOffset = 0;  // where its first segment lies (from the header)
};

struct ParsedArchive {
  Bytes file;  // the whole file
  uint64_t archiveStart = 0;
  bool headerRead = false;  // false when the file is too short for a header
  ParsedHeader header;
  // Indexed like header.locators.
  std::array<ParsedRegion, 4> regions;
  std::vector<ParsedDirectory> primaryBackupDirectories, directories;
  std::vector<ParsedFile> primaryBackupFiles, files;
  std::vector<std::string> violations;

  bool ok() const { return violations.empty(); }
  std::string Report() const;  // the violations, one per line
  // The stored bytes of segment k of file i (from region 6), as stored.
  Bytes StoredSegment(size_t file, size_t segment) const;
  // The file's content: every segment decrypted (when a password is given),
  // restored to 0x78 and inflated.  Violations found on the way are appended.
  Bytes FileContent(size_t file, const std::string& password = std::string());
};

// Parses and verifies.  password (UTF-8): when given for an encrypted archive,
// the segments are decrypted and their inflated contents checked too;
// without it only the checksums of the stored bytes can be checked.
ParsedArchive ParseArchiveBytes(Bytes bytes, uint64_t archiveStart = 0, const std::string& password = std::string());
ParsedArchive ParseArchiveFile(const std::string& hostPath, uint64_t archiveStart = 0,
                               const std::string& password = std::string());

// Independent helpers.
Bytes ReadHostFile(const std::string& hostPath);
uint32_t ParserCrc32(const uint8_t* data, size_t length);
inline uint32_t ParserCrc32(const Bytes& b) { return ParserCrc32(b.data(), b.size()); }
// RC4 keyed the archive's way: the first L bytes of the password's UTF-16LE
// form, L = its length in UTF-16 code units.
void ParserRc4(const std::string& password, uint8_t* data, size_t length);
// Restores 0x78 and inflates a stored stream; false on any error or when the
// result is not expectedLength bytes long.
bool InflateStored(const Bytes& stored, uint32_t expectedLength, Bytes& out);
// ASCII text to UTF-16 and back, for building expectations and messages.
std::u16string U16(const std::string& ascii);
std::string Narrow(const std::u16string& text);  // ASCII only, for messages

}  // namespace testsupport
