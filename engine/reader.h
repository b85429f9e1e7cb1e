// Extracts archives (and tests their data) through the reader; opening and
// loading an archive's structures is structure_reader.h's.
#pragma once

#include <cstdint>
#include <string>

#include "engine/progress_sink.h"
#include "engine/results.h"
#include "engine/state.h"

namespace engine {

// Results of opening and loading an archive (every request).
enum TLoadResult : uint8_t {
  // Zero is success and has no name; Run turns any nonzero OpenArchive code into its text through
  // kLoadResults, for every request, before extraction begins.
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
  // Each folder failure comes in an SFX form and a plain form, and the SFX form takes the lower
  // number: 16 before 17, 18 before 19.
  lrFoldersOutside = 17,
  lrFoldersSeekSFX = 18,
  lrFoldersSeek = 19,
  lrFoldersNoBlocks = 20,
  lrFoldersNoMemory = 21,
  lrFoldersDescriptorRead = 22,
  lrFoldersDigest = 23,
  // The names follow one block's path: memory for its stored form, the read, the packed checksum,
  // inflating, then the checksum of the inflated data.
  lrFoldersStoredNoMemory = 24,
  lrFoldersStoredRead = 25,
  lrFoldersPackedChecksum = 26,
  lrFoldersInflate = 27,
  lrFoldersNormalChecksum = 28,
  lrFoldersJoinedNoMemory = 29,
  // The file structure's steps.
  lrFilesOutsideSFX = 30,
  // Unlike the folder values, both SFX results come first here: 30 and 31 are the SFX forms, 32
  // and 33 the plain ones.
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
  // Values 44 to 54 are not used for loading; these two texts speak of the records held in the
  // structures.
  lrFolderRecordsDamaged = 55,
  lrFileRecordsDamaged = 56,
};
// Results of extraction (34 to 43 mean something else here than in loading).
enum TExtractResult : uint8_t {
  // Returned when the destination is empty and the archive stores relative paths, and when making
  // a missing destination fails; its text is the same as 36's.
  xrNoDestination = 34,
  // Returned when the destination is missing and forceCreateFolders is false; with it true the
  // reader tries to make the folder instead.
  xrDestinationMissing = 35,
  // MakeFolders hands this and 37 to the place opener as the results for a stored folder that
  // cannot be, or may not be, made.
  xrCannotCreateFolders = 36,
  xrMayNotCreateFolders = 37,
  xrSeekFailed = 38,
  // Asked before each file only, so an abort takes effect between files; a true answer from the
  // reporter is stored in the state's abortRequested flag. Its text carries no number.
  xrAborted = 39,
  xrCannotReplaceFile = 40,
  // An existing file without forceOverwrite, found before writing or, when the commit fails,
  // afterwards.
  xrMayNotReplaceFile = 41,
  // Covers a folder or device at the name, a pending file that cannot be made, a folder that has
  // gone since MakeFolders, and any other failed commit.
  xrCannotCreateFile = 42,
  // The reader names none of 43 to 52 itself; a segment step's nonzero code is returned as it
  // stands, and the table gives its text.
  xrCannotOpen = 43,
  xrNoMemory = 44,
  xrCannotRead = 45,
  xrSegmentLengthWrong = 46,
  xrCannotDecrypt = 48,
  xrProtectedChecksum = 49,
  xrPackedChecksum = 50,
  xrCannotInflate = 51,
  xrNormalChecksum = 52,
  // A short write of a segment's inflated bytes to the pending file; the pending file is then
  // discarded.
  xrCannotWrite = 53,
  // Its message names the path and is set where the path is refused, when placing stored paths or
  // on a link at a file's name, so ExtractFailure leaves it unchanged.
  xrUnsafePath = 54,
};
// The texts of both, in the order of the numbers, each row named by its
// value (which is its number); a number missing from a table is shown with
// the unhandled-error text.  Each table is as long as its rows.
inline constexpr TResultText kLoadResults[] = {
    {lrFileNotFound, "ERROR(1): File not found."},
    {lrCannotOpen, "ERROR(2): Unable to open file."},
    {lrSeekFailed, "ERROR(3): Fileseek operation failed."},
    {lrNotSupported, "ERROR(4): File is not supported."},
    {lrNoMemory, "ERROR(5): Not enough memory to complete operation."},
    {lrCannotReadStart, "ERROR(6): Error reading data."},
    {lrNotAnArchive, "ERROR(7): File is not *.VYK or *.VYK SFX file."},
    {lrCannotReopen, "ERROR(8): Unable to open file."},
    {lrSFXHeaderSeek, "ERROR(9): File is *.VYK SFX type, corrupted."},
    {lrHeaderSeek, "ERROR(10): File is *.VYK type, corrupted."},
    {lrCannotReadHeader, "ERROR(11): Error reading header information."},
    {lrNoSignature, "ERROR(12): File is not *.VYK file format."},
    {lrSFXLengthWrong, "ERROR(13): File is corrupted (*.VYK SFX)."},
    {lrLengthWrong, "ERROR(14): File is corrupted (*.VYK)."},
    {lrHeaderChecksum, "ERROR(15): Data checksum mismatch."},
    {lrFoldersOutsideSFX, "ERROR(16): File is corrupted (*.VYK SFX)."},
    {lrFoldersOutside, "ERROR(17): File is corrupted (*.VYK)."},
    {lrFoldersSeekSFX, "ERROR(18): Fileseek operation failed (*.VYK SFX)."},
    {lrFoldersSeek, "ERROR(19): Fileseek operation failed (*.VYK)."},
    {lrFoldersNoBlocks, "ERROR(20): Directory structure descriptor does not exist."},
    {lrFoldersNoMemory, "ERROR(21): Not enough memory to complete operation."},
    {lrFoldersDescriptorRead, "ERROR(22): Error reading data from file."},
    {lrFoldersDigest, "ERROR(23): Data hash mismatch (directory structure partial record)."},
    {lrFoldersStoredNoMemory, "ERROR(24): Not enough memory to complete operation."},
    {lrFoldersStoredRead, "ERROR(25): Error reading data from file."},
    {lrFoldersPackedChecksum, "ERROR(26): Data hash mismatch (packed content)."},
    {lrFoldersInflate, "ERROR(27): Unable to extract data."},
    {lrFoldersNormalChecksum, "ERROR(28): Data hash mismatch (normal content)."},
    {lrFoldersJoinedNoMemory, "ERROR(29): Not enough memory to complete operation."},
    {lrFilesOutsideSFX, "ERROR(30): File is corrupted (*.VYK SFX)."},
    {lrFilesSeekSFX, "ERROR(31): File seek operation failed (*.VYK SFX)."},
    {lrFilesOutside, "ERROR(32): File is corrupted (*.VYK)."},
    {lrFilesSeek, "ERROR(33): File seek operation failed (*.VYK)."},
    {lrFilesNoBlocks, "ERROR(34): Files structure descriptor does not exist."},
    {lrFilesNoMemory, "ERROR(35): Not enough memory to complete operation."},
    {lrFilesDescriptorRead, "ERROR(36): Error reading data from file (partial file structure record)."},
    {lrFilesDigest, "ERROR(37): Data hash mismatch (file structure partial record)."},
    {lrFilesStoredNoMemory, "ERROR(38): Not enough memory to complete operation."},
    {lrFilesStoredRead, "ERROR(39): Error reading data from file."},
    {lrFilesPackedChecksum, "ERROR(40): Data hash mismatch (packed content)."},
    {lrFilesInflate, "ERROR(41): Unable to extract data (files structure)."},
    {lrFilesNormalChecksum, "ERROR(42): Data hash mismatch (normal content)."},
    {lrFilesJoinedNoMemory, "ERROR(43): Not enough memory to complete operation."},
    {lrFolderRecordsDamaged, "ERROR(55): Directory structure records are damaged."},
    {lrFileRecordsDamaged, "ERROR(56): Files structure records are damaged."},
};

// Numbers 34 to 43 mean different things in the two tables, so a code is looked up only in the
// table of the stage that produced it.
inline constexpr TResultText kExtractResults[] = {
    {xrNoDestination, "ERROR(34): Destination folder does not exist, unable to create structures."},
    {xrDestinationMissing, "ERROR(35): Destination folder does not exist, not allowed to create structures."},
    {xrCannotCreateFolders, "ERROR(36): Destination folder does not exist, unable to create structures."},
    {xrMayNotCreateFolders, "ERROR(37): Destination folder does not exist, not allowed to create structures."},
    {xrSeekFailed, "ERROR(38): File seek operation failed."},
    {xrAborted, "INFORMATION: Operation aborted by user."},
    {xrCannotReplaceFile, "ERROR(40): Destination file already exists, unable to delete/overwrite it."},
    {xrMayNotReplaceFile, "ERROR(41): Destination file already exists, not allowed to delete/overwrite it."},
    {xrCannotCreateFile, "ERROR(42): Unable to create destination file."},
    {xrCannotOpen, "ERROR(43): Unable to open file."},
    {xrNoMemory, "ERROR(44): Not enough memory to complete operation."},
    {xrCannotRead, "ERROR(45): Error reading data from file."},
    {xrSegmentLengthWrong, "ERROR(46): Data checksum mismatch."},
    {xrCannotDecrypt, "ERROR(48): Unable to decrypt data."},
    {xrProtectedChecksum, "ERROR(49): Data checksum mismatch."},
    {xrPackedChecksum, "ERROR(50): Data checksum mismatch."},
    {xrCannotInflate, "ERROR(51): Unable to extract data."},
    {xrNormalChecksum, "ERROR(52): Data checksum mismatch."},
    {xrCannotWrite, "ERROR(53): Error writing data to destination file."},
    {xrUnsafePath, "ERROR(54): Unsafe path in archive, refused (\"{}\")."},
};

// The message of a structures-only request's success.
inline constexpr char kStructuresOnlySuccess[] = "INFORMATION(0): Success. (Test structures request only).";

// Run treats both structures-only requests alike: after a successful load the archive is closed
// and kStructuresOnlySuccess is the message.
enum TExtractRequest : uint8_t { erExtract = 0, erTestStructures = 1, erLoadStructures = 2 };
enum TArchiveKind : uint8_t { akDefault = 0, akSFX = 1, akUnrecognised = 2 };

// ExtractArchive resets it to these defaults at each call, before OpenArchive receives it; 12 is
// kSFXStubEndMarkLength.
struct ArchiveLocation {
  TArchiveKind archiveKind = akUnrecognised;
  int64_t stubLength = -1;
  uint8_t endMarkLength = 12;
  int64_t archiveStart = -1;
};

// Loads the archive into state.loaded (see engine/structure_reader.h for a
// load on its own); for erExtract writes the files below
// destinationFolder, asking the reporter (and the state's abortRequested)
// before each file.  Returns the result byte (0 success) and sets message.
// password: UTF-8 (ANSI code page).  May raise ECipher during extraction
// (message then stays the ERROR(99) text).
uint8_t ExtractArchive(TEngineState& state, TExtractRequest request, const std::string& archivePath,
                       const std::string& destinationFolder, bool forceOverwrite, bool forceCreateFolders,
                       const std::string& password, ArchiveLocation& location, std::string& message,
                       EngineReporter& reporter);

}  // namespace engine
