// Reading an archive's structures: recognising a default or SFX archive,
// the header checks, and loading the folder and file structures (every block
// read, checked and inflated, the joined bytes parsed into records by
// engine/records.h).  The reader (engine/reader.cpp) extracts what is loaded
// here; a structures-only load (LoadArchive) stops here.
//
// Nothing is followed that a damaged or hostile archive could use to read
// outside its bounds: record parsing stays inside the joined structure
// bytes, and allocations are bounded by what the archive file can actually
// hold.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/reader.h"
#include "engine/state.h"
#include "platform/platform.h"

namespace engine {

// What a structures-only load gives back: its result (0 or a TLoadResult)
// and message, where the archive lies in its file, and with success the
// archive's header bytes, folders and files.
struct TArchiveLoad {
  uint8_t code = 0;
  std::string message;
  ArchiveLocation location;
  TLoadedArchive archive;
};
// Loads the header and both structures of an archive, extracting nothing
// and touching no engine state, so that any number of loads (a probe, a
// second archive) live beside a state's.  The message of success is the
// structures-only one; a raised error (no memory) leaves the call.
TArchiveLoad LoadArchive(const std::string& archivePath);

// Where the archive lies inside its open file.
struct ArchivePlace {
  bool sfx = false;
  int64_t start = 0;       // file offset of the header
  int64_t fileLength = 0;  // the whole file
  uint64_t archiveSize = 0;
};

// Recognises the archive at path (filling location), opens it, checks its
// header and loads both structures into loaded.  Returns 0 with the archive
// left open in file and its place known, or a TLoadResult with file closed.
uint8_t OpenArchive(const std::string& path, ArchiveLocation& location, TLoadedArchive& loaded,
                    std::unique_ptr<platform::File>& file, ArchivePlace& place);

// Where the file data of a loaded archive lie in its file: after the two
// primary backup structures, up to where the directory structure begins
// (whose locator was checked against ArchiveSize while loading).  False
// when the stored lengths put the start beyond what a position can hold.
bool LocateFileData(const TLoadedArchive& loaded, const ArchivePlace& place, int64_t& start, int64_t& end);

}  // namespace engine
