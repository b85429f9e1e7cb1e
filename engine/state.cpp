// The engine-wide state: one loaded archive, one enumeration and one module
// collection per process.
#include "engine/state.h"

namespace engine {

TLoadedArchive LoadedArchive;
std::vector<TZorbexDirectoryPathRecordTemporary> EnumeratedFolders;
std::vector<TEnumerationOmission> EnumerationOmissions;
TSFXModuleCollection SFXModuleCollection;
bool ExtractionAbortRequested = false;

void ResetEngineState() {
  LoadedArchive = TLoadedArchive{};
  EnumeratedFolders.clear();
  EnumerationOmissions.clear();
  SFXModuleCollection.clear();
  ExtractionAbortRequested = false;
}

std::u16string LoadedFolderPathOf(const TZorbexFileRecord& file) {
  const auto& folders = LoadedArchive.folders;
  if (file.DirectoryIndex < folders.size() && folders[file.DirectoryIndex].Index == file.DirectoryIndex)
    return folders[file.DirectoryIndex].PathW;
  for (const auto& folder : folders)
    if (folder.Index == file.DirectoryIndex) return folder.PathW;
  return {};
}

}  // namespace engine
