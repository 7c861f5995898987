/*
 * Runs a program through fork and execvp with its output on a pipe, reads that pipe to its end and
 * then collects the exit status.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "common/utf8_path.h"
#include "testing/host_program.h"

namespace avans::testing {

HostRun run_host_program(const std::vector<std::string>& args, HostStderr stderr_to) {
  HostRun result;
  if (args.empty()) return result;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int out[2];
  // The flag closes the pipe's own descriptors at exec, while the copies dup2 makes do not inherit
  // it and stay open.
  if (pipe2(out, O_CLOEXEC) != 0) return result;
  const pid_t pid = fork();
  if (pid < 0) {
    close(out[0]);
    close(out[1]);
    return result;
  }
  if (pid == 0) {
    const int nothing = open("/dev/null", O_RDWR);
    dup2(nothing, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    if (stderr_to == HostStderr::kMerged) dup2(out[1], STDERR_FILENO);
    if (stderr_to == HostStderr::kDiscarded) dup2(nothing, STDERR_FILENO);
    execvp(argv[0], argv.data());
    // Reached when execvp fails; _exit avoids flushing stream buffers copied from the parent.
    _exit(127);
  }
  // While the parent held a write end, read would never report end of file.
  close(out[1]);
  std::array<char, 65536> buffer;
  for (ssize_t n; (n = read(out[0], buffer.data(), buffer.size())) != 0;) {
    if (n > 0) {
      result.output.append(buffer.data(), static_cast<std::size_t>(n));
    } else if (errno != EINTR) {
      break;
    }
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string host_path(const std::filesystem::path& path) { return path_to_utf8(path); }

}  // namespace avans::testing
