// The Windows form of the process tests. The group's helpers are this test program started
// again, with AVANS_TEST_HELPER saying what it is to do (ProcessHelper.Acts): a leader that
// starts a helper and ends at once, a helper that writes a mark after a while.
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/environment.h"
#include "platform/process.h"
#include "testing/scratch_folder.h"

namespace avans::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using avans::testing::read_file;

std::string this_program() {
  wchar_t name[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, name, MAX_PATH);
  const std::u8string text = fs::path(name).u8string();
  return std::string(text.begin(), text.end());
}

std::string cmd() { return process_variable("ComSpec").value_or("C:\\windows\\system32\\cmd.exe"); }

// Starts this program as a helper doing `plan`: "late <ms> <mark>" writes the mark after a
// while; "leader <ms> <mark>" and "owner <ms> <mark>" start a late helper and end.
int spawn_helper(const std::string& plan, SpawnLead lead, ProcessId& pid) {
  SetEnvironmentVariableW(L"AVANS_TEST_HELPER",
                          std::filesystem::path(std::u8string(plan.begin(), plan.end())).c_str());
  const int error = spawn_quietly(this_program(), {"--gtest_filter=ProcessHelper.Acts"}, lead, pid);
  SetEnvironmentVariableW(L"AVANS_TEST_HELPER", nullptr);
  return error;
}

TEST(ProcessHelper, Acts) {
  const std::optional<std::string> plan = process_variable("AVANS_TEST_HELPER");
  if (!plan) GTEST_SKIP() << "started by the process tests only";
  std::istringstream words(*plan);
  std::string role, mark;
  int ms = 0;
  words >> role >> ms;
  std::getline(words >> std::ws, mark);
  if (role == "leader" || role == "owner") {
    // A leader's helper is in its group's job already; an owner's leads a job of its own, which
    // ends with the owner.
    const SpawnLead lead = role == "leader" ? SpawnLead::kSession : SpawnLead::kGroup;
    ProcessId helper = 0;
    spawn_helper("late " + std::to_string(ms) + " " + mark, lead, helper);
    std::this_thread::sleep_for(500ms);  // time for the helper to start
    ExitProcess(0);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  std::ofstream(fs::path(std::u8string(mark.begin(), mark.end())), std::ios::binary) << "done\n";
  ExitProcess(0);
}

TEST(Process, AProgramThatCannotStartGivesTheSystemsReason) {
  ProcessId pid = 0;
  EXPECT_EQ(spawn_quietly("no-such-program-of-avans", {}, SpawnLead::kSession, pid), ENOENT);
  EXPECT_EQ(spawn_quietly("C:\\no\\such\\program.exe", {}, SpawnLead::kGroup, pid), ENOENT);
}

TEST(Process, TellsWhetherAProcessRunsAndTheLeadersExit) {
  EXPECT_TRUE(process_exists(static_cast<ProcessId>(GetCurrentProcessId())));
  EXPECT_FALSE(host_name().empty());
  struct Case {
    const char* command;
    bool failed;
    int exit_code;
  } cases[] = {{"exit 0", false, 0}, {"exit 3", true, 3}};
  for (const Case& c : cases) {
    ProcessId pid = 0;
    ASSERT_EQ(spawn_quietly(cmd(), {"/c", c.command}, SpawnLead::kGroup, pid), 0);
    EXPECT_TRUE(process_exists(pid));  // not yet waited for: its id is still taken
    const GroupEnd end = wait_for_group(pid, {});
    EXPECT_EQ(end.failed, c.failed) << c.command;
    EXPECT_EQ(end.exit_code, c.exit_code) << c.command;
    EXPECT_FALSE(process_exists(pid));
  }
}

// Arguments reach the program as they were given, whatever spaces, quotes and backslashes
// they hold (the command line is one string on Windows, parsed again by the program).
TEST(Process, ArgumentsArriveWhole) {
  const avans::testing::ScratchFolder root("process");
  const fs::path mark = root.path() / L"метка с пробелом.txt";
  const std::u8string mark_text = mark.u8string();
  ProcessId pid = 0;
  ASSERT_EQ(spawn_helper("late 0 " + std::string(mark_text.begin(), mark_text.end()),
                         SpawnLead::kGroup, pid),
            0);
  wait_for_group(pid, {});
  EXPECT_EQ(read_file(mark), "done\n");
}

TEST(Process, WaitsForTheHelpersOfTheGroup) {
  const avans::testing::ScratchFolder root("process");
  const fs::path mark = root / "helper-done";
  const std::u8string mark_text = mark.u8string();
  ProcessId pid = 0;
  ASSERT_EQ(spawn_helper("leader 300 " + std::string(mark_text.begin(), mark_text.end()),
                         SpawnLead::kGroup, pid),
            0);
  wait_for_group(pid, {});
  EXPECT_EQ(read_file(mark), "done\n");
}

TEST(Process, EndsHelpersThatOutstayTheGrace) {
  const avans::testing::ScratchFolder root("process");
  const fs::path mark = root / "helper-done";
  const std::u8string mark_text = mark.u8string();
  ProcessId pid = 0;
  const auto began = std::chrono::steady_clock::now();
  ASSERT_EQ(spawn_helper("leader 30000 " + std::string(mark_text.begin(), mark_text.end()),
                         SpawnLead::kGroup, pid),
            0);
  wait_for_group(pid, HelperGrace{100ms, 200ms, 2000ms});
  EXPECT_LT(std::chrono::steady_clock::now() - began, 10s);
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(fs::exists(mark));
}

// The helpers of a window end with the program however it ends: the job's last handle closes.
TEST(Process, HelpersEndWithTheProgramThatStartedThem) {
  const avans::testing::ScratchFolder root("process");
  const fs::path mark = root / "helper-done";
  const std::u8string mark_text = mark.u8string();
  ProcessId owner = 0;
  ASSERT_EQ(spawn_helper("owner 1500 " + std::string(mark_text.begin(), mark_text.end()),
                         SpawnLead::kSession, owner),
            0);
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (process_exists(owner) && std::chrono::steady_clock::now() < until) {
    reap_in_background(owner);
    std::this_thread::sleep_for(50ms);
  }
  std::this_thread::sleep_for(2500ms);  // past the moment the helper would have written
  EXPECT_FALSE(fs::exists(mark));
}

}  // namespace
}  // namespace avans::platform
