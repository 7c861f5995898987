// The desktop program: set-up (program folder, uploads, database, web shell, operations), then
// the window call, which blocks while the window is open. A set-up failure ends the program
// with its message on standard error before any window; a failed window call leaves the
// console prompt instead of a message. The leftovers of runs that ended without cleaning up
// (and receipt photos whose receipt is gone) are removed inside the window call, once the port
// is ours: then no other copy is running. The run is the same on every system; each system's
// entry (main_linux.cpp, main_windows.cpp) prepares the process for it and calls it.
#pragma once

namespace avans::shell {

// Runs the program to its end; returns the process's exit status.
int run_program();

}  // namespace avans::shell
