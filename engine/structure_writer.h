// Serialises the folder and file lists, cuts them into 32 MiB blocks,
// compresses each block, fills the descriptors, writes verification dumps
// beside the archive and writes the blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/format.h"
#include "engine/reporter.h"

namespace platform {
class File;
}

namespace engine {

enum class TStructureKind { PrimaryBackupDirectory, PrimaryBackupFile, Directory, File };

TArrayOfByte SerialiseDirectoryStructure(const std::vector<TZorbexDirectoryPathRecordTemporary>& folders,
                                         bool storeAbsolutePaths);
TArrayOfByte SerialiseFileStructure(const std::vector<TZorbexFileRecord>& files);

// 0 ok, else the kind's size (200/201) or compression (20/21) failure code.
// locator: all fields but Offset.
// serialised is taken by value: callers that move it in spare a copy of a
// one-block structure.
uint8_t BuildStructureBlocks(TArrayOfByte serialised, uint64_t elementCount, TStructureKind kind,
                             const std::string& destinationPath, EngineReporter& reporter,
                             std::vector<TStructureBlockMemory>& blocks, TStructureLocator& locator);
// True when every descriptor and block was written in full.
bool WriteStructureBlocks(platform::File& archive, const std::vector<TStructureBlockMemory>& blocks);

}  // namespace engine
