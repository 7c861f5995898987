// Test support: runs a program of the machine the tests run on (Debian's python3, ImageMagick's
// convert, qrencode, heif-enc, openssl) as an independent maker or reader of test files, and
// hands back what it printed and its exit status. On Linux that is any program; the Windows
// tests run under wine, where the same programs of the Linux host are started through wine
// (host_program_windows.cpp), so one test source serves both.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace avans::testing {

struct HostRun {
  int status = -1;  // the exit status; -1 when the program could not start or was killed
  std::string output;
};

enum class HostStderr {
  kSeparate,   // left on the test's own stderr: output is exactly what the program printed
  kMerged,     // folded into output, so a failing check shows the program's complaint
  kDiscarded,  // thrown away
};

// Runs args[0] (searched on the host's PATH when it has no slash) with the rest as its
// arguments, without a shell and with no input. An argument that is an absolute path of this
// system (on Windows, a drive path) reaches the program as the same file's path on the host.
HostRun run_host_program(const std::vector<std::string>& args, HostStderr stderr_to);

// The name the host's programs know `path` by, for a path handed to them inside a file (an
// argument is turned by run_host_program itself): the path itself on Linux.
std::string host_path(const std::filesystem::path& path);

}  // namespace avans::testing
