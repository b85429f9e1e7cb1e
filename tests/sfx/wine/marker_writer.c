/* A tiny Windows program for the self-extractor tests: writes "ran" into
   marker.txt beside itself, so a test sees that the stub started it. */
#include <windows.h>

int main(void) {
  wchar_t path[MAX_PATH + 16];
  DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 1;
  while (length > 0 && path[length - 1] != L'\\') --length;
  lstrcpyW(path + length, L"marker.txt");
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(file, "ran", 3, &written, NULL);
  CloseHandle(file);
  return written == 3 ? 0 : 1;
}
