// The console program: start-up, options, banner, the fixed command order,
// the closing information and the guard for unexpected errors.
#pragma once

namespace console {

// Exit codes: 0 every command succeeded, 1 a command failed or an unexpected
// error was caught, 2 no command was given.
int RunConsoleProgram(int argc, char** argv);

}  // namespace console
