// The desktop program's entry on Linux: glibc's heaps are tuned for the intake's large blocks,
// then the program runs; a set-up failure is told on standard error, and a failed window call
// leaves the console prompt.
#include <malloc.h>

#include <iostream>
#include <string>

#include "shell/main.h"
#include "shell/startup.h"

namespace {

// glibc serves a block from its heaps, and keeps it there once freed, when the block is below a
// threshold that rises to the size of each large block freed: after the first receipt every
// later 20 MB copy stays with the heap of the worker thread that made it, and each of sixteen
// workers may hold hundreds of megabytes between calls. A fixed threshold gives every block of
// a few megabytes back to the system when it is freed. Fixing it also fixes how much free
// memory a heap keeps before giving it back, at 128 KiB unless told: an export's many small
// blocks would then be given back and faulted in again on every call, so a heap keeps as much
// as the threshold, which the large blocks no longer reach.
constexpr int kLargeBlockBytes = 4 << 20;

// Every thread that allocates gets a heap of its own, up to eight per processor, and each heap
// keeps what its calls freed: a call served by a worker that had none yet finds its memory
// anew, and the program's size creeps up as more of the workers have served a call. The
// workers rarely run at the same moment, so two heaps between them keep that memory in use.
constexpr int kHeaps = 2;

void tell_on_standard_error(const std::string& message) { std::cerr << message << std::endl; }

// The console stays until the user has read what the program printed before the failure.
void prompt_on_the_console(const std::string&) {
  avans::shell::prompt_for_exit(std::cin, std::cout);
}

}  // namespace

int main() {
  mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
  mallopt(M_TRIM_THRESHOLD, kLargeBlockBytes);
  mallopt(M_ARENA_MAX, kHeaps);
  return avans::shell::run_program({tell_on_standard_error, prompt_on_the_console});
}
