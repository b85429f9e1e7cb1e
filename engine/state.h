// The engine's state: everything the engine keeps between calls (the archive
// last read or written, the lists of the last enumeration and what it left
// out, the SFX module library, the abort request).  Each front end owns one
// TEngineState and hands it to the operations that use it, so that two
// readers (a probe beside an open archive, a test) live in one process side
// by side; one operation runs on a state at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/format.h"
#include "engine/sfx_modules.h"

namespace engine {

// An archive's header bytes, folder list and file list: the archive last
// read (or being written).
struct TLoadedArchive {
  uint8_t header[kHeaderSize] = {};
  std::vector<TZorbexDirectoryPathRecord> folders;
  std::vector<TZorbexFileRecord> files;
};

// The stored path of the folder record a file record of the archive belongs
// to (records sit at their own index; otherwise the record with that index);
// empty when none matches.
std::u16string LoadedFolderPathOf(const TLoadedArchive& archive, const TZorbexFileRecord& file);

// What an enumeration had to leave out of its lists, in the order met.
struct TEnumerationOmission {
  enum Kind : uint8_t {
    Folder,  // a folder that could not be listed at all
    Rest,    // the rest of a folder whose listing ended early
    Item,    // an entry of a folder that could not be examined
  };
  Kind kind = Folder;
  std::string path;    // drive form; a folder's ends in a backslash
  std::string reason;  // a few words: "permission denied"
};

struct TEngineState {
  // Refilled by every ExtractArchive call and by creation (whose file list
  // the enumeration makes here).
  TLoadedArchive loaded;
  // The folder list of the last enumeration; its file list is loaded.files.
  std::vector<TZorbexDirectoryPathRecordTemporary> enumeratedFolders;
  // What the last enumeration left out.
  std::vector<TEnumerationOmission> omissions;
  // The SFX module library, loaded once per run by the front ends.
  TSFXModuleCollection sfxModules;
  // Set when the front end asks to stop an extraction (from any thread);
  // cleared at the start of every ExtractArchive call and tested before
  // each file.
  std::atomic<bool> abortRequested{false};

  // Empties the loaded archive, the enumeration lists and omissions, the
  // module collection, and clears the abort request: a fresh state.
  void Reset();
};

}  // namespace engine
