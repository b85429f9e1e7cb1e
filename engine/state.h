// Engine-wide state shared by all operations (one operation runs at a time).
#pragma once

#include <vector>

#include "engine/format.h"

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

}  // namespace engine
