#include "shell/browser.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "common/utf8_path.h"
#include "platform/environment.h"
#include "testing/scoped_env.h"
#include "testing/scratch_folder.h"

namespace avans::shell {
namespace {

namespace fs = std::filesystem;

const std::vector<fs::path> kNoWellKnown;

class BrowserTest : public ::testing::Test {
 protected:
  // An executable script `name` in folder `dir` (under the scratch root) running `body`.
  fs::path script(const std::string& dir, const std::string& name, const std::string& body) {
    const fs::path path = root_ / dir / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  std::string read(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  // The scripts' own folder first, then the system's for the commands they run.
  void use_browser_folder() {
    setenv("PATH", (path_to_utf8(root_ / "bin") + ":/usr/bin:/bin").c_str(), 1);
  }

  // The pid a script wrote to `name`, once it is there.
  pid_t pid_in(const std::string& name) {
    const fs::path path = root_ / name;
    for (int i = 0; i < 6000 && read(path).empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return static_cast<pid_t>(std::stol(read(path)));
  }

  // Alive and not a zombie (an orphan that nobody has reaped yet has ended all the same).
  static bool running(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return false;
    const std::size_t name_end = stat.rfind(')');
    return name_end != std::string::npos && name_end + 2 < stat.size() && stat[name_end + 2] != 'Z';
  }

  testing::ScratchFolder scratch_{"browser"};
  const fs::path root_ = scratch_.path();
  // PATH as it was, given back after the test changed it.
  const testing::ScopedEnv saved_path_{"PATH", current_path()};

 private:
  static std::optional<std::string> current_path() { return platform::process_variable("PATH"); }
};

TEST_F(BrowserTest, RunsTheBrowserWithTheArgumentsAndWaitsForIt) {
  const fs::path out = root_ / "args";
  script("bin", "google-chrome", "sleep 0.3; printf '%s\\n' \"$@\" > " + path_to_utf8(out));
  use_browser_folder();
  SystemBrowser(kNoWellKnown).run({"--one", "two words", "--three=3"});
  EXPECT_EQ(read(out), "--one\ntwo words\n--three=3\n");  // written before run() returned
}

TEST_F(BrowserTest, FailureStatusOrNoBrowserFailsAndAKilledWindowDoesNot) {
  setenv("PATH", (root_ / "bin").c_str(), 1);
  EXPECT_THROW(SystemBrowser(kNoWellKnown).run({}), std::runtime_error);  // nothing to find

  script("bin", "google-chrome", "exit 3");
  EXPECT_THROW(SystemBrowser(kNoWellKnown).run({}), std::runtime_error);

  script("bin", "google-chrome", "kill -TERM $$; sleep 5");
  EXPECT_NO_THROW(SystemBrowser(kNoWellKnown).run({}));

  script("bin", "google-chrome", "exit 0");
  EXPECT_NO_THROW(SystemBrowser(kNoWellKnown).run({}));
}

// Chrome's helpers go on writing into the profile for a while after its main process has
// gone; the caller removes the profile as soon as run() returns.
TEST_F(BrowserTest, WaitsForHelpersThatOutliveTheMainProcess) {
  const fs::path log = root_ / "helper.log";
  script("bin", "google-chrome",
         "( trap '' TERM; for i in 1 2 3 4 5 6 7 8; do echo $i >> " + path_to_utf8(log) +
             "; sleep 0.05; done; echo done >> " + path_to_utf8(log) + " ) &\nexit 0");
  use_browser_folder();
  SystemBrowser(kNoWellKnown).run({});
  EXPECT_EQ(read(log), "1\n2\n3\n4\n5\n6\n7\n8\ndone\n");  // ended on its own, not cut short
}

TEST_F(BrowserTest, HelpersThatLingerPastTheGraceAreEnded) {
  // One ends on SIGTERM; the other ignores it and takes SIGKILL.
  script("bin", "google-chrome",
         "sleep 1000 & echo $! > " + path_to_utf8(root_ / "obeys") + "\n" +
             "( trap '' TERM; while :; do sleep 0.05; done ) & echo $! > " +
             path_to_utf8(root_ / "ignores") + "\nexit 0");
  use_browser_folder();
  const HelperGrace grace{std::chrono::milliseconds(100), std::chrono::milliseconds(300),
                          std::chrono::milliseconds(5000)};
  SystemBrowser(kNoWellKnown, grace).run({});
  EXPECT_FALSE(running(pid_in("obeys")));
  EXPECT_FALSE(running(pid_in("ignores")));
}

// SIGTERM to the program closes the window, and a close asked for does not sit out the grace.
TEST_F(BrowserTest, TerminationOfTheProgramClosesTheWindowAndEndsTheHelpers) {
  script("bin", "google-chrome",
         "sleep 1000 & echo $! > " + path_to_utf8(root_ / "helper") + "\n" +
             "trap 'exit 0' TERM\necho $$ > " + path_to_utf8(root_ / "main") +
             "\nwhile :; do sleep 0.05; done");
  use_browser_folder();
  std::thread terminate([&] {
    pid_in("main");
    ::kill(::getpid(), SIGTERM);
  });
  const auto started = std::chrono::steady_clock::now();
  const HelperGrace grace{std::chrono::seconds(600), std::chrono::seconds(2),
                          std::chrono::seconds(2)};
  EXPECT_NO_THROW(SystemBrowser(kNoWellKnown, grace).run({}));
  terminate.join();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(300));
  EXPECT_FALSE(running(pid_in("helper")));
}

}  // namespace
}  // namespace avans::shell
