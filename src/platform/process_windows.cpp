// The Windows side of starting programs. A program starts with the null device for its console
// handles and inherits no other handle of ours (the listening socket above all: a browser that
// held it would keep the port after the program ended). A group leader starts suspended and is
// put into a job object of its own before it runs, so that every helper it starts is in the job
// too, and the job ends them all when the program ends however it ends (its handle is closed
// then). Asking a process to end is closing its windows; a console interrupt or close of this
// program does for the leader what a SIGTERM does on Linux.
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

#include "platform/environment.h"
#include "platform/process.h"
#include "platform/windows_support.h"

namespace avans::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What is kept of a started program until it is waited for or handed to reap_in_background.
struct Child {
  HANDLE process = nullptr;
  HANDLE job = nullptr;  // a group leader's only
};

std::mutex g_children_mutex;
std::map<DWORD, Child>& children() {
  static auto* kept = new std::map<DWORD, Child>;  // never destroyed: read until the very end
  return *kept;
}

std::optional<Child> take_child(ProcessId pid) {
  std::lock_guard lock(g_children_mutex);
  const auto found = children().find(static_cast<DWORD>(pid));
  if (found == children().end()) return std::nullopt;
  Child child = found->second;
  children().erase(found);
  return child;
}

bool is_file(const fs::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// `name`, or `name`.exe when the name has no extension.
std::optional<fs::path> as_program(const fs::path& name) {
  if (is_file(name)) return name;
  if (!name.has_extension()) {
    fs::path with_exe = name;
    with_exe += L".exe";
    if (is_file(with_exe)) return with_exe;
  }
  return std::nullopt;
}

// The program file `program` names: a path when it has a folder in it, else searched on PATH.
std::optional<fs::path> resolve(const std::string& program) {
  const fs::path name = windows::path_from_text(program);
  if (program.find_first_of("/\\:") != std::string::npos) return as_program(name);
  const std::string path_env = process_variable("PATH").value_or("");
  std::string_view rest = path_env;
  while (true) {
    const std::size_t semicolon = rest.find(';');
    std::string_view dir = rest.substr(0, semicolon);
    if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"')
      dir = dir.substr(1, dir.size() - 2);
    if (!dir.empty()) {
      if (auto found = as_program(windows::path_from_text(dir) / name)) return found;
    }
    if (semicolon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(semicolon + 1);
  }
}

// One argument as the C runtime's parser reads it back: quoted when it holds a space, a tab or
// a quote (or is empty); a quote is escaped, and so are the backslashes before a quote or
// before the closing quote.
void append_quoted(std::wstring& line, const std::wstring& arg) {
  if (!line.empty()) line += L' ';
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"')
      line.append(backslashes * 2 + 1, L'\\');
    else
      line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

HANDLE open_null(DWORD access) {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  return CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                     OPEN_EXISTING, 0, nullptr);
}

HANDLE new_job() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    CloseHandle(job);
    return nullptr;
  }
  return job;
}

// The ids of the processes in `job` that still run.
std::set<DWORD> processes_of(HANDLE job) {
  struct {
    JOBOBJECT_BASIC_PROCESS_ID_LIST list;
    ULONG_PTR more[1023];
  } ids{};
  ids.list.NumberOfAssignedProcesses = 1024;
  std::set<DWORD> found;
  if (!QueryInformationJobObject(job, JobObjectBasicProcessIdList, &ids, sizeof ids, nullptr))
    return found;
  for (DWORD i = 0; i < ids.list.NumberOfProcessIdsInList; ++i)
    found.insert(static_cast<DWORD>(ids.list.ProcessIdList[i]));
  return found;
}

bool job_running(HANDLE job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
  if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting,
                                 sizeof accounting, nullptr))
    return !processes_of(job).empty();
  return accounting.ActiveProcesses > 0;
}

BOOL CALLBACK close_window_of(HWND window, LPARAM processes) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (reinterpret_cast<const std::set<DWORD>*>(processes)->count(pid) != 0)
    PostMessageW(window, WM_CLOSE, 0, 0);
  return TRUE;
}

// Asks the processes of `pids` to end, as a user closing their windows does.
void ask_to_end(const std::set<DWORD>& pids) {
  if (!pids.empty()) EnumWindows(close_window_of, reinterpret_cast<LPARAM>(&pids));
}

// The leader being waited for, and whether a close was asked for meanwhile (which cuts the wait
// for the helpers short).
std::atomic<DWORD> g_leader{0};
std::atomic<bool> g_close_asked{false};

BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      g_close_asked = true;
      if (const DWORD leader = g_leader; leader != 0) ask_to_end({leader});
      return TRUE;
    default:
      return FALSE;
  }
}

class ForwardConsoleEvents {
 public:
  explicit ForwardConsoleEvents(ProcessId pid) {
    g_close_asked = false;
    g_leader = static_cast<DWORD>(pid);
    SetConsoleCtrlHandler(on_console_event, TRUE);
  }
  ~ForwardConsoleEvents() {
    SetConsoleCtrlHandler(on_console_event, FALSE);
    g_leader = 0;
  }
  ForwardConsoleEvents(const ForwardConsoleEvents&) = delete;
  ForwardConsoleEvents& operator=(const ForwardConsoleEvents&) = delete;
};

// Waits for what is left of the job after its leader has ended: patiently for the grace,
// unless a close is asked for meanwhile, then after asking its processes to end, then after
// ending the whole job.
void end_group(HANDLE job, const HelperGrace& grace) {
  using Clock = std::chrono::steady_clock;
  enum class Step { patient, asked, killed } step = Step::patient;
  Clock::time_point deadline = Clock::now() + grace.before_term;
  while (job_running(job)) {
    const Clock::time_point now = Clock::now();
    if (step == Step::patient && g_close_asked) deadline = now;
    if (now >= deadline) {
      if (step == Step::patient) {
        ask_to_end(processes_of(job));
        step = Step::asked;
        deadline = now + grace.before_kill;
      } else if (step == Step::asked) {
        TerminateJobObject(job, 1);
        step = Step::killed;
        deadline = now + grace.after_kill;
      } else {
        return;
      }
    }
    std::this_thread::sleep_for(20ms);
  }
}

}  // namespace

int spawn_quietly(const std::string& program, const std::vector<std::string>& args, SpawnLead lead,
                  ProcessId& pid) {
  pid = 0;
  const std::optional<fs::path> file = resolve(program);
  if (!file) return ENOENT;
  std::wstring line;
  append_quoted(line, file->native());
  for (const std::string& arg : args) append_quoted(line, windows::to_wide(arg));

  const HANDLE null_in = open_null(GENERIC_READ), null_out = open_null(GENERIC_WRITE);
  if (null_in == INVALID_HANDLE_VALUE || null_out == INVALID_HANDLE_VALUE) {
    const int error = windows::last_errno();
    for (HANDLE h : {null_in, null_out})
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return error;
  }
  HANDLE inherited[] = {null_in, null_out};
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  auto storage = std::make_unique<unsigned char[]>(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.get());
  int error = 0;
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size) ||
      !UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                 sizeof inherited, nullptr, nullptr)) {
    error = windows::last_errno();
  }
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = null_in;
  startup.StartupInfo.hStdOutput = null_out;
  startup.StartupInfo.hStdError = null_out;
  startup.lpAttributeList = attributes;
  const DWORD flags = EXTENDED_STARTUPINFO_PRESENT | CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW |
                      CREATE_UNICODE_ENVIRONMENT |
                      (lead == SpawnLead::kGroup ? CREATE_SUSPENDED : 0);
  PROCESS_INFORMATION started{};
  if (error == 0 && !CreateProcessW(file->c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                                    nullptr, nullptr, &startup.StartupInfo, &started)) {
    error = windows::last_errno();
  }
  if (size > 0) DeleteProcThreadAttributeList(attributes);
  CloseHandle(null_in);
  CloseHandle(null_out);
  if (error != 0) return error;

  Child child{started.hProcess, nullptr};
  if (lead == SpawnLead::kGroup) {
    child.job = new_job();
    if (child.job == nullptr || !AssignProcessToJobObject(child.job, started.hProcess)) {
      error = windows::last_errno();
      TerminateProcess(started.hProcess, 1);
      CloseHandle(started.hThread);
      CloseHandle(started.hProcess);
      if (child.job != nullptr) CloseHandle(child.job);
      return error == 0 ? EIO : error;
    }
    ResumeThread(started.hThread);
  }
  CloseHandle(started.hThread);
  {
    std::lock_guard lock(g_children_mutex);
    children()[started.dwProcessId] = child;
  }
  pid = static_cast<ProcessId>(started.dwProcessId);
  return 0;
}

bool process_exists(ProcessId pid) {
  {
    std::lock_guard lock(g_children_mutex);
    // Ours and not yet waited for: its id stays taken while we hold it.
    if (children().count(static_cast<DWORD>(pid)) != 0) return true;
  }
  const HANDLE process =
      OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

std::string host_name() {
  wchar_t name[256] = {};
  DWORD size = static_cast<DWORD>(std::size(name));
  if (!GetComputerNameExW(ComputerNameDnsHostname, name, &size)) return {};
  return windows::to_utf8(std::wstring_view(name, size));
}

// Nothing is left of an ended process once its handle is closed, so nothing need wait for it.
// A helper of a session of its own is not in a job: it outlives the program, as on Linux.
void reap_in_background(ProcessId pid) {
  if (const std::optional<Child> child = take_child(pid)) {
    CloseHandle(child->process);
    if (child->job != nullptr) CloseHandle(child->job);
  }
}

GroupEnd wait_for_group(ProcessId leader, const HelperGrace& grace) {
  const std::optional<Child> child = take_child(leader);
  if (!child) throw std::runtime_error("Не удалось дождаться окна браузера");
  DWORD code = 0;
  {
    ForwardConsoleEvents forward(leader);
    const bool waited = WaitForSingleObject(child->process, INFINITE) == WAIT_OBJECT_0 &&
                        GetExitCodeProcess(child->process, &code);
    g_leader = 0;
    if (waited && child->job != nullptr) end_group(child->job, grace);
    CloseHandle(child->process);
    if (child->job != nullptr) CloseHandle(child->job);  // ends whatever is left
    if (!waited) throw std::runtime_error("Не удалось дождаться окна браузера");
  }
  GroupEnd end;
  end.failed = code != 0;
  end.exit_code = static_cast<int>(code);
  return end;
}

}  // namespace avans::platform
