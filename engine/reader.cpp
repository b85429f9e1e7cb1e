// Reading archives: the archive's structures loaded (engine/structure_reader)
// into the engine state's TLoadedArchive, and for an extract request the
// stored folders placed and made (engine/extraction_paths) and every file
// written, segment by segment from the pipeline (engine/segment_source),
// each checked before it is written.
//
// Every failure has its own number and fixed message text; extraction
// refuses stored paths that would leave the destination folder, and writes
// each file under a pending name that it takes only once complete.
#include "engine/reader.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/extraction_paths.h"
#include "engine/format.h"
#include "engine/segment_source.h"
#include "engine/state.h"
#include "engine/structure_reader.h"
#include "engine/utilities.h"
#include "platform/platform.h"

namespace engine {

namespace {

constexpr char kExtractedMessage[] = "INFORMATION: Archive file extracted.";

class Reader {
 public:
  Reader(TLoadedArchive& loaded, std::atomic<bool>& abortRequested, TExtractRequest request,
         const std::string& archivePath, const std::string& destination, bool forceOverwrite, bool forceCreateFolders,
         const std::string& password, ArchiveLocation& location, std::string& message, EngineReporter& reporter)
      : loaded_(loaded),
        abortRequested_(abortRequested),
        request_(request),
        archivePath_(archivePath),
        destination_(destination),
        forceOverwrite_(forceOverwrite),
        forceCreateFolders_(forceCreateFolders),
        password_(password),
        location_(location),
        message_(message),
        reporter_(reporter),
        opener_(message) {}

  uint8_t Run() {
    const uint8_t code = OpenArchive(archivePath_, location_, loaded_, archive_, place_);
    if (code != 0) {
      message_ = ResultTextOf(kLoadResults, code);
      return code;
    }
    if (request_ != erExtract) {
      archive_.reset();
      message_ = kStructuresOnlySuccess;
      return 0;
    }
    return Extract();
  }

 private:
  uint8_t ExtractFailure(uint8_t code) {
    archive_.reset();
    // The unsafe-path message names its path and is set where it is found.
    if (code != xrUnsafePath) message_ = ResultTextOf(kExtractResults, code);
    return code;
  }

  uint8_t Extract() {
    // An empty destination restores an absolute-path archive to its stored
    // locations; for relative paths there is no folder to put them in.
    const bool absolutePaths = loaded_.header[header::kPathsFormat] == 1;
    if (destination_.empty() && !absolutePaths) return ExtractFailure(xrNoDestination);
    if (!PlaceStoredPaths(loaded_, destination_, folderPlaces_, message_)) return ExtractFailure(xrUnsafePath);
    if (const uint8_t code = MakeFolders()) return ExtractFailure(code);

    int64_t dataStart = 0, dataEnd = 0;
    if (!LocateFileData(loaded_, place_, dataStart, dataEnd) || archive_->Seek(dataStart) != dataStart)
      return ExtractFailure(xrSeekFailed);
    if (const uint8_t code = ExtractFiles(dataStart, dataEnd)) return ExtractFailure(code);
    archive_.reset();
    message_ = kExtractedMessage;
    return 0;
  }

  // The destination (made when missing, where that is allowed) and every
  // stored folder in the archive's order.  For each folder this run makes,
  // the names taken in it are kept: the folders the archive makes there,
  // then the files as they are placed.
  uint8_t MakeFolders() {
    if (!destination_.empty() && !platform::DirectoryExists(destination_)) {
      if (!forceCreateFolders_) return xrDestinationMissing;
      if (!platform::CreateDirectories(destination_)) return xrNoDestination;
    }
    takenNames_.assign(folderPlaces_.size(), nullptr);
    for (size_t i = 0; i < folderPlaces_.size(); ++i) {
      const FolderPlace& place = folderPlaces_[i];
      const platform::Folder* folder = nullptr;
      bool made = false;
      if (const uint8_t code =
              opener_.Open(place, forceCreateFolders_, xrMayNotCreateFolders, xrCannotCreateFolders, folder, &made))
        return code;
      std::string key = LowerAscii(place.root) + '\\';
      for (const std::string& element : place.elements) {
        takenByPlace_[key].insert(LowerAscii(element));
        key += LowerAscii(element) + '\\';
      }
      if (made) takenNames_[i] = &takenByPlace_[key];
    }
    return 0;
  }

  // Every file in the archive's order, its data read from dataStart to
  // dataEnd through the pipeline.  The abort question is asked before each.
  uint8_t ExtractFiles(int64_t dataStart, int64_t dataEnd) {
    const std::vector<TZorbexFileRecord>& files = loaded_.files;
    if (files.empty()) return 0;
    const bool encrypted = loaded_.header[header::kCipherType] == 1;
    Segments segments{SegmentSource(*archive_, files, dataStart, dataEnd, encrypted, password_)};
    // Files of one folder usually follow each other: its folder stays open.
    const platform::Folder* folder = nullptr;
    uint64_t openFolder = UINT64_MAX;
    for (size_t i = 0; i < files.size(); ++i) {
      if (reporter_.IsAbortRequested()) abortRequested_ = true;
      if (abortRequested_) return xrAborted;
      const TZorbexFileRecord& record = files[i];
      const FolderPlace& place = folderPlaces_[record.DirectoryIndex];
      const std::string name = platform::Utf16ToUtf8(record.FileNameW);
      const std::string path = place.display + name;
      reporter_.BeginFile(platform::DisplayPath(path), i, files.size());
      if (openFolder != record.DirectoryIndex) {
        // The folders were made above; one that has gone since leaves no
        // place to create the file in.
        if (const uint8_t code = opener_.Open(place, false, xrCannotCreateFile, xrCannotCreateFile, folder))
          return code;
        openFolder = record.DirectoryIndex;
        // Temporary files that a killed extraction left here go now; a
        // folder this run made holds none.
        if (takenNames_[record.DirectoryIndex] == nullptr) folder->RemoveStaleTemporaries();
      }
      if (const uint8_t code = ExtractFile(record, *folder, takenNames_[record.DirectoryIndex], name, path, segments))
        return code;
      message_ = kExtractedMessage;
      reporter_.EndFile(record.SizeOfFileBeforeCompression, record.SizeOfFileAfterCompression);
    }
    return 0;
  }

  // What an existing entry at the name of a file to extract means: 0 where
  // the file may take its place.
  uint8_t CheckExisting(const platform::Folder& folder, const std::string& name, const std::string& path) {
    switch (folder.Inspect(name)) {
      case platform::Folder::Entry::Missing: return 0;
      case platform::Folder::Entry::Link: message_ = UnsafePathMessage(path); return xrUnsafePath;
      case platform::Folder::Entry::File: return forceOverwrite_ ? 0 : xrMayNotReplaceFile;
      case platform::Folder::Entry::ReadOnlyFile:
        // Like the host the archives come from, a read-only file is not
        // replaced: its attributes are not cleared first.
        return forceOverwrite_ ? xrCannotReplaceFile : xrMayNotReplaceFile;
      default: return xrCannotCreateFile;  // a folder or a device is in the way
    }
  }

  // Writes one file as a pending file in its folder, which takes its name
  // only once every segment was written and checked, so a failure leaves an
  // earlier file of that name as it was.  The checks on an existing file
  // come first, before anything is written.  In a folder this run made
  // (taken: the names it has given there) a name not taken yet is not
  // checked first: only an entry put there meanwhile can be in the way,
  // and placing the file, which never follows a link at the name, fails
  // then and the name is checked after all.
  uint8_t ExtractFile(const TZorbexFileRecord& record, const platform::Folder& folder,
                      std::unordered_set<std::string>* taken, const std::string& name, const std::string& path,
                      Segments& segments) {
    const bool checkFirst = taken == nullptr || !taken->insert(LowerAscii(name)).second;
    if (checkFirst)
      if (const uint8_t code = CheckExisting(folder, name, path)) return code;
    // Whatever ends the extraction early (a failed check, a full disk, a
    // raised error) discards the pending file.
    std::unique_ptr<platform::PendingFile> output = folder.CreatePending();
    if (!output) return xrCannotCreateFile;
    if (const uint8_t code = WriteSegments(record, output->file(), segments)) return code;
    return PlaceFile(*output, folder, name, path, checkFirst);
  }

  // The file's segments in order, each checked before it is written.
  uint8_t WriteSegments(const TZorbexFileRecord& record, platform::File& output, Segments& segments) {
    for (uint32_t k = 0; k < record.TotalCountOfDIV_MODElementsForFile; ++k) {
      reporter_.BeginSegment(k, record.TotalCountOfDIV_MODElementsForFile);
      SegmentStep& step = segments.Next();
      if (step.error) std::rethrow_exception(step.error);
      if (step.code != 0) return step.code;
      if (output.Write(step.inflated.data(), step.inflated.size()) != step.inflated.size()) return xrCannotWrite;
      segments.Recycle(std::move(step.inflated));  // written: its memory serves the next segment
    }
    return 0;
  }

  // The file's end: the complete pending file takes its name (checked now
  // if it was not checked before writing).
  uint8_t PlaceFile(platform::PendingFile& output, const platform::Folder& folder, const std::string& name,
                    const std::string& path, bool checked) {
    if (output.Commit(name, forceOverwrite_)) return 0;
    if (!checked)
      if (const uint8_t code = CheckExisting(folder, name, path)) return code;
    return !forceOverwrite_ && folder.Inspect(name) != platform::Folder::Entry::Missing ? xrMayNotReplaceFile
                                                                                        : xrCannotCreateFile;
  }

  TLoadedArchive& loaded_;
  std::atomic<bool>& abortRequested_;
  TExtractRequest request_;
  const std::string& archivePath_;
  const std::string& destination_;
  bool forceOverwrite_, forceCreateFolders_;
  const std::string& password_;
  ArchiveLocation& location_;
  std::string& message_;
  EngineReporter& reporter_;

  std::unique_ptr<platform::File> archive_;
  ArchivePlace place_;
  std::vector<FolderPlace> folderPlaces_;  // per folder record
  PlaceOpener opener_;
  // Per folder record: the names taken in it when this run made it.
  std::vector<std::unordered_set<std::string>*> takenNames_;
  std::unordered_map<std::string, std::unordered_set<std::string>> takenByPlace_;
};

}  // namespace

uint8_t ExtractArchive(TEngineState& state, TExtractRequest request, const std::string& archivePath,
                       const std::string& destinationFolder, bool forceOverwrite, bool forceCreateFolders,
                       const std::string& password, ArchiveLocation& location, std::string& message,
                       EngineReporter& reporter) {
  location = ArchiveLocation{};
  message = kUnhandledResultText;
  state.abortRequested = false;
  try {
    Reader reader(state.loaded, state.abortRequested, request, archivePath, destinationFolder, forceOverwrite,
                  forceCreateFolders, password, location, message, reporter);
    return reader.Run();
  } catch (...) {
    // A raised error (the cipher's key-length error, a platform error, no
    // memory) leaves the operation with the files closed and this message.
    message = kUnhandledResultText;
    throw;
  }
}

}  // namespace engine
