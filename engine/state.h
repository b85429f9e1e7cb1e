// The engine-wide state: everything the engine keeps between calls, one of
// each per process, shared by all operations (one operation runs at a time).
// ResetEngineState returns all of it to the state of a fresh process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/format.h"
#include "engine/sfx_modules.h"

namespace engine {

// The archive last read (or being written): header bytes, folder list and
// file list.  Refilled by every ExtractArchive call and by creation.
struct TLoadedArchive {
  uint8_t header[kHeaderSize] = {};
  std::vector<TZorbexDirectoryPathRecord> folders;
  std::vector<TZorbexFileRecord> files;
};
extern TLoadedArchive LoadedArchive;

// The stored path of the loaded folder record a file record belongs to
// (records sit at their own index; otherwise the record with that index);
// empty when none matches.
std::u16string LoadedFolderPathOf(const TZorbexFileRecord& file);

// The lists of the last enumeration.  The file list is LoadedArchive.files.
extern std::vector<TZorbexDirectoryPathRecordTemporary> EnumeratedFolders;

// What the last enumeration had to leave out of the lists, in the order met.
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
extern std::vector<TEnumerationOmission> EnumerationOmissions;

// The SFX module library, loaded once per run by the front ends.
extern TSFXModuleCollection SFXModuleCollection;

// Set when the front end asks to stop an extraction; cleared at the start of
// every ExtractArchive call and tested before each file.
extern bool ExtractionAbortRequested;

// Empties the loaded archive, the enumeration lists and omissions, the module
// collection, and clears the abort request.
void ResetEngineState();

}  // namespace engine
