// Moving items to the Recycle Bin: the shell's delete with undo allowed.
// Where the volume has no Recycle Bin, the shell removes the item for good.

#include <string>

#include "platform/platform.h"
#include "platform/win32/internal_win32.h"
// After <windows.h>, which it needs.
#include <shellapi.h>

namespace platform {

bool MoveToTrash(std::string_view path) {
  // The shell takes plain absolute paths, not the "\\?\" form.
  std::string full = win32::FullPath(path);
  while (full.size() > 3 && full.back() == '\\') full.pop_back();
  if (full.empty() || full.rfind("\\\\?\\", 0) == 0) return false;
  // Never a drive's root.
  if (full.size() <= 3 && full.size() >= 2 && full[1] == ':') return false;
  // The checks before and after take the extended form like every other
  // call here; the shell's own limit on the length stays its own.
  if (::GetFileAttributesW(win32::LongPath(full).c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  // The list of paths ends with an empty one.
  std::wstring from = win32::Wide(full);
  from.push_back(L'\0');
  SHFILEOPSTRUCTW operation{};
  operation.wFunc = FO_DELETE;
  operation.pFrom = from.c_str();
  operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
  if (SHFileOperationW(&operation) != 0 || operation.fAnyOperationsAborted) return false;
  return ::GetFileAttributesW(win32::LongPath(full).c_str()) == INVALID_FILE_ATTRIBUTES;
}

}  // namespace platform
