// Test support: runs a script under the system's Python (Debian's, with openpyxl) and hands
// back what it printed, so tests can ask an independent program what it sees in our output.
#pragma once

#include <string>
#include <vector>

namespace avans::testing {

struct PythonRun {
  int status = -1;  // the exit status; -1 when Python could not start or was killed
  std::string output;
};

enum class PythonStderr {
  kSeparate,  // left on the test's own stderr: output is exactly what the script printed
  kMerged,    // folded into output, so a failing check shows Python's traceback
};

// Runs `script` as a file with `args` as its arguments.
PythonRun run_python(const std::string& script, const std::vector<std::string>& args,
                     PythonStderr stderr_to = PythonStderr::kMerged);

}  // namespace avans::testing
