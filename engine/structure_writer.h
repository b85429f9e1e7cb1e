// Serialises the folder and file lists, cuts them into 32 MiB blocks,
// compresses each block, fills the descriptors, writes verification dumps
// beside the archive and writes the blocks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/format.h"
#include "engine/progress_sink.h"

namespace platform {
class File;
class Folder;
class PendingFile;
}  // namespace platform

namespace engine {

enum class TStructureKind { PrimaryBackupDirectory, PrimaryBackupFile, Directory, File };

TArrayOfByte SerialiseDirectoryStructure(const std::vector<TZorbexDirectoryPathRecordTemporary>& folders,
                                         bool storeAbsolutePaths);
TArrayOfByte SerialiseFileStructure(const std::vector<TZorbexFileRecord>& files);

// Verification dumps that take their names beside the archive only when the
// archive itself is put in place: each is written at once as a pending file
// in the archive's folder (nameless where the file system allows it) and
// named by Commit, so that the dumps beside an archive always belong to it.
// A creation that fails or is killed leaves the earlier archive's dumps as
// they were; destroyed without Commit, the pending dumps are discarded.
class TPendingDumps {
 public:
  explicit TPendingDumps(const std::string& destinationPath);
  ~TPendingDumps();
  TPendingDumps(const TPendingDumps&) = delete;
  TPendingDumps& operator=(const TPendingDumps&) = delete;
  // Writes the dump of that path (the destination path and its appended
  // text); false when it cannot be written, or when what is at the path now
  // could not be replaced (a read-only file, a folder).
  bool Write(const std::string& path, const TArrayOfByte& bytes, const std::string& failureLine);
  // Gives every dump its name, each replacing an earlier dump of that name;
  // a dump that cannot take its name is reported by its debug line.
  void Commit(EngineReporter& reporter);

 private:
  struct Entry;
  std::string folderPath_;
  std::unique_ptr<platform::Folder> folder_;
  std::vector<Entry> entries_;
};

// 0 ok, else the kind's size (200/201) or compression (20/21) failure code.
// locator: all fields but Offset.
// serialised is taken by value: callers that move it in spare a copy of a
// one-block structure.  The dumps are written beside the destination at
// once, or, with pending, as its pending dumps.
uint8_t BuildStructureBlocks(TArrayOfByte serialised, uint64_t elementCount, TStructureKind kind,
                             const std::string& destinationPath, EngineReporter& reporter,
                             std::vector<TStructureBlockMemory>& blocks, TStructureLocator& locator,
                             TPendingDumps* pending = nullptr);
// True when every descriptor and block was written in full.
bool WriteStructureBlocks(platform::File& archive, const std::vector<TStructureBlockMemory>& blocks);

}  // namespace engine
