// Editing real archives for the reader's tests: raw byte access, the header's
// locators, and a decomposition of the two main structures into records that
// can be changed and written back (with every length, checksum and the
// header brought up to date), so a test can build an archive that is
// consistent everywhere except in the one place it wants to break.
// Written apart from the engine: own little-endian reads and zlib calls.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace readertest {

using Bytes = std::vector<uint8_t>;

Bytes ReadHostFile(const std::string& hostPath);
void WriteHostFile(const std::string& hostPath, const Bytes& bytes);

uint32_t Crc(const uint8_t* data, size_t length);
uint32_t GetLE32(const Bytes& b, size_t at);
uint64_t GetLE64(const Bytes& b, size_t at);
void SetLE32(Bytes& b, size_t at, uint32_t v);
void SetLE64(Bytes& b, size_t at, uint64_t v);

// Offsets of the header fields used here.
constexpr size_t kBackupDirectoryLocator = 37, kBackupFileLocator = 77;
constexpr size_t kDirectoryLocator = 117, kFileLocator = 157, kHeaderCRC = 197;
// Fields inside a locator.
constexpr size_t kLocOffset = 0, kLocSizeNotCompressed = 8, kLocSizeCompressed = 16, kLocElementCount = 24,
                 kLocBlockCount = 32;

// Recomputes the header checksum of the archive whose header starts at `start`.
void FixHeaderCRC(Bytes& file, size_t start);
// Recomputes the digest of the 20-byte block descriptor at `at`.
void FixDescriptorDigest(Bytes& file, size_t at);
// File positions of the regions of an archive whose header starts at `start`.
struct Regions {
  size_t start = 0;
  size_t dataStart = 0;       // first byte of the file data
  size_t directoryStart = 0;  // first descriptor of the directory structure
  size_t fileStart = 0;       // first descriptor of the file structure
};
Regions FindRegions(const Bytes& file, size_t start);
// Where the header begins behind an SFX stub ("<SFXSTUBEND>" + 12), or 0.
size_t FindArchiveStart(const Bytes& file);

// Zlib stream of the bytes with its first byte stored as 0x70.
Bytes StoreBlock(const Bytes& raw);

struct FolderRecord {
  std::u16string path;
  uint16_t attributes = 0x10;
  double age = 0;
  uint64_t index = 0;
};
struct FileRecord {
  std::u16string name;
  uint16_t attributes = 0x20;
  double age = 0;
  uint64_t directoryIndex = 0;
  uint64_t sizeBefore = 0, sizeAfter = 0;
  uint8_t extended = 0;
  // SizeNotCompressed, SizeCompressed, CRC not compressed, CRC compressed, CRC protected.
  std::vector<std::array<uint32_t, 5>> segments;
};

// An archive split into what precedes its directory structure and the two
// structures as records.  Compose writes each structure back as one block
// (the records, then the extra bytes) and fixes the header: locators of
// regions 7 and 8, ArchiveSize and HeaderCRC32.
struct ArchiveImage {
  Bytes prefix;  // everything before the directory structure (stub, header, backups, data)
  size_t start = 0;
  std::vector<FolderRecord> folders;
  std::vector<FileRecord> files;
  uint64_t folderCount = 0, fileCount = 0;  // ElementCount values to write
  Bytes folderExtra, fileExtra;             // bytes appended to the serialised records
};
ArchiveImage Decompose(const Bytes& file, size_t start);
Bytes Compose(const ArchiveImage& image);

// Gives the stored files named `from` the name `to` in the archive (default
// or SFX) at the host path: for names that no file on this host can have.
void RenameStoredFiles(const std::string& hostArchive, const std::u16string& from, const std::u16string& to);

}  // namespace readertest
