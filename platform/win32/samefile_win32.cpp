// Whether two paths name one file: used to refuse operations that would
// delete their own source.  The same volume and file index, or for a path
// that does not exist, the same full spelling.
#include <string>

#include "platform/platform.h"
#include "platform/win32/internal_win32.h"

namespace platform {

bool SameFile(std::string_view a, std::string_view b) {
  const std::wstring wideA = win32::LongPath(a), wideB = win32::LongPath(b);
  auto identity = [](const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
    if (path.empty()) return false;
    HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    return known;
  };
  BY_HANDLE_FILE_INFORMATION infoA, infoB;
  if (identity(wideA, infoA) && identity(wideB, infoB))
    return infoA.dwVolumeSerialNumber == infoB.dwVolumeSerialNumber && infoA.nFileIndexHigh == infoB.nFileIndexHigh &&
           infoA.nFileIndexLow == infoB.nFileIndexLow;
  // At least one does not exist: the full spellings, compared as the file
  // system compares names (without regard to case).
  return !wideA.empty() &&
         CompareStringOrdinal(wideA.c_str(), int(wideA.size()), wideB.c_str(), int(wideB.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace platform
