/*
 * Reads, splits up and rewrites archives for the reader's tests, using its own little-endian
 * accessors and zlib. FindArchiveStart finds the header behind a stub, and FindRegions turns the
 * header's locators into file positions. Decompose inflates the directory and file structures into
 * records through Cursor. Compose serialises those records again, appends each structure as one
 * new region after the unchanged prefix, and rewrites the locators, ArchiveSize and header
 * checksum, so it must get the same start that Decompose used. RenameStoredFiles runs the whole
 * round trip on a host file.
 */
#include "tests/support/reader_archive_edit.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <zlib.h>

namespace readertest {

Bytes ReadHostFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  // A file that cannot be opened throws; a file that opens but is empty gives an empty vector.
  if (!in) throw std::runtime_error("cannot read " + hostPath);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteHostFile(const std::string& hostPath, const Bytes& bytes) {
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // Checked after the write, so a failed open and a failed write both throw.
  if (!out) throw std::runtime_error("cannot write " + hostPath);
}

// Plain zlib CRC-32 started from 0, the checksum that every descriptor and header check here uses.
uint32_t Crc(const uint8_t* data, size_t length) { return uint32_t(crc32(0, data, uInt(length))); }

uint32_t GetLE32(const Bytes& b, size_t at) {
  return uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8 | uint32_t(b.at(at + 2)) << 16 | uint32_t(b.at(at + 3)) << 24;
}
// Low word first: the bytes at at..at+3 give bits 0–31 and the bytes at at+4..at+7 give bits
// 32–63.
uint64_t GetLE64(const Bytes& b, size_t at) { return GetLE32(b, at) | uint64_t(GetLE32(b, at + 4)) << 32; }
void SetLE32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = uint8_t(v >> (8 * i));
}
void SetLE64(Bytes& b, size_t at, uint64_t v) {
  for (int i = 0; i < 8; ++i) b.at(at + i) = uint8_t(v >> (8 * i));
}

void FixHeaderCRC(Bytes& file, size_t start) {
  // The header checksum covers the kHeaderCRC (197) bytes from start up to the checksum field, and
  // is stored right after them.
  SetLE32(file, start + kHeaderCRC, Crc(file.data() + start, kHeaderCRC));
}

// A descriptor's digest is the CRC of its first 16 bytes (two sizes and two CRCs), stored at
// offset 16, as AppendRegion writes it.
void FixDescriptorDigest(Bytes& file, size_t at) { SetLE32(file, at + 16, Crc(file.data() + at, 16)); }

Regions FindRegions(const Bytes& file, size_t start) {
  Regions r;
  r.start = start;
  auto loc = [&](size_t locator, size_t field) { return GetLE64(file, start + locator + field); };
  // Data begins after the 201-byte header and both backup structures; each backup takes its stored
  // size plus 20 descriptor bytes per block. Example: backups of 100 and 60 stored bytes, one
  // block each, put the data at start + 201 + 120 + 80 = start + 401.
  r.dataStart = start + 201 + loc(kBackupDirectoryLocator, kLocSizeCompressed) +
                20 * loc(kBackupDirectoryLocator, kLocBlockCount) + loc(kBackupFileLocator, kLocSizeCompressed) +
                20 * loc(kBackupFileLocator, kLocBlockCount);
  // Locator offsets count from the header start, not from the file start.
  r.directoryStart = start + loc(kDirectoryLocator, kLocOffset);
  r.fileStart = start + loc(kFileLocator, kLocOffset);
  return r;
}

size_t FindArchiveStart(const Bytes& file) {
  // The header begins 12 bytes into the mark, at its last four bytes; ArchiveSize is the 64-bit
  // field at header offset 14, the same one Compose rewrites.
  static const char mark[] = "<SFXSTUBEND>VYK!";
  // The mark may also stand inside a stub (the stubs hold the reader's
  // code): the archive's own mark is the one whose header's ArchiveSize
  // reaches exactly to the end of the file.
  for (size_t i = 0; i + 16 <= file.size(); ++i)
    if (std::memcmp(file.data() + i, mark, 16) == 0 && i + 12 + 22 <= file.size() &&
        GetLE64(file, i + 12 + 14) == file.size() - (i + 12))
      return i + 12;
  // No match gives 0, the same start as an archive with no stub.
  return 0;
}

Bytes StoreBlock(const Bytes& raw) {
  // compressBound gives the worst-case output size, so one compress2 call fits; length then comes
  // back as the real size.
  uLongf length = compressBound(uLong(raw.size()));
  Bytes out(length);
  if (compress2(out.data(), &length, raw.data(), uLong(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
    throw std::runtime_error("compress2 failed");
  out.resize(length);
  // The stored form is the zlib stream with its first byte replaced by 0x70; InflateRegion puts
  // 0x78 back before inflating.
  out[0] = 0x70;
  return out;
}

namespace {

// Inflates one structure region of a single block (the tests' archives are small).
Bytes InflateRegion(const Bytes& file, size_t at) {
  // Descriptor layout: uncompressed size at +0 and stored size at +4, then three CRCs; the stored
  // bytes follow the 20-byte descriptor. Only this first block is read.
  const uint32_t sizeNot = GetLE32(file, at), sizeStored = GetLE32(file, at + 4);
  Bytes stored(file.begin() + long(at) + 20, file.begin() + long(at) + 20 + sizeStored);
  // Undoes the StoreBlock marking so zlib sees its usual header byte.
  stored[0] = 0x78;
  Bytes raw(sizeNot);
  uLongf length = sizeNot;
  // Throws on data that fails to inflate, and also when the inflated length differs from the
  // descriptor's size.
  if (uncompress(raw.data(), &length, stored.data(), uLong(stored.size())) != Z_OK || length != sizeNot)
    throw std::runtime_error("structure does not inflate");
  return raw;
}

// Sequential little-endian reader over an inflated structure; each call moves at forward, and
// through at() it throws when a record runs past the end.
struct Cursor {
  const Bytes& b;
  size_t at = 0;
  uint16_t U16() {
    at += 2;
    return uint16_t(b.at(at - 2) | b.at(at - 1) << 8);
  }
  uint32_t U32() {
    at += 4;
    return GetLE32(b, at - 4);
  }
  uint64_t U64() {
    at += 8;
    return GetLE64(b, at - 8);
  }
  double Double() {
    uint64_t v = U64();
    double d;
    std::memcpy(&d, &v, 8);
    return d;
  }
  // Length-prefixed UTF-16 text: the caller reads the unit count with U16 first, matching PutText.
  std::u16string Text(uint16_t units) {
    std::u16string s;
    for (uint16_t i = 0; i < units; ++i) s.push_back(char16_t(U16()));
    return s;
  }
};

void Put16(Bytes& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void Put64(Bytes& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutDouble(Bytes& out, double d) {
  uint64_t v;
  std::memcpy(&v, &d, 8);
  Put64(out, v);
}
void PutText(Bytes& out, const std::u16string& s) {
  Put16(out, uint16_t(s.size()));
  for (char16_t c : s) Put16(out, uint16_t(c));
}

// Appends one region of a single block holding `raw`; returns the stored length.
uint64_t AppendRegion(Bytes& out, const Bytes& raw) {
  const Bytes stored = StoreBlock(raw);
  const size_t at = out.size();
  // Writes the 20-byte descriptor that InflateRegion and FixDescriptorDigest expect: raw size,
  // stored size, CRC of the raw bytes, CRC of the stored bytes, then the CRC of those 16 bytes.
  Put32(out, uint32_t(raw.size()));
  Put32(out, uint32_t(stored.size()));
  Put32(out, Crc(raw.data(), raw.size()));
  Put32(out, Crc(stored.data(), stored.size()));
  // at marks where this descriptor began, so the digest covers exactly its first 16 bytes.
  Put32(out, Crc(out.data() + at, 16));
  out.insert(out.end(), stored.begin(), stored.end());
  return stored.size();
}

}  // namespace

ArchiveImage Decompose(const Bytes& file, size_t start) {
  ArchiveImage image;
  image.start = start;
  const Regions regions = FindRegions(file, start);
  // prefix holds everything up to the directory region; Compose appends the new regions after it,
  // so bytes that came after the old regions are not carried over.
  image.prefix.assign(file.begin(), file.begin() + long(regions.directoryStart));
  // The counts come from the locators, not from the inflated bytes, so a test can later set them
  // to disagree with the records.
  image.folderCount = GetLE64(file, start + kDirectoryLocator + kLocElementCount);
  image.fileCount = GetLE64(file, start + kFileLocator + kLocElementCount);

  const Bytes folders = InflateRegion(file, regions.directoryStart);
  Cursor c{folders};
  for (uint64_t i = 0; i < image.folderCount; ++i) {
    FolderRecord r;
    // The U16 argument is evaluated before Text runs, so the unit count is read before the units.
    r.path = c.Text(c.U16());
    r.attributes = c.U16();
    r.age = c.Double();
    r.index = c.U64();
    image.folders.push_back(r);
  }
  const Bytes files = InflateRegion(file, regions.fileStart);
  Cursor f{files};
  for (uint64_t i = 0; i < image.fileCount; ++i) {
    FileRecord r;
    r.name = f.Text(f.U16());
    r.attributes = f.U16();
    r.age = f.Double();
    r.directoryIndex = f.U64();
    r.sizeBefore = f.U64();
    r.sizeAfter = f.U64();
    // A single raw byte, read by index because Cursor has no 8-bit reader.
    r.extended = uint8_t(f.b.at(f.at++));
    const uint32_t count = f.U32();
    // Each segment is five 32-bit words, in the order listed on FileRecord::segments.
    for (uint32_t k = 0; k < count; ++k) {
      std::array<uint32_t, 5> s{};
      for (uint32_t& v : s) v = f.U32();
      r.segments.push_back(s);
    }
    image.files.push_back(r);
  }
  // Bytes after the last record are not kept; folderExtra and fileExtra start empty.
  return image;
}

Bytes Compose(const ArchiveImage& image) {
  Bytes folders, files;
  for (const FolderRecord& r : image.folders) {
    PutText(folders, r.path);
    Put16(folders, r.attributes);
    PutDouble(folders, r.age);
    Put64(folders, r.index);
  }
  // The extra bytes go after the records inside the same block, so that block's sizes and CRCs
  // cover them.
  folders.insert(folders.end(), image.folderExtra.begin(), image.folderExtra.end());
  for (const FileRecord& r : image.files) {
    PutText(files, r.name);
    Put16(files, r.attributes);
    PutDouble(files, r.age);
    Put64(files, r.directoryIndex);
    Put64(files, r.sizeBefore);
    Put64(files, r.sizeAfter);
    files.push_back(r.extended);
    Put32(files, uint32_t(r.segments.size()));
    for (const auto& s : r.segments)
      for (uint32_t v : s) Put32(files, v);
  }
  files.insert(files.end(), image.fileExtra.begin(), image.fileExtra.end());

  Bytes out = image.prefix;
  const size_t start = image.start;
  // Each offset is taken relative to the header start before its region is appended, as the
  // locators expect.
  const uint64_t directoryOffset = out.size() - start;
  const uint64_t directoryStored = AppendRegion(out, folders);
  const uint64_t fileOffset = out.size() - start;
  const uint64_t fileStored = AppendRegion(out, files);

  // Every locator written here describes exactly one block, matching AppendRegion.
  auto setLocator = [&](size_t locator, uint64_t offset, uint64_t sizeNot, uint64_t stored, uint64_t count) {
    SetLE64(out, start + locator + kLocOffset, offset);
    SetLE64(out, start + locator + kLocSizeNotCompressed, sizeNot);
    SetLE64(out, start + locator + kLocSizeCompressed, stored);
    SetLE64(out, start + locator + kLocElementCount, count);
    SetLE64(out, start + locator + kLocBlockCount, 1);
  };
  // ElementCount comes from the image's count fields, not from the sizes of the record vectors, so
  // a test can make them disagree.
  setLocator(kDirectoryLocator, directoryOffset, folders.size(), directoryStored, image.folderCount);
  setLocator(kFileLocator, fileOffset, files.size(), fileStored, image.fileCount);
  // ArchiveSize at header offset 14 becomes the length from the header to the new end;
  // FindArchiveStart depends on it.
  SetLE64(out, start + 14, out.size() - start);
  // Done last, because the header checksum must cover the locators and ArchiveSize written just
  // above.
  FixHeaderCRC(out, start);
  return out;
}

void RenameStoredFiles(const std::string& hostArchive, const std::u16string& from, const std::u16string& to) {
  const Bytes bytes = ReadHostFile(hostArchive);
  // With no stub, FindArchiveStart gives 0 and the header is read at the file start.
  ArchiveImage image = Decompose(bytes, FindArchiveStart(bytes));
  // Every record with the matching name is renamed, not only the first.
  for (FileRecord& file : image.files)
    if (file.name == from) file.name = to;
  WriteHostFile(hostArchive, Compose(image));
}

}  // namespace readertest
