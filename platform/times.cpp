// What the date-times of every host share: a day-count date-time (days
// since 30 December 1899 00:00 in local time, the fraction being the time of
// day) split into its day and the second of that day, for the date and time
// texts.
#include <cmath>
#include <cstdint>

#include "platform/internal.h"

namespace platform::detail {

bool SplitDateTime(double dateTime, double& days, int64_t& seconds) {
  if (!std::isfinite(dateTime)) return false;
  days = std::floor(dateTime);
  seconds = std::llround((dateTime - days) * 86400.0);
  if (seconds >= 86400) {
    days += 1;
    seconds -= 86400;
  }
  return true;
}

}  // namespace platform::detail
