// The full check of an archive and the salvage of what is intact: every
// region read in file order and verified (the header, both copies of both
// structures block by block, every segment of every file), and a new archive
// written from every folder and every file whose data are intact, taken
// through whichever copy of each structure is intact.
//
// Everything here works on its own objects (never on an engine state), so that
// a check can run beside any other reader.  The archive is hostile input:
// no length it claims is allocated before the bytes behind it were found in
// the file, one segment or structure block is held per worker, and every
// offset only moves forwards, so a damaged archive can neither exhaust
// memory nor send the check round in a loop.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/format.h"

namespace engine {

// One damaged or missing region, for the report.
struct TDamagedRegion {
  std::string region;   // "file structure (main copy), block 2 of 3"
  uint64_t offset = 0;  // file offset where the region (or block) begins
  std::string problem;  // "stored bytes do not match their checksum"
};

struct TCheckedFile {
  // Every segment's lengths and checksums once the file data were checked
  // (rebuilt from the data themselves when only the primary backup copy of
  // the file structure could be read).
  TZorbexFileRecord record;
  std::string storedPath;   // folder path and name as stored (UTF-8)
  uint64_t dataOffset = 0;  // file offset of its first stored byte
  bool intact = false;
  std::string reason;  // why it cannot be recovered
};

enum class TArchiveState { Intact, Damaged, Unrecoverable };

struct TArchiveCheck {
  std::string archivePath;  // drive form
  bool sfx = false;
  uint64_t archiveStart = 0;  // file offset of the header
  uint64_t fileLength = 0;
  bool headerIntact = false;
  TArchiveHeader header;  // as read when intact
  bool encrypted = false;
  uint8_t pathsFormat = 0;
  std::vector<TZorbexDirectoryPathRecord> folders;
  std::vector<TCheckedFile> files;
  std::vector<TDamagedRegion> damage;  // in file order
  // The main file structure could not be read: segment lengths are found
  // by reading the data (their zlib streams end themselves).
  bool segmentsFromData = false;
  uint64_t dataStart = 0, dataEnd = 0;  // file offsets of the file data
  // False when a protected archive was checked without its password: the
  // stored checksums only.
  bool dataDecrypted = true;
  bool wrongPassword = false;
  std::string failure;  // set when nothing can be recovered
  uint64_t bytesChecked = 0;

  TArchiveState State() const;
  size_t IntactFiles() const;
};

// Recognises the archive (default or SFX, also with a damaged header) and
// reads the header and the four structure copies.  False with
// check.failure set when nothing can be recovered (not an archive, neither
// copy of a structure readable).
bool ReadArchiveStructures(const std::string& archivePath, TArchiveCheck& check);

// Called as the data are checked: bytes checked so far of all.
using TCheckProgress = std::function<void(uint64_t done, uint64_t total)>;

// Checks every segment of every file, on the worker pipeline.  password
// (UTF-8): for a protected archive; empty: the stored checksums only (and
// nothing can be read where the segment lengths must come from the data).
// May raise ECipher for a password the cipher refuses.
void CheckFileData(TArchiveCheck& check, const std::string& password, const TCheckProgress& progress);

// The report a person reads: the state in one line, then each damaged
// region, each file that cannot be recovered with the reason, the totals.
std::vector<std::string> CheckReport(const TArchiveCheck& check);

// The name of the repaired archive beside "name.vyk": "name (repaired).vyk",
// then "name (repaired 2).vyk" and so on; always a default archive.
std::string RepairedArchiveName(const std::string& archiveName, unsigned attempt);

enum TSalvageResult : uint8_t {
  svNoFolder = 1,      // the archive's folder cannot be opened
  svCannotCreate = 2,  // no new file can be made there
  svCannotRead = 3,    // the archive changed or cannot be read any more
  svCannotWrite = 4,   // writing failed (a full disk)
  svNoName = 5,        // every repaired-archive name is taken
};
// Writes the repaired archive beside the original (never changing it or
// replacing any file): every folder and every intact file, as an ordinary
// default archive with the same paths format and cipher.  The file takes
// its name only once it is complete.  0 with repairedPath (drive form), or
// a TSalvageResult.
uint8_t WriteRepairedArchive(const TArchiveCheck& check, std::string& repairedPath);

}  // namespace engine
