// Structure-aware libFuzzer target of the archive reader
// (reader_fuzzer_records).  The input describes an archive's content; the
// target assembles from it an archive with every length, locator, block
// descriptor and checksum right, as a hostile author with a correct writer
// would, so the fuzzer reaches what lies behind the checksums: record
// parsing, the placing of stored paths, segment handling and extraction.
//
// Input (numbers little-endian; missing bytes read as zero):
//   byte 0   flags
//     bit 0  absolute paths (header PathsFormat 1)
//     bit 1  file data encrypted with "password1" (CipherType 1)
//     bit 2  SFX archive: a minimal executable stub and "<SFXSTUBEND>" first
//     bit 3  segment elements and file data taken as given; otherwise every
//            segment element is rebuilt over the next slice of the file data
//            (its length: the given SegmentSizeNotCompressedState modulo one
//            more than the bytes left), compressed (and encrypted), with its
//            sizes and checksums and the record's two sizes set to match
//     bit 4  record sections taken whole and each ElementCount moved by the
//            signed byte 1 (folders) or 2 (files) from the count of
//            complete records, -128 meaning 2^64-1; otherwise the counts of
//            complete records, an incomplete last record dropped
//     bit 5  structures cut into blocks of byte 3 + 1 bytes (otherwise the
//            writer's 32 MiB blocks, one block for any input)
//     bit 6  no primary backup structures (locators of zero blocks)
//   bytes 1..3  see bits 4 and 5
//   u16 n, n bytes   serialised directory records (a length beyond the input
//   u16 m, m bytes   serialised file records        takes what is left)
//   the rest         file data, not compressed
//
// The layout is the writer's: [stub, end mark] header, primary backup
// directory and file structures (the backup file records carry only the
// uncompressed sizes, as they are written before any file data), file data,
// directory structure, file structure.
//
// Every input runs a structures-only load and a full extraction into the
// sandbox (fuzz/sandbox.h) with the password when encrypted.  Findings
// besides crashes and sanitizer reports:
//   - a write outside the destination, or anything written by the
//     structures-only load;
//   - a load failure of the extraction that differs from the structures-only
//     load's;
//   - a well-formed archive (rebuilt segments, exact counts, no incomplete
//     record, every file naming an existing folder) that fails to load, or
//     whose extraction fails on reading, decrypting, inflating or checking
//     file data;
//   - with rebuilt segments: a file in the destination whose bytes are not
//     those of some file record (a half-written file or misplaced data), or,
//     after a successful extraction, no file with the last record's bytes.
//
// Two more uses of the program, run before libFuzzer starts:
//   reader_fuzzer_records --make-seed <archive> <input>   an archive as input
//   reader_fuzzer_records --assemble <input> <archive>    the archive of an input
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/cipher.h"
#include "engine/format.h"
#include "engine/reader.h"
#include "engine/utilities.h"
#include "fuzz/sandbox.h"
#include "tests/support/reader_archive_edit.h"

namespace fs = std::filesystem;
using engine::TArrayOfByte;

namespace {

constexpr char kPassword[] = "password1";
constexpr double kCreationTime = 45292.5;  // 1 January 2024, noon

enum : uint8_t {
  kAbsolutePaths = 1 << 0,
  kEncrypted = 1 << 1,
  kSFX = 1 << 2,
  kSegmentsAsGiven = 1 << 3,
  kRecordsAsGiven = 1 << 4,
  kSmallBlocks = 1 << 5,
  kNoBackupStructures = 1 << 6,
};

struct RecordsInput {
  uint8_t flags = 0;
  int8_t directoryCountShift = 0, fileCountShift = 0;
  uint8_t blockLengthCode = 0;
  TArrayOfByte directoryRecords, fileRecords, fileData;
};

RecordsInput SplitInput(const uint8_t* data, size_t size) {
  size_t at = 0;
  auto byte = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
  auto section = [&](TArrayOfByte& out) {
    size_t length = byte();
    length |= size_t(byte()) << 8;
    length = std::min(length, size - at);
    out.assign(data + at, data + at + length);
    at += length;
  };
  RecordsInput in;
  in.flags = byte();
  in.directoryCountShift = int8_t(byte());
  in.fileCountShift = int8_t(byte());
  in.blockLengthCode = byte();
  section(in.directoryRecords);
  section(in.fileRecords);
  in.fileData.assign(data + at, data + size);
  return in;
}

TArrayOfByte JoinInput(const RecordsInput& in) {
  TArrayOfByte out{in.flags, uint8_t(in.directoryCountShift), uint8_t(in.fileCountShift), in.blockLengthCode};
  for (const TArrayOfByte* section : {&in.directoryRecords, &in.fileRecords}) {
    if (section->size() > 0xFFFF) throw std::runtime_error("a record section is longer than 65535 bytes");
    engine::PutU16(out, uint16_t(section->size()));
    out.insert(out.end(), section->begin(), section->end());
  }
  out.insert(out.end(), in.fileData.begin(), in.fileData.end());
  return out;
}

// ------------------------------------------------------------ record walking

// The complete directory records at the start of the bytes: their count and,
// in `used`, the length they take; each record's Index field is ignored.
size_t CountDirectoryRecords(const TArrayOfByte& bytes, size_t& used) {
  size_t count = 0;
  used = 0;
  while (bytes.size() - used >= engine::kDirectoryRecordFixedSize) {
    const size_t length = engine::kDirectoryRecordFixedSize + 2 * size_t(engine::GetU16(&bytes[used]));
    if (length > bytes.size() - used) break;
    used += length;
    ++count;
  }
  return count;
}

// Where the fields the assembler sets lie in one file record.
struct FileRecordPlace {
  size_t directoryIndexAt;  // then SizeOfFileBeforeCompression, SizeOfFileAfterCompression
  size_t segmentsAt;        // the first segment element
  uint32_t segmentCount;
};

std::vector<FileRecordPlace> FindFileRecords(const TArrayOfByte& bytes, size_t& used) {
  std::vector<FileRecordPlace> places;
  used = 0;
  while (bytes.size() - used >= engine::kFileRecordFixedSize) {
    const size_t nameBytes = 2 * size_t(engine::GetU16(&bytes[used]));
    if (engine::kFileRecordFixedSize + nameBytes > bytes.size() - used) break;
    FileRecordPlace place;
    place.directoryIndexAt = used + 2 + nameBytes + 2 + 8;
    place.segmentCount = engine::GetU32(&bytes[place.directoryIndexAt + 25]);
    place.segmentsAt = place.directoryIndexAt + 29;
    const size_t left = bytes.size() - place.segmentsAt;
    if (place.segmentCount > left / engine::kSegmentElementSize) break;
    used = place.segmentsAt + engine::kSegmentElementSize * size_t(place.segmentCount);
    places.push_back(place);
  }
  return places;
}

uint64_t ShiftedCount(size_t count, int8_t shift) {
  return shift == -128 ? UINT64_MAX : uint64_t(count) + uint64_t(int64_t(shift));
}

// ------------------------------------------------------------ assembly

struct AssembledArchive {
  TArrayOfByte bytes;
  bool encrypted = false;
  // Rebuilt segments, exact counts, no incomplete record, every file naming
  // an existing folder: the reader must load it and read every segment.
  bool wellFormed = false;
  bool contentsKnown = false;          // segments were rebuilt
  std::vector<TArrayOfByte> contents;  // per file record, when known
};

[[noreturn]] void AssemblyFailure(const std::string& what) { fuzzbox::Fail("assembler: " + what); }

// A zlib stream of the bytes in the stored form (first byte 0x70).
TArrayOfByte Store(const uint8_t* data, size_t length) {
  TArrayOfByte stored;
  uint32_t storedLength = 0;
  if (engine::CompressDataBlock(data, length, uint32_t(length), stored, storedLength, 0) != 0)
    AssemblyFailure("cannot compress " + std::to_string(length) + " bytes");
  stored.resize(storedLength);
  return stored;
}

// Appends one structure's blocks (descriptor, then stored bytes) and fills
// its locator; offsets count from the header at `start`.
void AppendStructure(TArrayOfByte& out, size_t start, const TArrayOfByte& serialised, uint64_t elementCount,
                     size_t blockLength, engine::TStructureLocator& locator) {
  locator.Offset = out.size() - start;
  locator.SizeNotCompressedState = serialised.size();
  locator.SizeCompressedState = 0;
  locator.ElementCount = elementCount;
  locator.BlockCount = 0;
  size_t position = 0;
  do {
    const size_t length = std::min(blockLength, serialised.size() - position);
    const TArrayOfByte stored = Store(serialised.data() + position, length);
    engine::TStructureBlockDescriptor d;
    d.DataSizeNotCompressedState = uint32_t(length);
    d.DataSizeCompressedState = uint32_t(stored.size());
    d.HashNotCompressedState = engine::Crc32(serialised.data() + position, length);
    d.HashCompressedState = engine::Crc32(stored);
    d.HashDigest = engine::ComputeDescriptorDigest(d);
    for (uint32_t field : {d.DataSizeNotCompressedState, d.DataSizeCompressedState, d.HashNotCompressedState,
                           d.HashCompressedState, d.HashDigest})
      engine::PutU32(out, field);
    out.insert(out.end(), stored.begin(), stored.end());
    locator.SizeCompressedState += stored.size();
    ++locator.BlockCount;
    position += length;
  } while (position < serialised.size());
}

uint64_t RegionEnd(const engine::TStructureLocator& l) {
  return l.Offset + l.SizeCompressedState + engine::kBlockDescriptorSize * l.BlockCount;
}

// The smallest executable stub the SFX search accepts: "MZ", the PE header
// at 64 with one section and no optional header, the section ending at 128.
TArrayOfByte MinimalStub() {
  TArrayOfByte stub(128, 0);
  stub[0] = 'M';
  stub[1] = 'Z';
  engine::SetU32(&stub[60], 64);
  stub[64] = 'P';
  stub[65] = 'E';
  stub[64 + 6] = 1;                     // NumberOfSections
  engine::SetU32(&stub[88 + 16], 128);  // SizeOfRawData of the section table's only entry
  return stub;
}

AssembledArchive Assemble(const RecordsInput& in) {
  AssembledArchive a;
  a.encrypted = (in.flags & kEncrypted) != 0;

  TArrayOfByte folders = in.directoryRecords;
  size_t foldersUsed = 0;
  const size_t folderCount = CountDirectoryRecords(folders, foldersUsed);
  TArrayOfByte files = in.fileRecords;
  size_t filesUsed = 0;
  const std::vector<FileRecordPlace> places = FindFileRecords(files, filesUsed);
  uint64_t folderElements = folderCount, fileElements = places.size();
  if (in.flags & kRecordsAsGiven) {
    folderElements = ShiftedCount(folderCount, in.directoryCountShift);
    fileElements = ShiftedCount(places.size(), in.fileCountShift);
  } else {
    folders.resize(foldersUsed);
    files.resize(filesUsed);
  }

  // The file data, and the backup file records as the writer makes them
  // before any file is compressed: sizes not compressed only.
  TArrayOfByte fileData;
  TArrayOfByte backupFiles = files;
  if (in.flags & kSegmentsAsGiven) {
    fileData = in.fileData;
  } else {
    a.contentsKnown = true;
    size_t consumed = 0;
    for (const FileRecordPlace& place : places) {
      TArrayOfByte content;
      uint64_t before = 0, after = 0;
      for (uint32_t k = 0; k < place.segmentCount; ++k) {
        uint8_t* element = &files[place.segmentsAt + size_t(k) * engine::kSegmentElementSize];
        uint8_t* backupElement = &backupFiles[place.segmentsAt + size_t(k) * engine::kSegmentElementSize];
        const size_t left = in.fileData.size() - consumed;
        const size_t length = size_t(engine::GetU32(element) % (uint64_t(left) + 1));
        const uint8_t* slice = in.fileData.data() + consumed;
        TArrayOfByte stored = Store(slice, length);
        engine::SetU32(element, uint32_t(length));
        engine::SetU32(element + 4, uint32_t(stored.size()));
        engine::SetU32(element + 8, engine::Crc32(slice, length));
        engine::SetU32(element + 12, engine::Crc32(stored));
        engine::SetU32(element + 16, 0);
        if (a.encrypted) {
          engine::ApplyCipher(1, 0, stored, kPassword);
          engine::SetU32(element + 16, engine::Crc32(stored));
        }
        std::memset(backupElement, 0, engine::kSegmentElementSize);
        engine::SetU32(backupElement, uint32_t(length));
        fileData.insert(fileData.end(), stored.begin(), stored.end());
        content.insert(content.end(), slice, slice + length);
        before += length;
        after += stored.size();
        consumed += length;
      }
      engine::SetU64(&files[place.directoryIndexAt + 8], before);
      engine::SetU64(&files[place.directoryIndexAt + 16], after);
      engine::SetU64(&backupFiles[place.directoryIndexAt + 8], before);
      engine::SetU64(&backupFiles[place.directoryIndexAt + 16], 0);
      a.contents.push_back(std::move(content));
    }
  }

  bool indexesValid = true;
  for (const FileRecordPlace& place : places)
    if (engine::GetU64(&files[place.directoryIndexAt]) >= folderCount) indexesValid = false;
  a.wellFormed = a.contentsKnown && indexesValid && folderElements == folderCount && fileElements == places.size() &&
                 folders.size() == foldersUsed && files.size() == filesUsed;

  TArrayOfByte& out = a.bytes;
  if (in.flags & kSFX) {
    out = MinimalStub();
    out.insert(out.end(), engine::kSFXStubEndMark, engine::kSFXStubEndMark + engine::kSFXStubEndMarkLength);
  }
  const size_t start = out.size();
  out.resize(start + engine::kHeaderSize);

  engine::TArchiveHeader h;
  const size_t blockLength = (in.flags & kSmallBlocks) ? size_t(in.blockLengthCode) + 1 : engine::kBlockSize;
  if (in.flags & kNoBackupStructures) {
    h.PrimaryBackupDirectoryStructure.Offset = engine::kHeaderSize;
    h.PrimaryBackupFileStructure.Offset = engine::kHeaderSize;
  } else {
    AppendStructure(out, start, folders, folderElements, blockLength, h.PrimaryBackupDirectoryStructure);
    AppendStructure(out, start, backupFiles, fileElements, blockLength, h.PrimaryBackupFileStructure);
  }
  if (out.size() - start != RegionEnd(h.PrimaryBackupFileStructure))
    AssemblyFailure("the backup structures do not end where the file data begin");
  out.insert(out.end(), fileData.begin(), fileData.end());
  AppendStructure(out, start, folders, folderElements, blockLength, h.DirectoryStructure);
  AppendStructure(out, start, files, fileElements, blockLength, h.FileStructure);

  h.CreationTime = kCreationTime;
  h.ArchiveSize = out.size() - start;
  h.ArchiveTypeCode = (in.flags & kSFX) ? engine::atWIN64TUISFXStub : engine::atDefault;
  h.PathsFormat = (in.flags & kAbsolutePaths) ? 1 : 0;
  h.CipherType = a.encrypted ? 1 : 0;
  h.FileDataSize = fileData.size();
  h.HeaderCRC32 = 0;
  uint8_t* header = &out[start];
  engine::EncodeHeader(h, header);
  h.HeaderCRC32 = engine::ComputeHeaderCRC(header);
  engine::EncodeHeader(h, header);
  return a;
}

// ------------------------------------------------------------ checks

TArrayOfByte ReadHost(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fuzzbox::Fail("cannot read " + path.string());
  return TArrayOfByte(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file in the destination holds the bytes of some file record; after a
// successful extraction one holds the last record's bytes (nothing comes
// after it to replace it).
void CheckExtractedContents(const AssembledArchive& a, bool succeeded) {
  bool lastFound = false;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(fuzzbox::DestinationHost(), ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::file_status status = it->symlink_status(ec);
    if (ec) break;
    if (fs::is_directory(status)) continue;
    if (!fs::is_regular_file(status))
      fuzzbox::Fail("the extraction made something that is neither a file nor a folder: " + it->path().string());
    const TArrayOfByte bytes = ReadHost(it->path());
    bool known = false;
    for (const TArrayOfByte& content : a.contents) known = known || content == bytes;
    if (!known)
      fuzzbox::Fail("the extracted file " + it->path().string() + " (" + std::to_string(bytes.size()) +
                    " bytes) holds the bytes of no file record");
    if (!a.contents.empty() && bytes == a.contents.back()) lastFound = true;
  }
  if (ec) fuzzbox::Fail("cannot list the destination: " + ec.message());
  if (succeeded && !a.contents.empty() && !lastFound)
    fuzzbox::Fail("the extraction succeeded but no file holds the last file record's bytes");
}

// Results of an extraction that only reading, decrypting, inflating or
// checking file data gives.
bool IsFileDataFailure(int result) { return result == 38 || (result >= 44 && result <= 52); }

// ------------------------------------------------------------ the two tools

TArrayOfByte SerialiseFolders(const std::vector<readertest::FolderRecord>& folders) {
  TArrayOfByte out;
  for (const readertest::FolderRecord& r : folders) {
    engine::PutU16(out, uint16_t(r.path.size()));
    engine::PutText(out, r.path);
    engine::PutU16(out, r.attributes);
    engine::PutDouble(out, r.age);
    engine::PutU64(out, r.index);
  }
  return out;
}

TArrayOfByte SerialiseFiles(const std::vector<readertest::FileRecord>& files) {
  TArrayOfByte out;
  for (const readertest::FileRecord& r : files) {
    engine::PutU16(out, uint16_t(r.name.size()));
    engine::PutText(out, r.name);
    engine::PutU16(out, r.attributes);
    engine::PutDouble(out, r.age);
    engine::PutU64(out, r.directoryIndex);
    engine::PutU64(out, r.sizeBefore);
    engine::PutU64(out, r.sizeAfter);
    out.push_back(r.extended);
    engine::PutU32(out, uint32_t(r.segments.size()));
    for (const auto& s : r.segments)
      for (uint32_t v : s) engine::PutU32(out, v);
  }
  return out;
}

// A real archive as a records input: its records as stored, its file data
// decrypted and inflated.  The archive is taken apart by the tests' own
// decomposition, written apart from the engine.
RecordsInput MakeSeed(const std::string& archivePath) {
  readertest::Bytes file = readertest::ReadHostFile(archivePath);
  const size_t start = readertest::FindArchiveStart(file);
  const readertest::ArchiveImage image = readertest::Decompose(file, start);
  const readertest::Regions regions = readertest::FindRegions(file, start);
  RecordsInput in;
  const bool encrypted = file.at(start + engine::header::kCipherType) == 1;
  if (file.at(start + engine::header::kPathsFormat) == 1) in.flags |= kAbsolutePaths;
  if (encrypted) in.flags |= kEncrypted;
  if (start != 0) in.flags |= kSFX;
  in.directoryRecords = SerialiseFolders(image.folders);
  in.fileRecords = SerialiseFiles(image.files);
  size_t at = regions.dataStart;
  for (const readertest::FileRecord& record : image.files) {
    for (const auto& segment : record.segments) {
      if (segment[1] == 0 || segment[1] > file.size() - at) throw std::runtime_error("segment outside the file data");
      TArrayOfByte stored(file.begin() + long(at), file.begin() + long(at + segment[1]));
      at += segment[1];
      if (encrypted) engine::ApplyCipher(1, 1, stored, kPassword);
      stored[0] = 0x78;
      TArrayOfByte raw(segment[0]);
      uLongf length = segment[0];
      if (uncompress(raw.data(), &length, stored.data(), uLong(stored.size())) != Z_OK || length != segment[0])
        throw std::runtime_error("a segment does not inflate");
      in.fileData.insert(in.fileData.end(), raw.begin(), raw.end());
    }
  }
  return in;
}

// Handles --make-seed and --assemble; returns false for a fuzzing run.
bool RunTool(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option != "--make-seed" && option != "--assemble") continue;
    if (i + 2 >= argc) {
      std::fprintf(stderr, "usage: %s %s <from> <to>\n", argv[0], option.c_str());
      std::exit(2);
    }
    try {
      if (option == "--make-seed") {
        readertest::WriteHostFile(argv[i + 2], JoinInput(MakeSeed(argv[i + 1])));
      } else {
        const readertest::Bytes input = readertest::ReadHostFile(argv[i + 1]);
        readertest::WriteHostFile(argv[i + 2], Assemble(SplitInput(input.data(), input.size())).bytes);
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s %s %s: %s\n", argv[0], option.c_str(), argv[i + 1], e.what());
      std::exit(1);
    }
    return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  if (RunTool(*argc, *argv)) std::exit(0);
  fuzzbox::Create();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const AssembledArchive a = Assemble(SplitInput(data, size));
  fuzzbox::WriteArchive(a.bytes.data(), a.bytes.size());
  const std::string password = a.encrypted ? kPassword : "";

  const fuzzbox::Outcome loaded = fuzzbox::Run(engine::erTestStructures, engine::kPlaceholderDestination, password);
  fuzzbox::CheckNoEscape();
  std::error_code ec;
  if (!fs::is_empty(fuzzbox::DestinationHost(), ec) || ec)
    fuzzbox::Fail("the structures-only load wrote into the destination");
  if (a.wellFormed && loaded.result != 0)
    fuzzbox::Fail("a well-formed archive did not load: \"" + loaded.message + "\"");

  const fuzzbox::Outcome extracted = fuzzbox::Run(engine::erExtract, fuzzbox::kDestinationDrivePath, password);
  fuzzbox::CheckNoEscape();
  if (loaded.result != 0 && (extracted.result != loaded.result || extracted.message != loaded.message))
    fuzzbox::Fail("the structures-only load gave \"" + loaded.message + "\", the extraction \"" + extracted.message +
                  "\"");
  if (a.wellFormed && IsFileDataFailure(extracted.result))
    fuzzbox::Fail("the extraction of a well-formed archive failed on its file data: \"" + extracted.message + "\"");
  if (a.contentsKnown) CheckExtractedContents(a, extracted.result == 0);
  fuzzbox::EmptyDestination();
  return 0;
}
