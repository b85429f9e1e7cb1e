// Archive creation: enumerates the sources, writes the SFX stub (for SFX
// archives), a header placeholder, the primary backup structures, every file
// segment by segment (compressed, and encrypted when a password is given),
// the final structures and at last the real header into the place reserved
// for it.  The archive is written front to back in one pass; the only seek
// back is the one to the header.
#include "engine/creation.h"

#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>

#include "engine/cipher.h"
#include "engine/enumeration.h"
#include "engine/format.h"
#include "engine/sfx_modules.h"
#include "engine/state.h"
#include "engine/structure_writer.h"
#include "engine/utilities.h"
#include "engine/workers.h"
#include "platform/platform.h"

namespace engine {

namespace {

std::string PathPart(const std::string& path) { return " (\"" + EscapeControlCharacters(path) + "\")"; }

std::string StructureFailureMessage(TStructureKind kind, uint8_t code) {
  switch (code) {
    case 20:
      return kind == TStructureKind::PrimaryBackupDirectory
                 ? "ERROR(20): Error compressing data (Primary backup folder structure)."
                 : "ERROR(20): Error compressing data (folder structure).";
    case 21:
      return kind == TStructureKind::PrimaryBackupFile
                 ? "ERROR(21): Error compressing data (primary backup files structure)."
                 : "ERROR(21): Error compressing data (files structure).";
    case 201:
      return "ERROR(201): Error compressing data (folder structure, invalid segment size detected).";
    default:
      break;
  }
  switch (kind) {
    case TStructureKind::PrimaryBackupDirectory:
      return "ERROR(200): Error compressing data (Primary backup folder structure, invalid segment size detected).";
    case TStructureKind::PrimaryBackupFile:
      return "ERROR(200): Error compressing data (primary backup file structure, invalid segment size detected).";
    case TStructureKind::Directory:
      return "ERROR(201): Error compressing data (folder structure, invalid segment size detected).";
    case TStructureKind::File:
      break;
  }
  return "ERROR(200): Error compressing data (file structure, invalid segment size detected).";
}

// End of a structure region: its offset, its stored bytes and its descriptors.
uint64_t RegionEnd(const TStructureLocator& l) {
  return l.Offset + l.SizeCompressedState + kBlockDescriptorSize * l.BlockCount;
}

// Leaves out of the file list the archive at the destination path and its
// verification dumps ("<archive name>...dbg" in its folder), where the
// source holds them.
void ExcludeOwnFiles(const std::string& destinationPath, std::vector<TZorbexFileRecord>& files) {
  const size_t folderLength = FolderPartLength(destinationPath);
  const std::u16string name = platform::Utf8ToUtf16(destinationPath.substr(folderLength));
  const std::string folder = destinationPath.substr(0, folderLength);
  if (name.empty()) return;
  static const std::u16string kDumpEnd = u".dbg";
  std::vector<int8_t> inFolder(EnumeratedFolders.size(), -1);  // per folder record: unknown, no, yes
  std::erase_if(files, [&](const TZorbexFileRecord& file) {
    const std::u16string& candidate = file.FileNameW;
    const bool own = candidate == name || (candidate.size() > name.size() + kDumpEnd.size() &&
                                           candidate.compare(0, name.size(), name) == 0 &&
                                           candidate.compare(candidate.size() - kDumpEnd.size(), kDumpEnd.size(),
                                                             kDumpEnd) == 0);
    if (!own || file.DirectoryIndex >= EnumeratedFolders.size()) return false;
    int8_t& same = inFolder[file.DirectoryIndex];
    if (same < 0)
      same = platform::SameFile(platform::Utf16ToUtf8(EnumeratedFolders[file.DirectoryIndex].AbsolutePathW), folder);
    return same == 1;
  });
}

class Creation {
 public:
  Creation(EngineReporter& reporter) : reporter_(reporter) {}

  CreateResult Run(const std::string& SourcePath, const std::string& DestinationPath,
                   bool OverwriteDestination, bool StoreAbsolutePaths, uint8_t ArchiveType,
                   bool UsePassword, const std::string& UserPassword, uint8_t CipherAlgorithmUsed,
                   int CompressionLevel, const std::vector<std::string>& runList);

 private:
  // A failure removes the unfinished archive (its temporary file); whatever
  // was at the archive path stays as it was.
  CreateResult Fail(uint8_t code, std::string message) {
    replacement_.reset();
    return {code, std::move(message)};
  }
  platform::File& archive() { return replacement_->file(); }
  // Builds one pair of structures (directory, then file).
  uint8_t BuildPair(bool primary, bool storeAbsolutePaths, const std::string& destination,
                    std::string& message);
  uint8_t WritePair(bool primary, std::string& message);
  CreateResult WriteFileData(bool usePassword, const std::string& password, uint8_t cipher, int level,
                             const std::string& destinationPart);

  EngineReporter& reporter_;
  // The archive is written under a temporary name beside its path and
  // renamed into place only when complete.
  std::unique_ptr<platform::ReplacementFile> replacement_;
  bool abort_ = false;
  TArchiveHeader header_;
  std::vector<TStructureBlockMemory> directoryBlocks_, fileBlocks_;
};

uint8_t Creation::BuildPair(bool primary, bool storeAbsolutePaths, const std::string& destination,
                            std::string& message) {
  const TStructureKind directoryKind = primary ? TStructureKind::PrimaryBackupDirectory : TStructureKind::Directory;
  const TStructureKind fileKind = primary ? TStructureKind::PrimaryBackupFile : TStructureKind::File;
  TStructureLocator& directoryLocator = primary ? header_.PrimaryBackupDirectoryStructure : header_.DirectoryStructure;
  TStructureLocator& fileLocator = primary ? header_.PrimaryBackupFileStructure : header_.FileStructure;

  uint8_t code;
  {
    TArrayOfByte serialised = SerialiseDirectoryStructure(EnumeratedFolders, storeAbsolutePaths);
    code = BuildStructureBlocks(std::move(serialised), EnumeratedFolders.size(), directoryKind, destination,
                                reporter_, directoryBlocks_, directoryLocator);
  }
  if (code != 0) {
    message = StructureFailureMessage(directoryKind, code);
    return code;
  }
  {
    TArrayOfByte serialised = SerialiseFileStructure(LoadedArchive.files);
    code = BuildStructureBlocks(std::move(serialised), LoadedArchive.files.size(), fileKind, destination,
                                reporter_, fileBlocks_, fileLocator);
  }
  if (code != 0) message = StructureFailureMessage(fileKind, code);
  return code;
}

uint8_t Creation::WritePair(bool primary, std::string& message) {
  bool ok = WriteStructureBlocks(archive(), directoryBlocks_);
  directoryBlocks_.clear();
  if (!ok) {
    message = primary ? "ERROR(22): Error writing data to file (primary backup folder structure)."
                      : "ERROR(22): Error writing data to file (folder structure).";
    return 22;
  }
  ok = WriteStructureBlocks(archive(), fileBlocks_);
  fileBlocks_.clear();
  if (!ok) {
    message = primary ? "ERROR(23): Error writing data to file (primary backup files structure)."
                      : "ERROR(23): Error writing data to file (files structure).";
    return 23;
  }
  return 0;
}

CreateResult Creation::Run(const std::string& SourcePath, const std::string& DestinationPath,
                           bool OverwriteDestination, bool StoreAbsolutePaths, uint8_t ArchiveType,
                           bool UsePassword, const std::string& UserPassword,
                           uint8_t CipherAlgorithmUsed, int CompressionLevel,
                           const std::vector<std::string>& runList) {
  const std::string destinationPart = PathPart(DestinationPath);
  // 1. The abort flag.
  abort_ = false;

  // 2. Name collision.
  if (LowerAscii(SourcePath).find(LowerAscii(DestinationPath)) != std::string::npos)
    return Fail(1, "ERROR(1): Name collision error (destination and the source are the same).");

  // No module serves an archive type above 4, and such a value must not place
  // the header: refuse it before anything on disk is touched.
  if (ArchiveType > atWIN64GUISFXStub)
    return Fail(8, "ERROR(8): Requested SFX module not found within SFX modules collection.");
  const bool sfx = ArchiveType != atDefault;

  // 3. An existing destination: refused now when it may not or cannot be
  // replaced, but left in place until the new archive is complete.
  if (platform::FileExists(DestinationPath) || platform::DirectoryExists(DestinationPath)) {
    if (!OverwriteDestination)
      return Fail(3, "ERROR(3): Destination file already exists, not allowed to delete it.");
    if (!platform::CanReplaceFile(DestinationPath))
      return Fail(2, "ERROR(2): Destination file already exists, unable to delete it.");
  }

  // 4. The folder and file lists.
  if (EnumerateSources(SourcePath) != 0)
    return Fail(4, "ERROR(4): Error while creating folders/files list for compression.");
  std::vector<TZorbexFileRecord>& files = LoadedArchive.files;
  // The earlier archive stays at its path until the new one replaces it: if
  // it lies inside the source, neither it nor its verification dumps (which
  // this run rewrites) are packed into its successor.
  ExcludeOwnFiles(DestinationPath, files);

  // 5. No file is marked yet.
  for (TZorbexFileRecord& file : files) file.ExtendedAttributesB = 0;

  // 6. Files the SFX stub runs after extraction.
  if (sfx && !files.empty() && !runList.empty()) {
    size_t matches = 0;
    for (const std::string& entry : runList) {
      const size_t folderLength = FolderPartLength(entry);
      const std::string name = entry.substr(folderLength);
      const std::u16string folderW = LowerAscii(platform::Utf8ToUtf16(entry.substr(0, folderLength)));
      const std::u16string nameW = LowerAscii(platform::Utf8ToUtf16(name));
      for (TZorbexFileRecord& file : files) {
        if (file.DirectoryIndex >= EnumeratedFolders.size()) continue;
        if (LowerAscii(file.FileNameW) != nameW) continue;
        if (LowerAscii(EnumeratedFolders[file.DirectoryIndex].AbsolutePathW) != folderW) continue;
        ++matches;
        reporter_.ReportDebugLine("\r\nDEBUG >>> INFORMATION: File \"" + name +
                                  "\" was found within files that will be stored in archive. "
                                  "SFX attribute will be set.");
        file.ExtendedAttributesB = SetByteBit(file.ExtendedAttributesB, 0);
      }
    }
    if (matches != runList.size())
      return Fail(5, "ERROR(5): Unable to set \"EXECUTABLE\" flag for one or more file(s).");
  }

  // 7. The archive file, under its temporary name.
  replacement_ = platform::ReplacementFile::Create(DestinationPath);
  if (!replacement_) return Fail(5, "ERROR(5): Unable to create file." + destinationPart);

  // 8. The SFX stub and its end mark.
  uint64_t headerPosition = 0;
  if (sfx) {
    if (!SFXModulesLoaded(SFXModuleCollection))
      return Fail(7, "ERROR(7): SFX modules are not initialized.");
    uint8_t index = 255;
    if (FindSFXModule(ArchiveType, SFXModuleCollection, index) != 0 || index >= SFXModuleCollection.size())
      return Fail(8, "ERROR(8): Requested SFX module not found within SFX modules collection.");
    const TZorbexSFXModuleDataBlockDescriptorMemory& module = SFXModuleCollection[index];
    const size_t size = module.ZorbexSFXModuleNormalDataSize;
    if (!WriteSFXStub(archive(), module))
      return Fail(9, "ERROR(9): Error writing SFX module to file." + destinationPart);
    if (archive().Write(kSFXStubEndMark, kSFXStubEndMarkLength) != kSFXStubEndMarkLength)
      return Fail(9, "ERROR(9): Error writing SFX module to file (SFX stub end mark)." + destinationPart);
    headerPosition = uint64_t(size) + kSFXStubEndMarkLength;
  }

  // 9. The header placeholder.
  header_ = TArchiveHeader();
  std::memset(LoadedArchive.header, 0, kHeaderSize);
  {
    const uint8_t placeholder[kHeaderSize] = {};
    if (archive().Write(placeholder, kHeaderSize) != kHeaderSize)
      return Fail(10, "ERROR(10): Error writing *.VYK header information to file." + destinationPart);
  }

  // 10, 11. The primary backup structures, before any file is compressed.
  std::string message;
  if (uint8_t code = BuildPair(true, StoreAbsolutePaths, DestinationPath, message)) return Fail(code, message);
  if (uint8_t code = WritePair(true, message)) return Fail(code, message);

  // 12. File data.
  {
    CreateResult data = WriteFileData(UsePassword, UserPassword, CipherAlgorithmUsed, CompressionLevel,
                                      destinationPart);
    if (data.code != 0) return Fail(data.code, std::move(data.message));
  }

  // 13. Length of the file data.
  uint64_t fileDataSize = 0;
  for (const TZorbexFileRecord& file : files) fileDataSize += file.SizeOfFileAfterCompression;

  // 14, 15. The final structures.
  if (uint8_t code = BuildPair(false, StoreAbsolutePaths, DestinationPath, message)) return Fail(code, message);
  if (uint8_t code = WritePair(false, message)) return Fail(code, message);

  // 16. The header, now that every length is known.  Offsets count from the
  // header's first byte.
  header_.CreationTime = platform::Now();
  header_.ArchiveTypeCode = ArchiveType;
  header_.PathsFormat = StoreAbsolutePaths ? 1 : 0;
  header_.CompressionMethod = 0;
  header_.CipherType = UsePassword && CipherAlgorithmUsed == 1 ? 1 : 0;
  header_.FileDataSize = fileDataSize;
  header_.PrimaryBackupDirectoryStructure.Offset = kHeaderSize;
  header_.PrimaryBackupFileStructure.Offset = RegionEnd(header_.PrimaryBackupDirectoryStructure);
  const uint64_t fileDataStart = RegionEnd(header_.PrimaryBackupFileStructure);
  header_.DirectoryStructure.Offset = fileDataStart + fileDataSize;
  header_.FileStructure.Offset = RegionEnd(header_.DirectoryStructure);
  header_.ArchiveSize = RegionEnd(header_.FileStructure);
  header_.HeaderCRC32 = 0;
  uint8_t* bytes = LoadedArchive.header;
  EncodeHeader(header_, bytes);
  header_.HeaderCRC32 = ComputeHeaderCRC(bytes);
  EncodeHeader(header_, bytes);

  // 17, 18. The header into its reserved place.
  if (archive().Seek(int64_t(headerPosition)) != int64_t(headerPosition))
    return Fail(24, "ERROR(24): Seek operation failed.");
  if (archive().Write(bytes, kHeaderSize) != kHeaderSize)
    return Fail(25, "ERROR(25): Error writing header information to file." + destinationPart);

  // 19. The complete archive takes the place of whatever was at its path
  // (without overwrite, only if nothing has appeared there meanwhile).
  if (!replacement_->Commit(OverwriteDestination)) {
    if (!OverwriteDestination && platform::FileExists(DestinationPath))
      return Fail(3, "ERROR(3): Destination file already exists, not allowed to delete it.");
    return Fail(5, "ERROR(5): Unable to create file." + destinationPart);
  }
  replacement_.reset();
  return {0, "INFORMATION: Archive file created."};
}


// ------------------------------------------------------------ file data

// One step of the file data as the reader hands it on: the opening of a file
// (which carries the open and length checks) or one of its segments, read
// on the calling thread and compressed, checksummed and encrypted by a
// worker.  A failure is carried to the place in the file order where a
// single thread would have met it.
struct DataItem {
  uint8_t code = 0;  // a numbered failure of this step
  uint64_t cost = 0;  // bytes counted against the memory budget
  uint64_t ticket = 0;  // its task in the worker pool
  bool deferred = false;  // not read for want of memory: read again later
  // The segment as read: not zero-filled first, since the read fills it.
  std::unique_ptr<uint8_t[]> raw;
  uint32_t rawLength = 0;
  TArrayOfByte stored;
  uint32_t storedLength = 0, crcRaw = 0, crcStored = 0, crcProtected = 0;
  std::exception_ptr error;  // raised by the cipher in a worker
};

// Compresses, checksums and (with a password) encrypts one segment.
void PackSegment(DataItem& item, int level, bool usePassword, uint8_t cipher, const std::string& password) {
  try {
    item.crcRaw = Crc32(item.raw.get(), item.rawLength);
    if (CompressDataBlock(item.raw.get(), item.rawLength, item.rawLength, item.stored, item.storedLength, level) != 0 ||
        item.storedLength > item.stored.size()) {
      item.code = 16;
      return;
    }
    item.raw.reset();  // the unpacked bytes are no longer needed
    item.crcStored = Crc32(item.stored.data(), item.storedLength);
    if (usePassword) {
      if (cipher != 1) {
        item.code = 17;
        return;
      }
      if (!ApplyCipher(1, 0, item.stored.data(), item.storedLength, password)) {
        item.code = 18;
        return;
      }
      item.crcProtected = Crc32(item.stored.data(), item.storedLength);
    }
  } catch (...) {
    item.error = std::current_exception();
  }
}

// Reads the files in file order for the pipeline: the opening of each file,
// then its segments.  After a failure it reads nothing more.
class DataSource {
 public:
  DataSource(std::vector<TZorbexFileRecord>& files, int level, bool usePassword, uint8_t cipher,
             const std::string& password)
      : files_(files), level_(level), usePassword_(usePassword), cipher_(cipher), password_(password) {}

  std::string OpenedPath(uint64_t file) const {
    const TZorbexFileRecord& record = files_[file];
    const std::u16string folderW = record.DirectoryIndex < EnumeratedFolders.size()
                                       ? EnumeratedFolders[record.DirectoryIndex].AbsolutePathW
                                       : std::u16string();
    return platform::Utf16ToUtf8(folderW + record.FileNameW);
  }

  bool More() const { return !stopped_ && file_ < files_.size(); }
  uint64_t NextCost() const {
    if (!input_) return 0;
    return 2 * uint64_t(files_[file_].CRCArray[segment_].SegmentSizeNotCompressedState);
  }

  // Reads one step: the opening of the next file or its next segment.
  // first: no other step is in flight.
  std::function<void()> Read(DataItem& item, bool first) {
    if (!input_) {
      item.code = OpenNext();
      if (item.code != 0) stopped_ = true;
      return {};
    }
    const uint32_t size = files_[file_].CRCArray[segment_].SegmentSizeNotCompressedState;
    item.cost = 2 * uint64_t(size);
    item.raw.reset(new (std::nothrow) uint8_t[size == 0 ? 1 : size]);
    item.rawLength = size;
    if (!item.raw && !first) {
      // Memory held by the steps ahead of it: tried again once they are done.
      item.deferred = true;
      return {};
    }
    if (!item.raw) item.code = 14;
    if (item.code == 0 && input_->Read(item.raw.get(), size) != size) item.code = 15;
    if (item.code != 0) {
      stopped_ = true;
      input_.reset();
      return {};
    }
    if (++segment_ == files_[file_].CRCArray.size()) FinishFile();
    return [&item, this] { PackSegment(item, level_, usePassword_, cipher_, password_); };
  }

 private:
  // Opens the next file and checks that its length is still the enumerated
  // one and that reading starts at its first byte.
  uint8_t OpenNext() {
    input_ = platform::File::Open(OpenedPath(file_), platform::OpenMode::Read);
    if (!input_) return 12;
    const int64_t length = input_->SeekEnd32();
    if (length < 0 || uint64_t(length) != files_[file_].SizeOfFileBeforeCompression || input_->Seek(0) != 0) {
      input_.reset();
      return 13;
    }
    segment_ = 0;
    if (files_[file_].CRCArray.empty()) FinishFile();
    return 0;
  }

  void FinishFile() {
    input_.reset();
    ++file_;
    segment_ = 0;
  }

  std::vector<TZorbexFileRecord>& files_;
  const int level_;
  const bool usePassword_;
  const uint8_t cipher_;
  const std::string& password_;
  std::unique_ptr<platform::File> input_;
  uint64_t file_ = 0;
  uint32_t segment_ = 0;
  bool stopped_ = false;
};

// Compresses every file segment by segment and appends the stored segments
// in file order.  The reporter hears of every file and segment in that order
// on this thread, the abort question is asked before each file, and a
// failure is reported for the file it belongs to, after the files before it.
CreateResult Creation::WriteFileData(bool usePassword, const std::string& password, uint8_t cipher, int level,
                                     const std::string& destinationPart) {
  std::vector<TZorbexFileRecord>& files = LoadedArchive.files;
  DataSource source(files, level, usePassword, cipher, password);
  OrderedPipeline<DataItem> pipeline(WorkerCount());
  const uint64_t count = files.size();
  for (uint64_t i = 0; i < count; ++i) {
    TZorbexFileRecord& file = files[i];
    if (reporter_.IsAbortRequested()) abort_ = true;
    if (abort_) return {11, "INFORMATION: Operation was aborted by user."};

    const std::string inputPath = source.OpenedPath(i);
    reporter_.BeginFile(inputPath, i, count);
    {
      const DataItem& opening = pipeline.Next(source);
      if (opening.code == 12) return {12, "ERROR(12): Unable to open file." + PathPart(inputPath)};
      if (opening.code == 13) return {13, "ERROR(13): File seems to be in use by other program."};
      pipeline.Release();
    }

    uint64_t storedTotal = 0;
    for (uint32_t k = 0; k < file.CRCArray.size(); ++k) {
      TSegmentChecksumElement& element = file.CRCArray[k];
      reporter_.BeginSegment(k, file.TotalCountOfDIV_MODElementsForFile);
      DataItem& item = pipeline.Next(source);
      if (item.error) std::rethrow_exception(item.error);
      switch (item.code) {
        case 0: break;
        case 14: return {14, "ERROR(14): Not enough memory to complete operation."};
        case 15: return {15, "ERROR(15): Error reading file data."};
        case 16: return {16, "ERROR(16): Error compressing data."};
        case 17:
          return {17, "ERROR(17): Cipher type unknown/not supported (" + std::to_string(cipher) + ")."};
        default: return {18, "ERROR(18): Unable to encrypt data."};
      }
      element.SegmentSizeCompressedState = item.storedLength;
      element.SegmentCRC32NotCompressedState = item.crcRaw;
      element.SegmentCRC32CompressedState = item.crcStored;
      element.SegmentCRC32ProtectedState = usePassword ? item.crcProtected : 0;
      if (archive().Write(item.stored.data(), item.storedLength) != item.storedLength)
        return {19, "ERROR(19): Error writing data to file." + destinationPart};
      storedTotal += item.storedLength;
      pipeline.Release();
    }
    file.SizeOfFileAfterCompression = storedTotal;
    reporter_.EndFile(file.SizeOfFileBeforeCompression, file.SizeOfFileAfterCompression);
  }
  return {0, ""};
}

}  // namespace

CreateResult CreateArchive(const std::string& SourcePath, const std::string& DestinationPath,
                           bool OverwriteDestination, bool StoreAbsolutePaths, uint8_t ArchiveType,
                           bool UsePassword, const std::string& UserPassword,
                           uint8_t CipherAlgorithmUsed, int CompressionLevel,
                           const std::vector<std::string>& SFXArchiveApplicationsToRunAsList,
                           EngineReporter& Reporter) {
  Creation creation(Reporter);
  return creation.Run(SourcePath, DestinationPath, OverwriteDestination, StoreAbsolutePaths,
                      ArchiveType, UsePassword, UserPassword, CipherAlgorithmUsed, CompressionLevel,
                      SFXArchiveApplicationsToRunAsList);
}

}  // namespace engine
