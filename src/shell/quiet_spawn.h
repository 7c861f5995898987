// Starting a program of the desktop's (the browser, xdg-open) apart from ours: it reads nothing
// from the console and writes nothing to it (its own chatter is not the program's), and starts
// with no signal blocked or ignored whatever the web shell did with its own (an ignored SIGPIPE
// would otherwise carry over).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace avans {

enum class SpawnLead {
  kGroup,    // leads a process group of its own, so its helpers can be told apart and waited for
  kSession,  // leads a session of its own, so closing the program's terminal does not end it
};

// Starts `program` (searched on PATH when it has no slash) with `args` after its name. Returns
// 0 with `pid` set, or the error number posix_spawn gave.
int spawn_quietly(const std::string& program, const std::vector<std::string>& args, SpawnLead lead,
                  pid_t& pid);

}  // namespace avans
