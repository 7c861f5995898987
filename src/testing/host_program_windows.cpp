// Under wine a Windows program may start a program of the Linux host (CreateProcess of an ELF
// file), but wine neither waits for it nor tells its exit status, splits its command line by
// the Windows rules and does not connect its standard output to the pipe it was given. So the
// host program runs inside /bin/sh with a script, in a scratch folder, that names every
// argument quoted for the shell, sends the output into a file and, once the program has ended,
// writes its status into another; the test waits for that file. Test files are named to the host
// by their Unix paths, which wine's own wine_get_unix_file_name gives.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>

#include "common/utf8_path.h"
#include "testing/host_program.h"
#include "testing/scratch_folder.h"
#include "testing/windows_text.h"

namespace avans::testing {
namespace {

namespace fs = std::filesystem;

// A host program gets this long, as the longest of them (a LibreOffice rendering) needs.
constexpr std::chrono::minutes kLongestRun{5};

// The Unix path of a Windows path under wine; throws outside wine, where no host runs beside.
std::string unix_path(const std::wstring& windows_path) {
  using Convert = char*(__cdecl*)(const wchar_t*);
  static const auto convert = reinterpret_cast<Convert>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (convert == nullptr) {
    throw std::runtime_error("host programs run only under wine (no wine_get_unix_file_name)");
  }
  char* converted = convert(windows_path.c_str());
  if (converted == nullptr) throw std::runtime_error("wine knows no Unix path for a test file");
  std::string path = converted;
  HeapFree(GetProcessHeap(), 0, converted);
  return path;
}

bool is_drive_path(const std::string& text) {
  return text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
         (text[2] == '\\' || text[2] == '/');
}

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

HostRun run_host_program(const std::vector<std::string>& args, HostStderr stderr_to) {
  HostRun result;
  if (args.empty()) return result;
  const ScratchFolder folder("host");
  const std::string here = unix_path(folder.path().wstring());
  std::string command;
  for (const std::string& a : args) {
    command +=
        (command.empty() ? "" : " ") + shell_quoted(is_drive_path(a) ? unix_path(wide(a)) : a);
  }
  const std::string out = shell_quoted(here + "/out"), err = shell_quoted(here + "/err");
  const std::string status = here + "/status";
  std::string redirect = " >" + out;
  if (stderr_to == HostStderr::kMerged) redirect += " 2>&1";
  if (stderr_to == HostStderr::kSeparate) redirect += " 2>" + err;
  if (stderr_to == HostStderr::kDiscarded) redirect += " 2>/dev/null";
  // The host program is given the Windows PATH of the test, which names no host folder.
  write_file(folder / "run.sh",
             "PATH=/usr/local/bin:/usr/bin:/bin; export PATH\n" + command + " </dev/null" +
                 redirect + "\n" + "echo $? >" + shell_quoted(status + ".part") + " && mv " +
                 shell_quoted(status + ".part") + " " + shell_quoted(status) + "\n");

  std::wstring line = L"/bin/sh \"" + wide(here) + L"/run.sh\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return result;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  const auto deadline = std::chrono::steady_clock::now() + kLongestRun;
  const fs::path status_file = folder / "status";
  auto pause = std::chrono::milliseconds(2);
  while (!fs::exists(status_file)) {
    if (std::chrono::steady_clock::now() > deadline) return result;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
  const std::string code = read_file(status_file);
  const int value = std::atoi(code.c_str());
  result.status = value >= 128 ? -1 : value;  // the shell's 128 + n: ended by signal n
  result.output = read_file(folder / "out");
  if (stderr_to == HostStderr::kSeparate) std::cerr << read_file(folder / "err");
  return result;
}

std::string host_path(const std::filesystem::path& path) {
  if (path.is_absolute()) return unix_path(path.wstring());
  std::string text = path_to_utf8(path);  // a path of the host's own, as "/usr/share/..."
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

}  // namespace avans::testing
