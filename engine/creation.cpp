// Archive creation: enumerates the sources, writes the SFX stub (for SFX
// archives), a header placeholder, the primary backup structures, every file
// segment by segment (compressed, and encrypted when a password is given),
// the final structures and at last the real header into the place reserved
// for it.  The archive is written front to back in one pass; the only seek
// back is the one to the header.
#include "engine/creation.h"

#include <cstring>
#include <memory>
#include <new>

#include "engine/cipher.h"
#include "engine/enumeration.h"
#include "engine/format.h"
#include "engine/sfx_modules.h"
#include "engine/state.h"
#include "engine/structure_writer.h"
#include "engine/utilities.h"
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

  // 12. File data.  One segment buffer and one compressed buffer are reused
  // for every segment.
  TArrayOfByte segment, stored;
  const uint64_t count = files.size();
  for (uint64_t i = 0; i < count; ++i) {
    TZorbexFileRecord& file = files[i];
    if (reporter_.IsAbortRequested()) abort_ = true;
    if (abort_) return Fail(11, "INFORMATION: Operation was aborted by user.");

    const std::u16string folderW = file.DirectoryIndex < EnumeratedFolders.size()
                                       ? EnumeratedFolders[file.DirectoryIndex].AbsolutePathW
                                       : std::u16string();
    const std::string inputPath = platform::Utf16ToUtf8(folderW + file.FileNameW);
    reporter_.BeginFile(inputPath, i, count);

    std::unique_ptr<platform::File> input = platform::File::Open(inputPath, platform::OpenMode::Read);
    if (!input) return Fail(12, "ERROR(12): Unable to open file." + PathPart(inputPath));
    // The length must still be the enumerated one, and reading must start
    // at the first byte: a failed seek back would read from the end.
    const int64_t length = input->SeekEnd32();
    if (length < 0 || uint64_t(length) != file.SizeOfFileBeforeCompression || input->Seek(0) != 0) {
      input->Close();
      return Fail(13, "ERROR(13): File seems to be in use by other program.");
    }

    uint64_t storedTotal = 0;
    for (uint32_t k = 0; k < file.CRCArray.size(); ++k) {
      TSegmentChecksumElement& element = file.CRCArray[k];
      reporter_.BeginSegment(k, file.TotalCountOfDIV_MODElementsForFile);
      const uint32_t size = element.SegmentSizeNotCompressedState;
      try {
        segment.resize(size);
      } catch (const std::bad_alloc&) {
        input->Close();
        return Fail(14, "ERROR(14): Not enough memory to complete operation.");
      }
      if (input->Read(segment.data(), size) != size) {
        input->Close();
        return Fail(15, "ERROR(15): Error reading file data.");
      }
      uint32_t storedLength = 0;
      if (CompressDataBlock(segment, size, stored, storedLength, CompressionLevel) != 0 ||
          storedLength > stored.size()) {
        input->Close();
        return Fail(16, "ERROR(16): Error compressing data.");
      }
      element.SegmentSizeCompressedState = storedLength;
      element.SegmentCRC32NotCompressedState = Crc32(segment);
      element.SegmentCRC32CompressedState = Crc32(stored.data(), storedLength);
      element.SegmentCRC32ProtectedState = 0;
      if (UsePassword) {
        if (CipherAlgorithmUsed != 1) {
          input->Close();
          return Fail(17, "ERROR(17): Cipher type unknown/not supported (" +
                              std::to_string(CipherAlgorithmUsed) + ").");
        }
        if (!ApplyCipher(1, 0, stored.data(), storedLength, UserPassword)) {
          input->Close();
          return Fail(18, "ERROR(18): Unable to encrypt data.");
        }
        element.SegmentCRC32ProtectedState = Crc32(stored.data(), storedLength);
      }
      if (archive().Write(stored.data(), storedLength) != storedLength) {
        input->Close();
        return Fail(19, "ERROR(19): Error writing data to file." + destinationPart);
      }
      storedTotal += storedLength;
    }
    input->Close();
    file.SizeOfFileAfterCompression = storedTotal;
    reporter_.EndFile(file.SizeOfFileBeforeCompression, file.SizeOfFileAfterCompression);
  }
  segment = TArrayOfByte();
  stored = TArrayOfByte();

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

  // 19. The complete archive takes the place of whatever was at its path.
  if (!replacement_->Commit()) return Fail(5, "ERROR(5): Unable to create file." + destinationPart);
  replacement_.reset();
  return {0, "INFORMATION: Archive file created."};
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
