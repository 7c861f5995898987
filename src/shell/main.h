// The desktop program: set-up (program folder, uploads, database, web shell, operations), then
// the window call, which blocks while the window is open. A set-up failure ends the program
// before any window, with status 1; a failed window call (the port held by another copy, no
// browser) ends it normally. What the user is told of either is the system entry's choice: on
// Linux the set-up's message goes to standard error and a failed window call leaves the console
// prompt; on Windows, whose program of the GUI subsystem has no console, both show their message
// in a message box. The leftovers of runs that ended without cleaning up
// (and receipt photos whose receipt is gone) are removed inside the window call, once the port
// is ours: then no other copy is running. The run is the same on every system; each system's
// entry (main_linux.cpp, main_windows.cpp) prepares the process for it and calls it.
#pragma once

#include <string>

namespace avans::shell {

// How a system's entry tells the user that the program could not start; each is given the
// failure's Russian message (UTF-8).
struct StartupFailureReport {
  void (*set_up_failed)(const std::string& message);
  void (*window_failed)(const std::string& message);
};

// Runs the program to its end; returns the process's exit status.
int run_program(const StartupFailureReport& report);

}  // namespace avans::shell
