// The file-operation fault injection used by the tests.
#include <atomic>
#include <cstdint>

#include "platform/internal.h"
#include "platform/platform.h"

namespace platform {

namespace {
// The one-based number of the counted operation that is made to fail; 0 disarms injection.
std::atomic<uint64_t> failAt{0};
std::atomic<uint64_t> counted{0};
// Bit mask of the operation kinds that are counted.
std::atomic<unsigned> faultKinds{0};
std::atomic<bool> happened{false};
}  // namespace

// Arming also resets the count: with n = 3, the third counted operation of a matching kind fails.
void FailNthOperation(uint64_t n, unsigned kinds) {
  failAt = n;
  counted = 0;
  faultKinds = kinds;
  happened = false;
}

bool InjectedFaultHappened() { return happened; }

namespace detail {
bool InjectFault(unsigned kind) {
  const uint64_t target = failAt.load(std::memory_order_relaxed);
  if (target == 0 || (faultKinds.load(std::memory_order_relaxed) & kind) == 0) return false;
  // fetch_add returns the count before this operation, so the operation's one-based number is that
  // count plus 1; counting goes on afterwards, so only one operation fails.
  if (counted.fetch_add(1) + 1 != target) return false;
  happened = true;
  return true;
}
}  // namespace detail

}  // namespace platform
