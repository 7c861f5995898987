// The process seam: starting a program of the desktop's (the browser, xdg-open) apart from ours,
// and waiting for it. A started program reads nothing from the console and writes nothing to
// it (its own chatter is not the program's), and starts with no signal blocked or ignored
// whatever the web shell did with its own (an ignored SIGPIPE would otherwise carry over). On
// Windows a group is a job object, which ends its processes with the program.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace avans::platform {

// A started program's id (the system's process id).
using ProcessId = int;

enum class SpawnLead {
  kGroup,    // leads a process group of its own, so its helpers can be told apart and waited for
  kSession,  // leads a session of its own, so closing the program's terminal does not end it
};

// Starts `program` (searched on PATH when it has no slash) with `args` after its name. Returns
// 0 with `pid` set, or the error number the system gave.
int spawn_quietly(const std::string& program, const std::vector<std::string>& args, SpawnLead lead,
                  ProcessId& pid);

// True while a process with id `pid` runs on this machine, another user's too.
bool process_exists(ProcessId pid);

// The name of this machine; empty when the system does not tell it.
std::string host_name();

// Collects the exit of `pid` on a thread of its own, whenever it comes, so that no zombie is
// left; the caller does not wait.
void reap_in_background(ProcessId pid);

// How long the helpers of a group whose leader has ended may go on before they are asked to
// end (SIGTERM on Linux), and how long each later step waits: a request unheeded brings a kill
// (SIGKILL), and what that has not ended after that is left behind.
struct HelperGrace {
  std::chrono::milliseconds before_term{3000};
  std::chrono::milliseconds before_kill{2000};
  std::chrono::milliseconds after_kill{2000};
};

// How the leader of a group ended.
struct GroupEnd {
  bool failed = false;  // it exited with a failure status (an end by a signal is none)
  int exit_code = 0;    // its exit status when it exited
};

// Waits until `leader` (started with SpawnLead::kGroup) has ended and reaps it, then until its
// whole group has ended, ending the helpers that linger past `grace`. While the leader runs
// (from the moment spawn_quietly starts it),
// SIGINT, SIGTERM and SIGHUP to this program are passed on to it as SIGTERM, so that the
// program ends through its normal path; during the wait for the helpers they end the helpers at
// once. Throws std::runtime_error when the leader cannot be waited for.
GroupEnd wait_for_group(ProcessId leader, const HelperGrace& grace);

}  // namespace avans::platform
