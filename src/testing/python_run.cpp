#include "testing/python_run.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>

#include "common/utf8_path.h"
#include "testing/scratch_folder.h"

namespace avans::testing {

namespace {

// `text` as one word for /bin/sh, whatever it holds.
std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace

PythonRun run_python(const std::string& script, const std::vector<std::string>& args,
                     PythonStderr stderr_to) {
  const ScratchFolder folder("python");
  const auto script_path = folder / "check.py";
  std::ofstream(script_path) << script;
  std::string command = "/usr/bin/python3 " + shell_quoted(path_to_utf8(script_path));
  for (const auto& a : args) command += " " + shell_quoted(a);
  if (stderr_to == PythonStderr::kMerged) command += " 2>&1";
  PythonRun result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  std::array<char, 65536> buffer;
  for (size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
    result.output.append(buffer.data(), n);
  }
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace avans::testing
