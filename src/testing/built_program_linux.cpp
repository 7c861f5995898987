/*
 * Starts the program in a forked child whose standard output and error share one pipe, reads that
 * pipe to its end, and then collects the exit status.
 */
#include <sys/wait.h>
#include <unistd.h>

#include "testing/built_program.h"

namespace avans::testing {

BuiltProgramRun run_built_program(const std::string& program,
                                  std::vector<std::string> environment) {
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return {};
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    close(out[1]);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    execve(program.c_str(), argv, envp.data());
    _exit(127);
  }
  // The parent's copy of the write end must be closed first, or the read loop would never see the
  // end of the output.
  close(out[1]);
  BuiltProgramRun run;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) run.output.append(buf, n);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.took = std::chrono::steady_clock::now() - start;
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace avans::testing
