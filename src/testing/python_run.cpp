/*
 * Saves the script in a scratch folder and hands it, with its arguments, to the host program
 * runner.
 */
#include "testing/python_run.h"

#include <fstream>

#include "common/utf8_path.h"
#include "testing/host_program.h"
#include "testing/scratch_folder.h"

namespace avans::testing {

PythonRun run_python(const std::string& script, const std::vector<std::string>& args,
                     PythonStderr stderr_to) {
  const ScratchFolder folder("python");
  const auto script_path = folder / "check.py";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before Python opens it.
  std::ofstream(script_path) << script;
  std::vector<std::string> command = {"/usr/bin/python3", path_to_utf8(script_path)};
  command.insert(command.end(), args.begin(), args.end());
  HostRun run = run_host_program(
      command, stderr_to == PythonStderr::kMerged ? HostStderr::kMerged : HostStderr::kSeparate);
  return PythonRun{run.status, std::move(run.output)};
}

}  // namespace avans::testing
