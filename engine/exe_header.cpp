// Ranged reads through a read-only mapping, and the search for the archive
// behind an executable stub: the stub ends where the furthest of its
// sections ends in the file, and "<SFXSTUBEND>" followed by "VYK!" must
// stand right there.
#include "engine/exe_header.h"

#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "engine/utilities.h"
#include "platform/platform.h"

namespace engine {

namespace {

constexpr uint64_t kDosHeaderLength = 64;
constexpr uint64_t kPEHeaderPointerOffset = 60;  // e_lfanew
constexpr uint64_t kPEHeaderReadLength = 124;    // signature, COFF header, start of the optional header
constexpr uint64_t kSectionHeaderLength = 40;
constexpr uint32_t kPESignature = 0x00004550;  // "PE\0\0"
constexpr char kEndMarkAndSignature[] = "<SFXSTUBEND>VYK!";
constexpr int64_t kEndMarkAndSignatureLength = 16;

T_IMAGE_SECTION_HEADER DecodeSectionHeader(const uint8_t* p) {
  T_IMAGE_SECTION_HEADER s;
  for (int i = 0; i < 8; ++i) s.Name[i] = p[i];
  s.VirtualSize = GetU32(p + 8);
  s.VirtualAddress = GetU32(p + 12);
  s.SizeOfRawData = GetU32(p + 16);
  s.PointerToRawData = GetU32(p + 20);
  s.PointerToRelocations = GetU32(p + 24);
  s.PointerToLinenumbers = GetU32(p + 28);
  s.NumberOfRelocations = GetU16(p + 32);
  s.NumberOfLinenumbers = GetU16(p + 34);
  s.Characteristics = GetU32(p + 36);
  return s;
}

}  // namespace

// The path goes to the platform layer unchanged: the "\\?\" long-path prefix
// of the design's host has no meaning here, where drive-form paths of any
// length reach the host file system directly.  Only the range asked for is
// read (never the whole file mapped), so a 32-bit program reads archives of
// any length.
uint8_t ReadFileRange(const std::string& path, uint64_t offset, uint64_t length, TArrayOfByte& bytes,
                      int64_t& bytesRead, int64_t& fileSize) {
  bytes.clear();
  if (!platform::FileExists(path)) return rrMissing;

  std::unique_ptr<platform::File> file = platform::File::Open(path, platform::OpenMode::Read);
  if (!file) return rrCannotOpen;
  const int64_t fullLength = file->SeekEnd();
  if (fullLength < 0) return rrCannotOpen;
  fileSize = fullLength;
  if (fileSize == 0) return rrEmpty;

  try {
    bytes.resize(size_t(length));
    if (uint64_t(size_t(length)) != length) throw std::length_error("range");
  } catch (const std::bad_alloc&) {
    bytes.clear();
    return rrNoMemory;
  } catch (const std::length_error&) {
    bytes.clear();
    return rrNoMemory;
  }

  // Written so that a huge offset or length cannot wrap around and pass.
  const uint64_t size = uint64_t(fileSize);
  if (offset > size || length > size - offset) {
    bytes.clear();
    return rrOutsideFile;
  }
  if (length != 0 &&
      (file->Seek(int64_t(offset)) != int64_t(offset) || file->Read(bytes.data(), size_t(length)) != length)) {
    bytes.clear();
    return rrCannotRead;
  }
  bytesRead = int64_t(length);
  return 0;
}

uint8_t LocateSFXArchive(bool checkEndMark, const std::string& path, int64_t& stubEnd, int64_t& fileSize,
                         int64_t& archiveStart) {
  stubEnd = -1;
  fileSize = -1;
  archiveStart = -1;

  TArrayOfByte bytes;
  int64_t bytesRead = 0;
  int64_t length = -1;  // the file's length as ReadFileRange measures it

  if (ReadFileRange(path, 0, kDosHeaderLength, bytes, bytesRead, length) != 0) return slCannotReadStart;
  const bool mz = (bytes[0] == 'M' && bytes[1] == 'Z') || (bytes[0] == 'Z' && bytes[1] == 'M');
  if (!mz) return slNoExecutableMark;

  const uint64_t size = uint64_t(length);
  const uint64_t peOffset = GetU32(&bytes[kPEHeaderPointerOffset]);
  if (peOffset + kPEHeaderReadLength >= size || peOffset >= size) return slPEHeaderOutside;

  if (ReadFileRange(path, peOffset, kPEHeaderReadLength, bytes, bytesRead, length) != 0) return slCannotReadPEHeader;
  if (GetU32(&bytes[0]) != kPESignature) return slNoPESignature;
  const uint16_t sectionCount = GetU16(&bytes[6]);
  if (sectionCount == 0) return slNoSections;
  const uint64_t optionalHeaderSize = GetU16(&bytes[20]);

  const uint64_t tableStart = peOffset + optionalHeaderSize + 24;
  std::vector<T_IMAGE_SECTION_HEADER> sections;
  sections.reserve(sectionCount);
  for (uint64_t i = 0; i < sectionCount; ++i) {
    if (tableStart + (i + 1) * kSectionHeaderLength >= size) return slSectionTableOutside;
    if (ReadFileRange(path, tableStart + i * kSectionHeaderLength, kSectionHeaderLength, bytes, bytesRead, length) != 0)
      return slCannotReadSection;
    sections.push_back(DecodeSectionHeader(bytes.data()));
  }

  // Section ends are unsigned 32-bit sums, as the executable format's fields
  // are; the largest one, starting from the last section, is the stub end.
  uint32_t end = sections.back().PointerToRawData + sections.back().SizeOfRawData;
  for (const T_IMAGE_SECTION_HEADER& s : sections) {
    const uint32_t sectionEnd = s.PointerToRawData + s.SizeOfRawData;
    if (sectionEnd > end) end = sectionEnd;
  }
  if (end > size) return slSectionsPastEnd;

  stubEnd = int64_t(end);
  fileSize = length;
  if (!checkEndMark) return 0;

  if (size - end < uint64_t(kEndMarkAndSignatureLength)) return slNoRoomForEndMark;
  if (ReadFileRange(path, end, uint64_t(kEndMarkAndSignatureLength), bytes, bytesRead, length) != 0)
    return slCannotReadEndMark;
  int64_t found = -1;
  if (FindBytePattern(bytes.data(), int64_t(bytes.size()), kEndMarkAndSignature, kEndMarkAndSignatureLength, 0,
                      kEndMarkAndSignatureLength, found) != 1 ||
      found != 0)
    return slNoEndMark;

  archiveStart = stubEnd + int64_t(kSFXStubEndMarkLength);
  return 0;
}

}  // namespace engine
