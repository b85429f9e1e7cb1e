// Day-count date-times on Windows: days since 30 December 1899 00:00 in
// local time, the fraction being the time of day; the date and time texts
// in the user's own format.
#include <string>

#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/win32/internal_win32.h"

namespace platform {

namespace {

// 100-nanosecond ticks per day, and days from 1601-01-01 (where file times
// count from) to 1899-12-30.
constexpr double kTicksPerDay = 864000000000.0;
constexpr int64_t kEpochDays = 109205;

double DayCountOfLocal(const SYSTEMTIME& local) {
  FILETIME asFileTime;
  if (!SystemTimeToFileTime(&local, &asFileTime)) return 0;
  const uint64_t ticks = uint64_t(asFileTime.dwHighDateTime) << 32 | asFileTime.dwLowDateTime;
  return double(ticks) / kTicksPerDay - double(kEpochDays);
}

[[noreturn]] void Fail(const char* what, std::string_view path, DWORD error) {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason = text ? win32::Narrow(text) : "error " + std::to_string(error);
  if (text) LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) reason.pop_back();
  throw zorbex::EPlatformError(std::string("Unable to read the ") + what + " of " + std::string(path) + ": " + reason);
}

FILETIME TimeOf(const char* what, std::string_view path, bool creation) {
  const std::wstring wide = win32::LongPath(path);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (wide.empty()) Fail(what, path, ERROR_PATH_NOT_FOUND);
  if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) Fail(what, path, GetLastError());
  return creation ? data.ftCreationTime : data.ftLastWriteTime;
}

}  // namespace

namespace win32 {

double DayCountOfFileTime(const FILETIME& utc) {
  SYSTEMTIME universal, local;
  if (!FileTimeToSystemTime(&utc, &universal) || !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
    return 0;
  // The tick below a millisecond is kept.
  const uint64_t ticks = uint64_t(utc.dwHighDateTime) << 32 | utc.dwLowDateTime;
  return DayCountOfLocal(local) + double(ticks % 10000) / kTicksPerDay;
}

}  // namespace win32

double GetCreationTime(std::string_view path) { return win32::DayCountOfFileTime(TimeOf("creation time", path, true)); }

double GetLastWriteTime(std::string_view path) {
  return win32::DayCountOfFileTime(TimeOf("last-write time", path, false));
}

double Now() {
  SYSTEMTIME local;
  GetLocalTime(&local);
  return DayCountOfLocal(local);
}

// The user's short date and long time (GetDateFormatEx and GetTimeFormatEx
// with the user's locale); at exactly midnight only the date is given, the
// time part being taken as unrecorded.
std::string FormatDateTime(double dateTime) {
  double days;
  int64_t seconds;
  if (!detail::SplitDateTime(dateTime, days, seconds)) return std::string();
  const double dayTicks = (days + double(kEpochDays)) * kTicksPerDay;
  if (dayTicks < 0 || dayTicks > 2.5e18) return std::string();
  const uint64_t ticks = uint64_t(dayTicks) + uint64_t(seconds) * 10000000ull;
  FILETIME asFileTime{DWORD(ticks), DWORD(ticks >> 32)};
  SYSTEMTIME fields;
  if (!FileTimeToSystemTime(&asFileTime, &fields)) return std::string();
  wchar_t date[128] = {}, time[128] = {};
  if (!GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &fields, nullptr, date, 128, nullptr))
    return std::string();
  std::wstring text = date;
  if (seconds != 0 && GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &fields, nullptr, time, 128)) {
    text += L' ';
    text += time;
  }
  return win32::Narrow(text);
}

}  // namespace platform
