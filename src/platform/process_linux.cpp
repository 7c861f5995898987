#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <thread>

#include "platform/process.h"

extern char** environ;

namespace avans::platform {
namespace {

// The group's leader while it is not yet reaped (so its pid cannot have been reused),
// else 0; and whether a close was asked for, which cuts the wait for the helpers short.
volatile sig_atomic_t g_browser_pid = 0;
volatile sig_atomic_t g_close_asked = 0;

void close_window(int) {
  g_close_asked = 1;
  const pid_t pid = g_browser_pid;
  if (pid > 0) ::kill(pid, SIGTERM);
}

const int kForwarded[] = {SIGINT, SIGTERM, SIGHUP};

// Installs close_window for the forwarded signals while alive, restoring the old handlers.
class ForwardSignals {
 public:
  explicit ForwardSignals(ProcessId pid) {
    g_close_asked = 0;
    g_browser_pid = pid;
    struct sigaction sa {};
    sa.sa_handler = close_window;
    sigemptyset(&sa.sa_mask);
    for (std::size_t i = 0; i < std::size(kForwarded); ++i)
      ::sigaction(kForwarded[i], &sa, &old_[i]);
  }
  ~ForwardSignals() {
    for (std::size_t i = 0; i < std::size(kForwarded); ++i)
      ::sigaction(kForwarded[i], &old_[i], nullptr);
    g_browser_pid = 0;
  }

 private:
  struct sigaction old_[std::size(kForwarded)];
};

// The forwarding of a group leader's window, from just before it is started until its wait is
// over: a signal that comes while it starts asks for the close as one that comes later does,
// instead of ending this program with the window left open.
std::optional<ForwardSignals> g_forwarding;

// Blocks until `pid` has ended and reaps it, returning its status. It is first waited for
// without reaping: the pid stays taken, so the signal handler may still aim at it, until the
// handler has been told to stop.
int wait_for(ProcessId pid) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0) {
    if (errno != EINTR) throw std::runtime_error("Не удалось дождаться окна браузера");
  }
  g_browser_pid = 0;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("Не удалось дождаться окна браузера");
  }
  return status;
}

// True while a process of group `group` is running. A zombie counts for nothing: it writes
// nothing, and one whose parent has died waits for whoever adopts orphans here, which may be
// slow or never reap at all in a container.
bool group_running(ProcessId group) {
  if (::kill(-group, 0) != 0 && errno == ESRCH) return false;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return true;  // cannot tell zombies apart: take the group as running
  bool running = false;
  while (const dirent* entry = ::readdir(proc)) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    const std::string stat_path = std::string("/proc/") + entry->d_name + "/stat";
    const int fd = ::open(stat_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;  // ended while we looked
    char text[512];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) continue;
    text[n] = '\0';
    // "pid (name) state ppid pgrp ...": the name may hold anything, but nothing after it
    // holds a parenthesis.
    const char* after_name = std::strrchr(text, ')');
    char state = 0;
    int parent = 0, process_group = 0;
    if (after_name == nullptr ||
        std::sscanf(after_name + 1, " %c %d %d", &state, &parent, &process_group) != 3) {
      continue;
    }
    if (process_group == group && state != 'Z' && state != 'X') {
      running = true;
      break;
    }
  }
  ::closedir(proc);
  return running;
}

// Waits for what is left of the group after its leader has ended: patiently
// for the grace, unless a close is asked for meanwhile, then with SIGTERM, then with SIGKILL.
void end_group(ProcessId group, const HelperGrace& grace) {
  using Clock = std::chrono::steady_clock;
  enum class Step { patient, terminated, killed } step = Step::patient;
  Clock::time_point deadline = Clock::now() + grace.before_term;
  while (group_running(group)) {
    const Clock::time_point now = Clock::now();
    if (step == Step::patient && g_close_asked) deadline = now;
    if (now >= deadline) {
      if (step == Step::patient) {
        ::kill(-group, SIGTERM);
        step = Step::terminated;
        deadline = now + grace.before_kill;
      } else if (step == Step::terminated) {
        ::kill(-group, SIGKILL);
        step = Step::killed;
        deadline = now + grace.after_kill;
      } else {
        return;  // stuck in the kernel: nothing more can be done from here
      }
    }
    const timespec pause{0, 20'000'000};  // a signal ends the pause early, which is as well
    ::nanosleep(&pause, nullptr);
  }
}

}  // namespace

int spawn_quietly(const std::string& program, const std::vector<std::string>& args, SpawnLead lead,
                  ProcessId& pid) {
  std::vector<std::string> argv_text = {program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  const short leads = lead == SpawnLead::kGroup ? POSIX_SPAWN_SETPGROUP : POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&attributes, leads | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  if (lead == SpawnLead::kGroup) posix_spawnattr_setpgroup(&attributes, 0);  // a new group
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD})
    sigaddset(&defaults, signal);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  pid_t started = 0;
  if (lead == SpawnLead::kGroup) g_forwarding.emplace(0);
  const int error =
      posix_spawnp(&started, program.c_str(), &actions, &attributes, argv.data(), environ);
  pid = error == 0 ? started : 0;
  if (lead == SpawnLead::kGroup) {
    if (error != 0) {
      g_forwarding.reset();
    } else {
      g_browser_pid = started;
      if (g_close_asked) ::kill(started, SIGTERM);  // asked while it was being started
    }
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

bool process_exists(ProcessId pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

std::string host_name() {
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) return {};
  return host;
}

void reap_in_background(ProcessId pid) {
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

GroupEnd wait_for_group(ProcessId leader, const HelperGrace& grace) {
  int status;
  if (!g_forwarding) g_forwarding.emplace(leader);
  try {
    status = wait_for(leader);
    end_group(leader, grace);  // the leader led its group: the group has the leader's pid
  } catch (...) {
    g_forwarding.reset();
    throw;
  }
  g_forwarding.reset();
  GroupEnd end;
  end.failed = WIFEXITED(status) && WEXITSTATUS(status) != 0;
  end.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
  return end;
}

}  // namespace avans::platform
