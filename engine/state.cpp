// The engine's state, owned by each front end and handed to the operations.
#include "engine/state.h"

namespace engine {

void TEngineState::Reset() {
  loaded = TLoadedArchive{};
  enumeratedFolders.clear();
  omissions.clear();
  sfxModules.clear();
  abortRequested = false;
}

std::u16string LoadedFolderPathOf(const TLoadedArchive& archive, const TZorbexFileRecord& file) {
  const auto& folders = archive.folders;
  if (file.DirectoryIndex < folders.size() && folders[file.DirectoryIndex].Index == file.DirectoryIndex)
    return folders[file.DirectoryIndex].PathW;
  for (const auto& folder : folders)
    if (folder.Index == file.DirectoryIndex) return folder.PathW;
  return {};
}

}  // namespace engine
