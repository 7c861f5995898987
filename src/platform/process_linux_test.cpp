#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/utf8_path.h"
#include "platform/process.h"
#include "testing/scratch_folder.h"

namespace avans::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using avans::testing::read_file;

GroupEnd run_group(const std::string& script, const HelperGrace& grace = {}) {
  ProcessId pid = 0;
  EXPECT_EQ(spawn_quietly("/bin/sh", {"-c", script}, SpawnLead::kGroup, pid), 0);
  return wait_for_group(pid, grace);
}

TEST(Process, AProgramThatCannotStartGivesTheSystemsReason) {
  ProcessId pid = 0;
  EXPECT_EQ(spawn_quietly("no-such-program-of-avans", {}, SpawnLead::kSession, pid), ENOENT);
  EXPECT_EQ(spawn_quietly("/no/such/program", {}, SpawnLead::kGroup, pid), ENOENT);
}

TEST(Process, TellsWhetherAProcessRuns) {
  EXPECT_TRUE(process_exists(1));  // the system's first process, not our child
  ProcessId pid = 0;
  ASSERT_EQ(spawn_quietly("/bin/sh", {"-c", "exit 0"}, SpawnLead::kGroup, pid), 0);
  EXPECT_TRUE(process_exists(pid));  // ended but not yet reaped: its id is still taken
  wait_for_group(pid, {});
  EXPECT_FALSE(process_exists(pid));
  EXPECT_FALSE(host_name().empty());
}

// A termination that comes once the window is started but before it is waited for is passed on
// to it, as one during the wait is: this test program would end here otherwise.
TEST(Process, ATerminationBeforeTheWaitIsPassedOnToTheWindow) {
  ProcessId pid = 0;
  ASSERT_EQ(
      spawn_quietly("/bin/sh", {"-c", "while :; do sleep 0.05; done"}, SpawnLead::kGroup, pid), 0);
  ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
  const GroupEnd end = wait_for_group(pid, {});  // ends only if the window got the termination
  EXPECT_FALSE(end.failed);
  EXPECT_FALSE(process_exists(pid));
}

TEST(Process, TheLeadersExitIsTold) {
  struct Case {
    const char* script;
    bool failed;
    int exit_code;
  } cases[] = {
      {"exit 0", false, 0},
      {"exit 3", true, 3},
      {"kill -TERM $$", false, 0},  // ended by a signal: a closed window, no failure
  };
  for (const Case& c : cases) {
    const GroupEnd end = run_group(c.script);
    EXPECT_EQ(end.failed, c.failed) << c.script;
    EXPECT_EQ(end.exit_code, c.exit_code) << c.script;
  }
}

TEST(Process, WaitsForTheHelpersOfTheGroup) {
  const avans::testing::ScratchFolder root("process");
  const fs::path mark = root / "helper-done";
  // The leader ends at once; its helper writes the mark a moment later.
  run_group("(sleep 0.3; echo done > '" + path_to_utf8(mark) + "') & exit 0");
  EXPECT_EQ(read_file(mark), "done\n");
}

TEST(Process, EndsHelpersThatOutstayTheGrace) {
  const avans::testing::ScratchFolder root("process");
  const fs::path mark = root / "helper-done";
  const auto began = std::chrono::steady_clock::now();
  run_group("(trap '' TERM; sleep 30; echo late > '" + path_to_utf8(mark) + "') & exit 0",
            HelperGrace{100ms, 200ms, 2000ms});
  // Past the grace the helper was asked to end, ignored it and was killed.
  EXPECT_LT(std::chrono::steady_clock::now() - began, 10s);
  EXPECT_FALSE(fs::exists(mark));
}

}  // namespace
}  // namespace avans::platform
