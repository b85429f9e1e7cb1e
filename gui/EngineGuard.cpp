/*
 * One process-wide flag: exchange lets exactly one EngineUse claim it, and only that one clears
 * it.
 */
#include "gui/EngineGuard.h"

#include <atomic>

namespace gui {

namespace {
std::atomic<bool> busy{false};
}

bool EngineBusy() { return busy.load(); }

EngineUse::EngineUse() : acquired_(!busy.exchange(true)) {}

EngineUse::~EngineUse() {
  if (acquired_) busy.store(false);
}

}  // namespace gui
