// Test support: runs one of the built programs (screening-probe) as a user would, with exactly
// the environment given, no input and no arguments, and collects what it printed on standard
// output and standard error together (the CR LF that ends a line of text output on Windows
// read as \n), its exit status and how long it took.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace avans::testing {

struct BuiltProgramRun {
  std::string output;    // standard output and standard error together
  int exit_status = -1;  // -1 when it could not start or was killed
  std::chrono::steady_clock::duration took{};
};

// `environment` holds NAME=value entries. On Windows SystemRoot is passed on besides, without
// which the system's sockets do not start.
BuiltProgramRun run_built_program(const std::string& program, std::vector<std::string> environment);

}  // namespace avans::testing
