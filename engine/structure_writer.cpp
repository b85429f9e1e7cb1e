// Structure block writer: serialises the folder and file lists, cuts the
// serialised bytes into 32 MiB blocks, compresses every block on its own,
// fills the block descriptors, writes the verification dumps beside the
// archive and finally writes the blocks into the archive.
#include "engine/structure_writer.h"

#include <string>
#include <utility>

#include "engine/utilities.h"
#include "platform/platform.h"

namespace engine {

namespace {

// Dump names and the debug lines reported when a dump cannot be written.
// The texts (including their spelling and capitalisation) are part of the
// interface: tools and users look for these exact names.
struct DumpTexts {
  const char* notCompressedName;
  const char* notCompressedLine;
  const char* modName;
  const char* modLine;
  // FULL-part dumps: name = prefix + b + suffix, line = prefix + b + suffix.
  const char* fullNamePrefix;  // nullptr: the structure has no FULL-part dumps
  const char* fullNameSuffix;
  const char* fullLinePrefix;
  const char* fullLineSuffix;
  uint8_t sizeFailure;
  uint8_t compressionFailure;
};

const DumpTexts& TextsOf(TStructureKind kind) {
  static const DumpTexts primaryBackupDirectory = {
      "primary_backup_directory_structure_(not_compressed).dbg",
      ">>> VERIFY DEBUG: Error writing data to file (primary backup directory structure not compressed).",
      "primary_backup_directory_structure_mod_part_(compressed).dbg",
      ">>> VERIFI DEBUG: Error writing data to file (Primary backup directory structure compressed, MOD part).",
      "primary_backup_directory_structure_full_part_",
      "_(compressed).dbg",
      ">>> VERIFI DEBUG: Error writing data to file (Primary backup directory structure compressed, FULL part #",
      ").",
      200,
      20};
  static const DumpTexts primaryBackupFile = {
      "_primary_backup_files_structure_(not_compressed).dbg",
      ">>> VERIFY DEBUG: Error writing data to file (primary backup files structure not compressed).",
      "_primary_backup_files_structure_mod_part_(compressed).dbg",
      ">>> VERIFY DEBUG: Error writing data to file (primary backup files structure compressed, MOD part).",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      200,
      21};
  static const DumpTexts directory = {
      "_directory_structure_(not_compressed).dbg",
      ">>> VERIFI DEBUG: Error writing data to file (directory structure not compressed).",
      "_directory_structure_mod_part_(compressed).dbg",
      ">>> VERIFI DEBUG: Error writing data to file (directory structure compressed, MOD part).",
      "_directory_structure_full_part_",
      "_(compressed).dbg",
      ">>> VERIFI DEBUG: Error writing data to file (directory structure compressed, FULL part #",
      ").",
      201,
      20};
  static const DumpTexts file = {"_files_structure_(not_compressed).dbg",
                                 ">>> VERIFI DEBUG: Error writing data to file (files structure not compressed).",
                                 "_files_structure_mod_part_(compressed).dbg",
                                 ">>> VERIFI DEBUG: Error writing data to file (files structure compressed, MOD part).",
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 200,
                                 21};
  switch (kind) {
    case TStructureKind::PrimaryBackupDirectory: return primaryBackupDirectory;
    case TStructureKind::PrimaryBackupFile: return primaryBackupFile;
    case TStructureKind::Directory: return directory;
    case TStructureKind::File: break;
  }
  return file;
}

// A dump never fails the build: a failure is only reported.
void Dump(const std::string& path, const TArrayOfByte& bytes, const std::string& failureLine, EngineReporter& reporter,
          TPendingDumps* pending) {
  const bool written =
      pending != nullptr ? pending->Write(path, bytes, failureLine) : WriteWholeFile(path, bytes, false) == 0;
  if (!written) reporter.ReportDebugLine(failureLine);
}

}  // namespace

struct TPendingDumps::Entry {
  std::string name;
  std::unique_ptr<platform::PendingFile> file;
  std::string failureLine;
};

TPendingDumps::TPendingDumps(const std::string& destinationPath)
    : folderPath_(destinationPath.substr(0, FolderPartLength(destinationPath))),
      folder_(platform::Folder::Open(folderPath_)) {}

TPendingDumps::~TPendingDumps() = default;

bool TPendingDumps::Write(const std::string& path, const TArrayOfByte& bytes, const std::string& failureLine) {
  if (!folder_ || path.size() <= folderPath_.size() || path.compare(0, folderPath_.size(), folderPath_) != 0)
    return false;
  std::string name = path.substr(folderPath_.size());
  // What an earlier dump may not be replaced by is refused now, as a dump
  // written in place would be: a read-only file is not deleted, a folder or
  // a device never becomes a dump.
  switch (folder_->Inspect(name)) {
    case platform::Folder::Entry::Missing:
    case platform::Folder::Entry::File:
    case platform::Folder::Entry::Link: break;
    default: return false;
  }
  std::unique_ptr<platform::PendingFile> file = folder_->CreatePending();
  if (!file || file->file().Write(bytes.data(), bytes.size()) != bytes.size()) return false;
  // A later build of the same structure (a larger archive's second try)
  // replaces the earlier pending dump of that name.
  std::erase_if(entries_, [&name](const Entry& entry) { return entry.name == name; });
  entries_.push_back(Entry{std::move(name), std::move(file), failureLine});
  return true;
}

void TPendingDumps::Commit(EngineReporter& reporter) {
  for (Entry& entry : entries_)
    if (!entry.file->Commit(entry.name, true)) reporter.ReportDebugLine(entry.failureLine);
  entries_.clear();
}

TArrayOfByte SerialiseDirectoryStructure(const std::vector<TZorbexDirectoryPathRecordTemporary>& folders,
                                         bool storeAbsolutePaths) {
  // Sized exactly up front: a structure of many records must not cost twice
  // its length while a growing buffer is copied.
  size_t length = 0;
  for (const TZorbexDirectoryPathRecordTemporary& folder : folders)
    length += kDirectoryRecordFixedSize +
              2 * (storeAbsolutePaths ? folder.AbsolutePathW.size() : folder.RelativePathW.size());
  TArrayOfByte out;
  out.reserve(length);
  for (const TZorbexDirectoryPathRecordTemporary& folder : folders) {
    if (storeAbsolutePaths) {
      PutU16(out, folder.AbsolutePathElementLength);
      PutText(out, folder.AbsolutePathW);
    } else {
      PutU16(out, folder.RelativePathElementLength);
      PutText(out, folder.RelativePathW);
    }
    PutU16(out, folder.Attributes);
    PutDouble(out, folder.DirectoryAge);
    PutU64(out, folder.Index);
  }
  return out;
}

TArrayOfByte SerialiseFileStructure(const std::vector<TZorbexFileRecord>& files) {
  size_t length = 0;
  for (const TZorbexFileRecord& file : files)
    length += kFileRecordFixedSize + 2 * file.FileNameW.size() + kSegmentElementSize * file.CRCArray.size();
  TArrayOfByte out;
  out.reserve(length);
  for (const TZorbexFileRecord& file : files) {
    PutU16(out, file.FileNameElementLength);
    PutText(out, file.FileNameW);
    PutU16(out, file.Attributes);
    PutDouble(out, file.FileAge);
    PutU64(out, file.DirectoryIndex);
    PutU64(out, file.SizeOfFileBeforeCompression);
    PutU64(out, file.SizeOfFileAfterCompression);
    out.push_back(file.ExtendedAttributesB);
    PutU32(out, file.TotalCountOfDIV_MODElementsForFile);
    for (const TSegmentChecksumElement& segment : file.CRCArray) {
      PutU32(out, segment.SegmentSizeNotCompressedState);
      PutU32(out, segment.SegmentSizeCompressedState);
      PutU32(out, segment.SegmentCRC32NotCompressedState);
      PutU32(out, segment.SegmentCRC32CompressedState);
      PutU32(out, segment.SegmentCRC32ProtectedState);
    }
  }
  return out;
}

uint8_t BuildStructureBlocks(TArrayOfByte serialised, uint64_t elementCount, TStructureKind kind,
                             const std::string& destinationPath, EngineReporter& reporter,
                             std::vector<TStructureBlockMemory>& blocks, TStructureLocator& locator,
                             TPendingDumps* pending) {
  const DumpTexts& texts = TextsOf(kind);
  blocks.clear();

  Dump(destinationPath + texts.notCompressedName, serialised, texts.notCompressedLine, reporter, pending);

  const uint64_t length = serialised.size();
  uint64_t count = 1;
  if (length > kBlockSize) count = length / kBlockSize + (length % kBlockSize != 0 ? 1 : 0);
  blocks.resize(count);

  uint64_t position = 0;
  uint64_t storedTotal = 0;
  for (uint64_t b = 0; b < count; ++b) {
    TStructureBlockMemory& block = blocks[b];
    const bool last = b + 1 == count;
    uint64_t blockLength = kBlockSize;
    if (last) {
      // The start of the last block is taken modulo 2^32: a structure longer
      // than 4 GiB shows up here as a last block longer than the block size.
      uint64_t start = uint32_t(b * uint64_t(kBlockSize));
      blockLength = length - start;
      if (start > length || blockLength > kBlockSize) {
        blocks.clear();
        return texts.sizeFailure;
      }
    }

    if (count == 1) {
      // A structure of one block: the block is the whole string, no copy.
      block.DataNotCompressedState = std::move(serialised);
    } else {
      block.DataNotCompressedState.assign(serialised.begin() + position, serialised.begin() + position + blockLength);
    }
    uint32_t storedLength = 0;
    if (CompressDataBlock(block.DataNotCompressedState, uint32_t(blockLength), block.DataCompressedState, storedLength,
                          0) != 0 ||
        storedLength > block.DataCompressedState.size()) {
      blocks.clear();
      return texts.compressionFailure;
    }
    block.DataCompressedState.resize(storedLength);
    // The compressor sized the buffer for the worst case; the blocks stay in
    // memory until written, so give the unused room back.
    block.DataCompressedState.shrink_to_fit();

    if (last) {
      Dump(destinationPath + texts.modName, block.DataCompressedState, texts.modLine, reporter, pending);
    } else if (texts.fullNamePrefix != nullptr) {
      std::string number = std::to_string(b);
      Dump(destinationPath + texts.fullNamePrefix + number + texts.fullNameSuffix, block.DataCompressedState,
           std::string(texts.fullLinePrefix) + number + texts.fullLineSuffix, reporter, pending);
    }

    TStructureBlockDescriptor& d = block.Descriptor;
    d.DataSizeNotCompressedState = uint32_t(blockLength);
    d.DataSizeCompressedState = storedLength;
    d.HashNotCompressedState = Crc32(block.DataNotCompressedState);
    d.HashCompressedState = Crc32(block.DataCompressedState);
    d.HashDigest = ComputeDescriptorDigest(d);

    storedTotal += storedLength;
    position += blockLength;
  }

  locator.SizeNotCompressedState = length;
  locator.SizeCompressedState = storedTotal;
  locator.ElementCount = elementCount;
  locator.BlockCount = count;
  return 0;
}

bool WriteStructureBlocks(platform::File& archive, const std::vector<TStructureBlockMemory>& blocks) {
  for (const TStructureBlockMemory& block : blocks) {
    const TStructureBlockDescriptor& d = block.Descriptor;
    const uint32_t fields[5] = {d.DataSizeNotCompressedState, d.DataSizeCompressedState, d.HashNotCompressedState,
                                d.HashCompressedState, d.HashDigest};
    bool complete = true;
    for (uint32_t field : fields) {
      uint8_t bytes[4];
      SetU32(bytes, field);
      if (archive.Write(bytes, 4) != 4) complete = false;
    }
    const size_t stored = d.DataSizeCompressedState;
    if (block.DataCompressedState.size() < stored || archive.Write(block.DataCompressedState.data(), stored) != stored)
      complete = false;
    if (!complete) return false;
  }
  return true;
}

}  // namespace engine
