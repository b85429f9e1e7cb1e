// Day-count date-times on Linux: days since 30 December 1899 00:00 in local
// time, the fraction being the time of day.  This is how archives store their
// times.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <locale.h>
#include <cstring>
#include <ctime>

#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/posix/internal_posix.h"

namespace platform {

namespace {

// Days from 1970-01-01 to the civil date (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = int64_t(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

// 1899-12-30 counted from 1970-01-01.
const int64_t kEpochDays = DaysFromCivil(1899, 12, 30);

[[noreturn]] void Fail(const char* what, std::string_view path, int error) {
  throw zorbex::EPlatformError(std::string("Unable to read the ") + what + " of " + std::string(path) + ": " +
                               std::strerror(error));
}

}  // namespace

namespace detail {

double ToDayCount(const timespec& time) {
  const time_t seconds = time.tv_sec;
  tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return 0;
  const int64_t days =
      DaysFromCivil(int64_t(local.tm_year) + 1900, unsigned(local.tm_mon + 1), unsigned(local.tm_mday)) - kEpochDays;
  const double secondsOfDay = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + time.tv_nsec / 1e9;
  return double(days) + secondsOfDay / 86400.0;
}

}  // namespace detail

double GetLastWriteTime(std::string_view path) {
  struct stat st;
  const std::string host = detail::HostOf(path);
  if (host.empty()) Fail("last-write time", path, ENOENT);
  if (stat(host.c_str(), &st) != 0) Fail("last-write time", path, errno);
  return detail::ToDayCount(st.st_mtim);
}

double GetCreationTime(std::string_view path) {
  const std::string host = detail::HostOf(path);
  if (host.empty()) Fail("creation time", path, ENOENT);
#ifdef STATX_BTIME
  struct statx stx;
  if (statx(AT_FDCWD, host.c_str(), 0, STATX_BTIME | STATX_MTIME, &stx) == 0) {
    const struct statx_timestamp& t = (stx.stx_mask & STATX_BTIME) ? stx.stx_btime : stx.stx_mtime;
    return detail::ToDayCount(timespec{time_t(t.tv_sec), long(t.tv_nsec)});
  }
  if (errno != ENOSYS) Fail("creation time", path, errno);
#endif
  struct stat st;
  if (stat(host.c_str(), &st) != 0) Fail("creation time", path, errno);
  return detail::ToDayCount(st.st_mtim);
}

double Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return detail::ToDayCount(now);
}

// The text is strftime's "%x %X": the short date and the long time of the
// user's LC_TIME locale (the C locale gives "12/13/26 14:05:09").  At exactly
// midnight only the date is given, the time part being taken as unrecorded.
std::string FormatDateTime(double dateTime) {
  double days;
  int64_t seconds;
  if (!detail::SplitDateTime(dateTime, days, seconds)) return std::string();
  int64_t y;
  unsigned m, d;
  CivilFromDays(int64_t(days) + kEpochDays, y, m, d);
  tm fields{};
  fields.tm_year = int(y - 1900);
  fields.tm_mon = int(m) - 1;
  fields.tm_mday = int(d);
  fields.tm_hour = int(seconds / 3600);
  fields.tm_min = int(seconds / 60 % 60);
  fields.tm_sec = int(seconds % 60);
  fields.tm_wday = int(((int64_t(days) + kEpochDays) % 7 + 11) % 7);  // 1970-01-01 was a Thursday
  fields.tm_isdst = -1;
  char buffer[128];
  // The user's own date and time forms (LC_ALL / LC_TIME / LANG), or the
  // C locale's when the environment names none that is installed.
  static const locale_t userLocale = [] {
    locale_t l = newlocale(LC_TIME_MASK, "", locale_t(0));
    return l ? l : newlocale(LC_TIME_MASK, "C", locale_t(0));
  }();
  const char* format = seconds == 0 ? "%x" : "%x %X";
  const size_t length = userLocale ? strftime_l(buffer, sizeof buffer, format, &fields, userLocale)
                                   : strftime(buffer, sizeof buffer, format, &fields);
  return std::string(buffer, length);
}

}  // namespace platform
