// The console handlers of the archive commands.  Each prints its dialogue,
// calls the engine and returns its outcome.  The run's "last status" byte is
// kept in LastStatus.
#pragma once

#include <cstdint>

#include "engine/state.h"
#include "settings/options.h"

namespace console {

// Result code of the most recent call that returns one (parsing, module
// library load, list splits, engine operations, conversions).
extern uint8_t LastStatus;

// The console program's engine state, handed to every engine operation: the
// archive the last load or creation left (listed, searched, described), the
// SFX module library loaded at start.
extern engine::TEngineState EngineState;

// How a handler ended: ok, failed (the exit code becomes 1), or the run must
// end at once (repair refused).
enum class CommandOutcome { Ok, Failed, EndRun };

CommandOutcome RunAddCommand(settings::TZorbexCommandLineOptions& options);
CommandOutcome RunExtractCommand(settings::TZorbexCommandLineOptions& options);
CommandOutcome RunRepairCommand(settings::TZorbexCommandLineOptions& options);
CommandOutcome RunTestCommand(settings::TZorbexCommandLineOptions& options);
CommandOutcome RunViewCommand(settings::TZorbexCommandLineOptions& options);
CommandOutcome RunFindCommand(settings::TZorbexCommandLineOptions& options);
CommandOutcome RunPredictSizeCommand(settings::TZorbexCommandLineOptions& options);
CommandOutcome RunConvertDefaultToSFXCommand(settings::TZorbexCommandLineOptions& options);
CommandOutcome RunConvertSFXToDefaultCommand(settings::TZorbexCommandLineOptions& options);
CommandOutcome RunInformationCommand(settings::TZorbexCommandLineOptions& options);
CommandOutcome RunEraseCommand(settings::TZorbexCommandLineOptions& options);

// The interactive wizard.
enum class WizardOutcome { Quit, CreateConfirmed, UnpackConfirmed, Refused };
WizardOutcome RunConsoleWizard(settings::TZorbexCommandLineOptions& options);

}  // namespace console
