// Opens, validates and loads archives, and extracts them.
#pragma once

#include <cstdint>
#include <string>

#include "engine/reporter.h"
#include "engine/results.h"

namespace engine {

// Results of opening and loading an archive (every request).
enum TLoadResult : uint8_t {
  lrFileNotFound = 1,
  lrCannotOpen = 2,
  lrSeekFailed = 3,
  lrNotSupported = 4,
  lrNoMemory = 5,
  lrCannotReadStart = 6,
  lrNotAnArchive = 7,
  lrCannotReopen = 8,
  lrSFXHeaderSeek = 9,
  lrHeaderSeek = 10,
  lrCannotReadHeader = 11,
  lrNoSignature = 12,
  lrSFXLengthWrong = 13,
  lrLengthWrong = 14,
  lrHeaderChecksum = 15,
  // The directory structure's steps.
  lrFoldersOutsideSFX = 16,
  lrFoldersOutside = 17,
  lrFoldersSeekSFX = 18,
  lrFoldersSeek = 19,
  lrFoldersNoBlocks = 20,
  lrFoldersNoMemory = 21,
  lrFoldersDescriptorRead = 22,
  lrFoldersDigest = 23,
  lrFoldersStoredNoMemory = 24,
  lrFoldersStoredRead = 25,
  lrFoldersPackedChecksum = 26,
  lrFoldersInflate = 27,
  lrFoldersNormalChecksum = 28,
  lrFoldersJoinedNoMemory = 29,
  // The file structure's steps.
  lrFilesOutsideSFX = 30,
  lrFilesSeekSFX = 31,
  lrFilesOutside = 32,
  lrFilesSeek = 33,
  lrFilesNoBlocks = 34,
  lrFilesNoMemory = 35,
  lrFilesDescriptorRead = 36,
  lrFilesDigest = 37,
  lrFilesStoredNoMemory = 38,
  lrFilesStoredRead = 39,
  lrFilesPackedChecksum = 40,
  lrFilesInflate = 41,
  lrFilesNormalChecksum = 42,
  lrFilesJoinedNoMemory = 43,
  lrFolderRecordsDamaged = 55,
  lrFileRecordsDamaged = 56,
};
// Results of extraction (34 to 43 mean something else here than in loading).
enum TExtractResult : uint8_t {
  xrNoDestination = 34,
  xrDestinationMissing = 35,
  xrCannotCreateFolders = 36,
  xrMayNotCreateFolders = 37,
  xrSeekFailed = 38,
  xrAborted = 39,
  xrCannotReplaceFile = 40,
  xrMayNotReplaceFile = 41,
  xrCannotCreateFile = 42,
  xrCannotOpen = 43,
  xrNoMemory = 44,
  xrCannotRead = 45,
  xrSegmentLengthWrong = 46,
  xrCannotDecrypt = 48,
  xrProtectedChecksum = 49,
  xrPackedChecksum = 50,
  xrCannotInflate = 51,
  xrNormalChecksum = 52,
  xrCannotWrite = 53,
  xrUnsafePath = 54,
};
// The texts of both, in the order of the numbers; a number missing from a
// table is shown with the unhandled-error text.
extern const TResultText kLoadResults[45];
extern const TResultText kExtractResults[20];

enum TExtractRequest : uint8_t { erExtract = 0, erTestStructures = 1, erLoadStructures = 2 };
enum TArchiveKind : uint8_t { akDefault = 0, akSFX = 1, akUnrecognised = 2 };

struct ArchiveLocation {
  TArchiveKind archiveKind = akUnrecognised;
  int64_t stubLength = -1;
  uint8_t endMarkLength = 12;
  int64_t archiveStart = -1;
};

// Fills LoadedArchive; for erExtract writes the files below
// destinationFolder.  Returns the result byte (0 success) and sets message.
// password: UTF-8 (ANSI code page).  May raise ECipher during extraction
// (message then stays the ERROR(99) text).
uint8_t ExtractArchive(TExtractRequest request, const std::string& archivePath, const std::string& destinationFolder,
                       bool forceOverwrite, bool forceCreateFolders, const std::string& password,
                       ArchiveLocation& location, std::string& message, EngineReporter& reporter);

}  // namespace engine
