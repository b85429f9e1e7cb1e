// Archive creation, in phases (Creation::Run): check the destination,
// enumerate the sources, mark the files an SFX archive runs, write the SFX
// stub (for SFX archives) and a header placeholder, the primary backup
// structures, every file segment by segment (compressed, and encrypted when
// a password is given), the final structures, at last the real header into
// the place reserved for it, and put the finished archive in place.  The
// archive is written front to back in one pass; the only seek back is the
// one to the header.  The files are read and packed through the pipeline of
// engine/creation_source; the structures are built by engine/structure_writer.
#include "engine/creation.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

#include "engine/cipher.h"
#include "engine/creation_source.h"
#include "engine/enumeration.h"
#include "engine/format.h"
#include "engine/sfx_modules.h"
#include "engine/state.h"
#include "engine/structure_writer.h"
#include "engine/utilities.h"
#include "engine/workers.h"
#include "platform/platform.h"

namespace engine {

using F = TCreateFailure;
const TCreateResultText kCreateResults[size_t(TCreateFailure::Count)] = {
    {F::NameCollision, 1, "ERROR(1): Name collision error (destination and the source are the same)."},
    {F::CannotReplaceDestination, 2, "ERROR(2): Destination file already exists, unable to delete it."},
    {F::MayNotReplaceDestination, 3, "ERROR(3): Destination file already exists, not allowed to delete it."},
    {F::EnumerationFailed, 4, "ERROR(4): Error while creating folders/files list for compression."},
    {F::ExecutableFlagNotSet, 5, "ERROR(5): Unable to set \"EXECUTABLE\" flag for one or more file(s)."},
    {F::CannotCreateArchive, 5, "ERROR(5): Unable to create file.{}"},
    {F::ModulesNotInitialised, 7, "ERROR(7): SFX modules are not initialized."},
    {F::ModuleNotFound, 8, "ERROR(8): Requested SFX module not found within SFX modules collection."},
    {F::CannotWriteStub, 9, "ERROR(9): Error writing SFX module to file.{}"},
    {F::CannotWriteStubEndMark, 9, "ERROR(9): Error writing SFX module to file (SFX stub end mark).{}"},
    {F::CannotWriteHeaderPlaceholder, 10, "ERROR(10): Error writing *.VYK header information to file.{}"},
    {F::Aborted, 11, "INFORMATION: Operation was aborted by user."},
    {F::CannotOpenInput, 12, "ERROR(12): Unable to open file.{}"},
    {F::InputChanged, 13, "ERROR(13): File seems to be in use by other program."},
    {F::NoMemory, 14, "ERROR(14): Not enough memory to complete operation."},
    {F::CannotReadInput, 15, "ERROR(15): Error reading file data."},
    {F::CannotCompressSegment, 16, "ERROR(16): Error compressing data."},
    {F::UnknownCipher, 17, "ERROR(17): Cipher type unknown/not supported ({})."},
    {F::CannotEncrypt, 18, "ERROR(18): Unable to encrypt data."},
    {F::CannotWriteData, 19, "ERROR(19): Error writing data to file.{}"},
    {F::CannotCompressPrimaryBackupFolders, 20, "ERROR(20): Error compressing data (Primary backup folder structure)."},
    {F::CannotCompressFolders, 20, "ERROR(20): Error compressing data (folder structure)."},
    {F::CannotCompressPrimaryBackupFiles, 21, "ERROR(21): Error compressing data (primary backup files structure)."},
    {F::CannotCompressFiles, 21, "ERROR(21): Error compressing data (files structure)."},
    {F::CannotWritePrimaryBackupFolders, 22,
     "ERROR(22): Error writing data to file (primary backup folder structure)."},
    {F::CannotWriteFolders, 22, "ERROR(22): Error writing data to file (folder structure)."},
    {F::CannotWritePrimaryBackupFiles, 23, "ERROR(23): Error writing data to file (primary backup files structure)."},
    {F::CannotWriteFiles, 23, "ERROR(23): Error writing data to file (files structure)."},
    {F::SeekFailed, 24, "ERROR(24): Seek operation failed."},
    {F::CannotWriteHeader, 25, "ERROR(25): Error writing header information to file.{}"},
    {F::SegmentSizePrimaryBackupFolders, 200,
     "ERROR(200): Error compressing data (Primary backup folder structure, invalid segment size detected)."},
    {F::SegmentSizePrimaryBackupFiles, 200,
     "ERROR(200): Error compressing data (primary backup file structure, invalid segment size detected)."},
    {F::SegmentSizeFiles, 200, "ERROR(200): Error compressing data (file structure, invalid segment size detected)."},
    {F::SegmentSizeFolders, 201,
     "ERROR(201): Error compressing data (folder structure, invalid segment size detected)."},
};

namespace {

// A path in a message, in the form the person reading it knows (the host's).
std::string PathPart(const std::string& path) {
  return " (\"" + EscapeControlCharacters(platform::DisplayPath(path)) + "\")";
}

// The text a structure builder's failure code stands for: the compression
// failures (20, 21) name their structure; any other code is the structure's
// segment-size failure.  The number stays the builder's code.
TCreateFailure StructureFailure(TStructureKind kind, uint8_t code) {
  using F = TCreateFailure;
  if (code == 20)
    return kind == TStructureKind::PrimaryBackupDirectory ? F::CannotCompressPrimaryBackupFolders
                                                          : F::CannotCompressFolders;
  if (code == 21)
    return kind == TStructureKind::PrimaryBackupFile ? F::CannotCompressPrimaryBackupFiles : F::CannotCompressFiles;
  if (code == 201) return F::SegmentSizeFolders;
  switch (kind) {
    case TStructureKind::PrimaryBackupDirectory: return F::SegmentSizePrimaryBackupFolders;
    case TStructureKind::PrimaryBackupFile: return F::SegmentSizePrimaryBackupFiles;
    case TStructureKind::Directory: return F::SegmentSizeFolders;
    case TStructureKind::File: break;
  }
  return F::SegmentSizeFiles;
}

// End of a structure region: its offset, its stored bytes and its descriptors.
uint64_t RegionEnd(const TStructureLocator& l) {
  return l.Offset + l.SizeCompressedState + kBlockDescriptorSize * l.BlockCount;
}

// What the caller asked for.
struct CreateRequest {
  std::string source, destination;
  bool overwrite = false, absolutePaths = false;
  uint8_t archiveType = 0;
  bool usePassword = false;
  std::string password;
  uint8_t cipher = 0;
  int level = 0;
  std::vector<std::string> runList;
};

// One creation, in phases: each phase returns 0 (success) or a failure that
// ends the run.  The archive is written front to back in one pass under a
// temporary name; the header is written last into the place reserved for it.
class Creation {
 public:
  Creation(TEngineState& state, const CreateRequest& request, EngineReporter& reporter)
      : state_(state), request_(request), destinationPart_(PathPart(request.destination)), reporter_(reporter) {}

  CreateResult Run() {
    // A password the cipher cannot take as its key raises the cipher's
    // error now, before anything is written, rather than at the first
    // segment after the archive and its primary dumps were begun.
    if (request_.usePassword && request_.cipher == 1) CheckCipherKey(request_.password);
    using Phase = CreateResult (Creation::*)();
    static constexpr Phase kPhases[] = {
        &Creation::CheckDestination,
        &Creation::Enumerate,
        &Creation::MarkFilesToRun,
        &Creation::WriteStub,
        &Creation::WriteBackupStructures,
        &Creation::WriteData,
        &Creation::WriteStructures,
        &Creation::WriteHeader,
        &Creation::PutInPlace,
    };
    for (const Phase phase : kPhases) {
      CreateResult result = (this->*phase)();
      if (result.code != 0) {
        // A failure removes the unfinished archive (its temporary file);
        // whatever was at the archive path stays as it was.
        replacement_.reset();
        dumps_.reset();
        return result;
      }
    }
    return {0, kArchiveCreatedMessage, OmissionWarnings(state_)};
  }

 private:
  static CreateResult Done() { return {0, std::string(), {}}; }
  static CreateResult Fail(TCreateFailure failure, std::string_view detail = {}) {
    const TCreateResultText& result = kCreateResults[size_t(failure)];
    return {result.number, ResultMessage(result, detail), {}};
  }
  // A structure builder's failure: its own code with its structure's text.
  static CreateResult FailStructure(TStructureKind kind, uint8_t code) {
    return {code, ResultMessage(kCreateResults[size_t(StructureFailure(kind, code))]), {}};
  }
  platform::File& archive() { return replacement_->file(); }

  // The name collision, the archive type, and an existing destination:
  // refused now when it may not or cannot be replaced, but left in place
  // until the new archive is complete.
  CreateResult CheckDestination() {
    if (LowerAscii(request_.source).find(LowerAscii(request_.destination)) != std::string::npos)
      return Fail(TCreateFailure::NameCollision);
    // No module serves an archive type above 4, and such a value must not
    // place the header: refused before anything on disk is touched.
    if (request_.archiveType > atWIN64GUISFXStub) return Fail(TCreateFailure::ModuleNotFound);
    // A device, fifo or socket at the archive path is never replaced by a
    // file (nor are dump files written beside it).
    if (platform::IsSpecialFile(request_.destination)) return Fail(TCreateFailure::CannotReplaceDestination);
    if (platform::FileExists(request_.destination) || platform::DirectoryExists(request_.destination)) {
      if (!request_.overwrite) return Fail(TCreateFailure::MayNotReplaceDestination);
      if (!platform::CanReplaceFile(request_.destination)) return Fail(TCreateFailure::CannotReplaceDestination);
    }
    return Done();
  }

  // The folder and file lists.  The earlier archive stays at its path until
  // the new one replaces it: if it lies inside the source, neither it nor
  // its verification dumps (which this run rewrites) are packed into its
  // successor.
  CreateResult Enumerate() {
    if (EnumerateSources(state_, request_.source) != 0) return Fail(TCreateFailure::EnumerationFailed);
    ExcludeArchiveFiles(state_, request_.destination);
    return Done();
  }

  // The EXECUTABLE marks: every entry of the run list must name a file of
  // an SFX archive.
  CreateResult MarkFilesToRun() {
    std::vector<TZorbexFileRecord>& files = state_.loaded.files;
    const std::vector<TZorbexDirectoryPathRecordTemporary>& folders = state_.enumeratedFolders;
    for (TZorbexFileRecord& file : files) file.ExtendedAttributesB = 0;
    if (request_.archiveType == atDefault || files.empty() || request_.runList.empty()) return Done();
    size_t matches = 0;
    for (const std::string& entry : request_.runList) {
      const size_t folderLength = FolderPartLength(entry);
      const std::string name = entry.substr(folderLength);
      const std::u16string folderW = LowerAscii(platform::Utf8ToUtf16(entry.substr(0, folderLength)));
      const std::u16string nameW = LowerAscii(platform::Utf8ToUtf16(name));
      for (TZorbexFileRecord& file : files) {
        if (file.DirectoryIndex >= folders.size()) continue;
        if (LowerAscii(file.FileNameW) != nameW) continue;
        if (LowerAscii(folders[file.DirectoryIndex].AbsolutePathW) != folderW) continue;
        ++matches;
        reporter_.ReportDebugLine("\r\nDEBUG >>> INFORMATION: File \"" + name +
                                  "\" was found within files that will be stored in archive. "
                                  "SFX attribute will be set.");
        file.ExtendedAttributesB = SetByteBit(file.ExtendedAttributesB, 0);
      }
    }
    if (matches != request_.runList.size()) return Fail(TCreateFailure::ExecutableFlagNotSet);
    return Done();
  }

  // The archive file under its temporary name; for an SFX archive the stub
  // and its end mark; then the header placeholder.
  CreateResult WriteStub() {
    replacement_ = platform::ReplacementFile::Create(request_.destination);
    if (!replacement_) return Fail(TCreateFailure::CannotCreateArchive, destinationPart_);
    dumps_ = std::make_unique<TPendingDumps>(request_.destination);
    if (request_.archiveType != atDefault) {
      const TSFXModuleCollection& modules = state_.sfxModules;
      if (!SFXModulesLoaded(modules)) return Fail(TCreateFailure::ModulesNotInitialised);
      uint8_t index = 255;
      if (FindSFXModule(request_.archiveType, modules, index) != 0 || index >= modules.size())
        return Fail(TCreateFailure::ModuleNotFound);
      const TZorbexSFXModuleDataBlockDescriptorMemory& module = modules[index];
      if (!WriteSFXStub(archive(), module)) return Fail(TCreateFailure::CannotWriteStub, destinationPart_);
      if (archive().Write(kSFXStubEndMark, kSFXStubEndMarkLength) != kSFXStubEndMarkLength)
        return Fail(TCreateFailure::CannotWriteStubEndMark, destinationPart_);
      headerPosition_ = uint64_t(module.ZorbexSFXModuleNormalDataSize) + kSFXStubEndMarkLength;
    }
    header_ = TArchiveHeader();
    std::memset(state_.loaded.header, 0, kHeaderSize);
    const uint8_t placeholder[kHeaderSize] = {};
    if (archive().Write(placeholder, kHeaderSize) != kHeaderSize)
      return Fail(TCreateFailure::CannotWriteHeaderPlaceholder, destinationPart_);
    return Done();
  }

  // The primary backup structures, before any file is compressed.
  CreateResult WriteBackupStructures() { return WriteStructurePair(true); }
  // The final structures, after the file data.
  CreateResult WriteStructures() { return WriteStructurePair(false); }
  CreateResult WriteStructurePair(bool primary);
  // Every file, segment by segment.
  CreateResult WriteData();

  // The header, now that every length is known, into its reserved place.
  // Offsets count from the header's first byte.
  CreateResult WriteHeader() {
    uint64_t fileDataSize = 0;
    for (const TZorbexFileRecord& file : state_.loaded.files) fileDataSize += file.SizeOfFileAfterCompression;
    header_.CreationTime = platform::Now();
    header_.ArchiveTypeCode = request_.archiveType;
    header_.PathsFormat = request_.absolutePaths ? 1 : 0;
    header_.CompressionMethod = 0;
    header_.CipherType = request_.usePassword && request_.cipher == 1 ? 1 : 0;
    header_.FileDataSize = fileDataSize;
    header_.PrimaryBackupDirectoryStructure.Offset = kHeaderSize;
    header_.PrimaryBackupFileStructure.Offset = RegionEnd(header_.PrimaryBackupDirectoryStructure);
    const uint64_t fileDataStart = RegionEnd(header_.PrimaryBackupFileStructure);
    header_.DirectoryStructure.Offset = fileDataStart + fileDataSize;
    header_.FileStructure.Offset = RegionEnd(header_.DirectoryStructure);
    header_.ArchiveSize = RegionEnd(header_.FileStructure);
    header_.HeaderCRC32 = 0;
    uint8_t* bytes = state_.loaded.header;
    EncodeHeader(header_, bytes);
    header_.HeaderCRC32 = ComputeHeaderCRC(bytes);
    EncodeHeader(header_, bytes);
    if (archive().Seek(int64_t(headerPosition_)) != int64_t(headerPosition_)) return Fail(TCreateFailure::SeekFailed);
    if (archive().Write(bytes, kHeaderSize) != kHeaderSize)
      return Fail(TCreateFailure::CannotWriteHeader, destinationPart_);
    return Done();
  }

  // The complete archive takes the place of whatever was at its path
  // (without overwrite, only if nothing has appeared there meanwhile).
  CreateResult PutInPlace() {
    if (!replacement_->Commit(request_.overwrite)) {
      if (!request_.overwrite && platform::FileExists(request_.destination))
        return Fail(TCreateFailure::MayNotReplaceDestination);
      return Fail(TCreateFailure::CannotCreateArchive, destinationPart_);
    }
    replacement_.reset();
    // The dumps of this archive take their names beside it now.
    dumps_->Commit(reporter_);
    dumps_.reset();
    return Done();
  }

  TEngineState& state_;
  const CreateRequest& request_;
  const std::string destinationPart_;  // the archive path as messages show it
  EngineReporter& reporter_;
  // The archive is written under a temporary name beside its path and
  // renamed into place only when complete.
  std::unique_ptr<platform::ReplacementFile> replacement_;
  // Its verification dumps, pending until the archive is in place.
  std::unique_ptr<TPendingDumps> dumps_;
  uint64_t headerPosition_ = 0;
  bool abort_ = false;
  TArchiveHeader header_;
  std::vector<TStructureBlockMemory> directoryBlocks_, fileBlocks_;
};

// Builds one pair of structures (directory, then file) and writes it.
CreateResult Creation::WriteStructurePair(bool primary) {
  const TStructureKind directoryKind = primary ? TStructureKind::PrimaryBackupDirectory : TStructureKind::Directory;
  const TStructureKind fileKind = primary ? TStructureKind::PrimaryBackupFile : TStructureKind::File;
  TStructureLocator& directoryLocator = primary ? header_.PrimaryBackupDirectoryStructure : header_.DirectoryStructure;
  TStructureLocator& fileLocator = primary ? header_.PrimaryBackupFileStructure : header_.FileStructure;

  uint8_t code;
  {
    TArrayOfByte serialised = SerialiseDirectoryStructure(state_.enumeratedFolders, request_.absolutePaths);
    code = BuildStructureBlocks(std::move(serialised), state_.enumeratedFolders.size(), directoryKind,
                                request_.destination, reporter_, directoryBlocks_, directoryLocator, dumps_.get());
  }
  if (code != 0) return FailStructure(directoryKind, code);
  {
    TArrayOfByte serialised = SerialiseFileStructure(state_.loaded.files);
    code = BuildStructureBlocks(std::move(serialised), state_.loaded.files.size(), fileKind, request_.destination,
                                reporter_, fileBlocks_, fileLocator, dumps_.get());
  }
  if (code != 0) return FailStructure(fileKind, code);

  bool ok = WriteStructureBlocks(archive(), directoryBlocks_);
  directoryBlocks_.clear();
  if (!ok) return Fail(primary ? TCreateFailure::CannotWritePrimaryBackupFolders : TCreateFailure::CannotWriteFolders);
  ok = WriteStructureBlocks(archive(), fileBlocks_);
  fileBlocks_.clear();
  if (!ok) return Fail(primary ? TCreateFailure::CannotWritePrimaryBackupFiles : TCreateFailure::CannotWriteFiles);
  return Done();
}

// ------------------------------------------------------------ file data

// Compresses every file segment by segment and appends the stored segments
// in file order.  The reporter hears of every file and segment in that order
// on this thread, the abort question is asked before each file, and a
// failure is reported for the file it belongs to, after the files before it
// (a failed write into the archive when the buffer is written).
CreateResult Creation::WriteData() {
  std::vector<TZorbexFileRecord>& files = state_.loaded.files;
  const unsigned workers = WorkerCount();
  DataSource source(state_.enumeratedFolders, files, request_.level, request_.usePassword, request_.cipher,
                    request_.password, workers <= 1 ? 1 : kBatchSteps);
  ArchiveOutput output(archive());
  BatchCursor<DataItem, DataSource> steps(source, workers);
  const uint64_t count = files.size();
  for (uint64_t i = 0; i < count; ++i) {
    TZorbexFileRecord& file = files[i];
    if (reporter_.IsAbortRequested()) abort_ = true;
    if (abort_) return Fail(TCreateFailure::Aborted);

    const std::string inputPath = EnumeratedPath(state_.enumeratedFolders, file);
    reporter_.BeginFile(platform::DisplayPath(inputPath), i, count);
    {
      const DataStep& opening = steps.Next();
      if (opening.failure == TCreateFailure::CannotOpenInput) return Fail(*opening.failure, PathPart(inputPath));
      if (opening.failure) return Fail(*opening.failure);
    }

    uint64_t storedTotal = 0;
    for (uint32_t k = 0; k < file.CRCArray.size(); ++k) {
      TSegmentChecksumElement& element = file.CRCArray[k];
      reporter_.BeginSegment(k, file.TotalCountOfDIV_MODElementsForFile);
      DataStep& step = steps.Next();
      if (step.error) std::rethrow_exception(step.error);
      if (step.failure == TCreateFailure::UnknownCipher) return Fail(*step.failure, std::to_string(request_.cipher));
      if (step.failure) return Fail(*step.failure);
      element.SegmentSizeCompressedState = step.storedLength;
      element.SegmentCRC32NotCompressedState = step.crcRaw;
      element.SegmentCRC32CompressedState = step.crcStored;
      element.SegmentCRC32ProtectedState = request_.usePassword ? step.crcProtected : 0;
      if (!output.Write(step.stored.data(), step.storedLength))
        return Fail(TCreateFailure::CannotWriteData, destinationPart_);
      storedTotal += step.storedLength;
      TArrayOfByte().swap(step.stored);  // written: its memory goes now
    }
    file.SizeOfFileAfterCompression = storedTotal;
    reporter_.EndFile(file.SizeOfFileBeforeCompression, file.SizeOfFileAfterCompression);
  }
  if (!output.Flush()) return Fail(TCreateFailure::CannotWriteData, destinationPart_);
  return Done();
}

}  // namespace

CreateResult CreateArchive(TEngineState& state, const std::string& SourcePath, const std::string& DestinationPath,
                           bool OverwriteDestination, bool StoreAbsolutePaths, uint8_t ArchiveType, bool UsePassword,
                           const std::string& UserPassword, uint8_t CipherAlgorithmUsed, int CompressionLevel,
                           const std::vector<std::string>& SFXArchiveApplicationsToRunAsList,
                           EngineReporter& Reporter) {
  CreateRequest request;
  request.source = SourcePath;
  request.destination = DestinationPath;
  request.overwrite = OverwriteDestination;
  request.absolutePaths = StoreAbsolutePaths;
  request.archiveType = ArchiveType;
  request.usePassword = UsePassword;
  request.password = UserPassword;
  request.cipher = CipherAlgorithmUsed;
  request.level = CompressionLevel;
  request.runList = SFXArchiveApplicationsToRunAsList;
  return Creation(state, request, Reporter).Run();
}

}  // namespace engine
