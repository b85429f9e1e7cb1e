// The engine-wide state: one loaded archive and one enumeration per process.
#include "engine/state.h"

namespace engine {

TLoadedArchive LoadedArchive;
std::vector<TZorbexDirectoryPathRecordTemporary> EnumeratedFolders;

}  // namespace engine
