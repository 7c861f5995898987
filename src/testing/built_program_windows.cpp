/*
 * Starts the program with CreateProcessW, its output and error handles sharing one pipe, and reads
 * that pipe to its end before waiting for the exit code. Reading first matters: a program that
 * fills the pipe would otherwise block while this side waits for it.
 */
#include <windows.h>

#include "testing/built_program.h"
#include "testing/windows_text.h"

namespace avans::testing {
BuiltProgramRun run_built_program(const std::string& program,
                                  std::vector<std::string> environment) {
  // NAME=value entries, each ended by a NUL, and one more NUL after the last.
  std::wstring block;
  wchar_t root[MAX_PATH];
  if (GetEnvironmentVariableW(L"SystemRoot", root, MAX_PATH) > 0) {
    block += L"SystemRoot=" + std::wstring(root) + L'\0';
  }
  for (const std::string& e : environment) block += wide(e) + L'\0';
  block += L'\0';

  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherited, 0)) return {};
  // The pipe was created with both ends inheritable; the child needs only the write end.
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = INVALID_HANDLE_VALUE;
  startup.hStdOutput = write_end;
  startup.hStdError = write_end;
  // Kept in a variable because CreateProcessW may write into the command line it is given.
  std::wstring line = L"\"" + wide(program) + L"\"";
  const auto start = std::chrono::steady_clock::now();
  PROCESS_INFORMATION process{};
  const bool started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                                      CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, block.data(),
                                      nullptr, &startup, &process);
  // While this process still held a write end, ReadFile below would never report the end of the
  // output.
  CloseHandle(write_end);
  BuiltProgramRun run;
  if (!started) {
    CloseHandle(read_end);
    return run;
  }
  char buf[4096];
  for (DWORD n = 0; ReadFile(read_end, buf, sizeof buf, &n, nullptr) && n > 0;) {
    run.output.append(buf, n);
  }
  CloseHandle(read_end);
  // A console program's text output ends its lines with CR LF here; the tests read lines.
  for (std::size_t at = 0; (at = run.output.find("\r\n", at)) != std::string::npos;) {
    // Drops the CR alone, so a CR without an LF after it stays.
    run.output.erase(at, 1);
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  run.took = std::chrono::steady_clock::now() - start;
  DWORD code = 0;
  if (GetExitCodeProcess(process.hProcess, &code)) run.exit_status = static_cast<int>(code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return run;
}

}  // namespace avans::testing
