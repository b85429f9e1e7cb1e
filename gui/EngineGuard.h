// One engine operation at a time.  The engine's state (the loaded archive,
// the enumeration lists) is shared and unlocked, so every path of the
// graphical program that calls the engine takes this guard first and
// refuses, or falls back, while another operation holds it.
#pragma once

namespace gui {

bool EngineBusy();

// Holds the engine for its lifetime when it was free; Acquired() tells.
class EngineUse {
 public:
  EngineUse();
  ~EngineUse();
  EngineUse(const EngineUse&) = delete;
  EngineUse& operator=(const EngineUse&) = delete;
  bool Acquired() const { return acquired_; }

 private:
  bool acquired_;
};

}  // namespace gui
