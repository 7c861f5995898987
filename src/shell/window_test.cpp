/*
 * Runs run_window against a fake browser whose callback stands for the time the window is open.
 * Checks inside the callback see the start file, the profile folder and the web server in use;
 * checks after run_window returns or throws look for what it left behind. Paths pass between the
 * two stages through locals captured by reference. The last tests check the argument list and the
 * file URL as plain functions.
 */
#include "shell/window.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>

#include "shell/leftovers.h"
#include "shell/start_file.h"
#include "testing/scratch_user.h"

namespace avans::shell {
namespace {

namespace fs = std::filesystem;
using testing::mode_of;
using testing::read_file;
using testing::write_file;

// The window lasts as long as run(): it ends when the callback returns, and what the callback
// throws reaches run_window as the browser's own failure.
class FakeBrowser : public BrowserProcess {
 public:
  explicit FakeBrowser(std::function<void(const std::vector<std::string>&)> on_run)
      : on_run_(std::move(on_run)) {}
  void run(const std::vector<std::string>& args) override {
    runs_++;
    on_run_(args);
  }
  int runs_ = 0;

 private:
  std::function<void(const std::vector<std::string>&)> on_run_;
};

std::string after_prefix(const std::string& arg, const std::string& prefix) {
  EXPECT_TRUE(arg.starts_with(prefix)) << arg;
  return arg.substr(prefix.size());
}

class WindowTest : public testing::ScratchUser {
 protected:
  void SetUp() override {
    ScratchUser::SetUp();
    fs::create_directories(program_folder() / "web");
    write_file(program_folder() / "web" / "index_av.html", "<p>ok</p>");
  }
  fs::path cache() const { return home() / ".cache" / "avans"; }
};

TEST_F(WindowTest, OpensTheStartPageThroughAPrivateStartFileAndCleansUp) {
  // Port 0 asks for any free port, so the real number is read from shell.port() once the shell
  // serves.
  WebShell shell(program_folder() / "web", 0);
  shell.register_operation({"ping", 0, {}, [](const Arguments&) { return Json("pong"); }});
  std::vector<std::string> seen;
  fs::path start_file, profile;
  FakeBrowser browser([&](const std::vector<std::string>& args) {
    seen = args;
    // Root gets a ninth argument, --no-sandbox. A failed ASSERT leaves only this lambda;
    // run_window still carries on.
    ASSERT_EQ(args.size(), geteuid() == 0 ? 9u : 8u);
    const std::string app = after_prefix(args[0], "--app=file://");
    start_file = app;  // the scratch paths need no percent-encoding
    EXPECT_EQ(start_file.parent_path(), cache());
    EXPECT_EQ(mode_of(start_file), 0600u);
    EXPECT_EQ(mode_of(cache()), 0700u);
    const std::string page = read_file(start_file);
    // The quotes are part of the search, so an address with more text at its end would not match.
    EXPECT_NE(page.find("\"" + shell.page_url("index_av.html") + "\""), std::string::npos);
    profile = after_prefix(args[3], "--user-data-dir=");
    EXPECT_TRUE(fs::is_directory(profile));
    EXPECT_EQ(profile.parent_path(), cache());

    // The page's server answers while the window is open.
    httplib::Client client("127.0.0.1", shell.port());
    auto r = client.Post("/api/ping", {{"X-App-Token", shell.token()}}, "[]", "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "\"pong\"");
  });
  run_window(shell, WindowOptions{}, browser);
  // Had the browser not run, seen would be empty and the indexing below out of range.
  ASSERT_EQ(browser.runs_, 1);
  const std::vector<std::string> expected_tail = {"--window-size=1200,850", "--disable-http-cache"};
  EXPECT_EQ(std::vector<std::string>(seen.begin() + 1, seen.begin() + 3), expected_tail);
  EXPECT_EQ(seen[4], "--no-first-run");
  EXPECT_EQ(seen[5], "--no-default-browser-check");
  EXPECT_EQ(seen[6], "--lang=ru");
  if (geteuid() == 0) {
    EXPECT_EQ(seen[8], "--no-sandbox");
  }
  EXPECT_FALSE(fs::exists(start_file));
  EXPECT_FALSE(fs::exists(profile));
  httplib::Client client("127.0.0.1", shell.port());
  // The result is false only when no response came at all; an error status would still count as
  // true. So this shows that the server has stopped.
  EXPECT_FALSE(
      client.Post("/api/ping", {{"X-App-Token", shell.token()}}, "[]", "application/json"));
}

TEST_F(WindowTest, BrowserFailureIsTheWindowCallsFailureAndStillCleansUp) {
  WebShell shell(program_folder() / "web", 0);
  fs::path start_file;
  FakeBrowser browser([&](const std::vector<std::string>& args) {
    start_file = after_prefix(args[0], "--app=file://");
    throw std::runtime_error("no browser");
  });
  EXPECT_THROW(run_window(shell, WindowOptions{}, browser), std::runtime_error);
  EXPECT_FALSE(fs::exists(start_file));
  // Covers the profile too, whose path this test does not note. is_empty throws when the folder is
  // missing, so the folder itself has to stay.
  EXPECT_TRUE(fs::is_empty(cache()));
}

TEST_F(WindowTest, TakenPortFailsBeforeAnyBrowserStartsOrAnyCleaning) {
  WebShell holder(program_folder() / "web", 0);
  holder.start();
  WebShell shell(program_folder() / "web", holder.port());
  FakeBrowser browser([](const std::vector<std::string>&) {});
  bool cleaned = false;
  EXPECT_THROW(run_window(shell, WindowOptions{}, browser, [&] { cleaned = true; }),
               std::runtime_error);
  EXPECT_EQ(browser.runs_, 0);
  EXPECT_FALSE(cleaned);  // the files of the copy that holds the port are left alone
}

// Leftovers are cleaned once the port is ours and before the window's own files exist; those
// files, even when old, are no leftovers to another start while the window is open.
TEST_F(WindowTest, CleansWhileServingAndHoldsItsOwnFiles) {
  WebShell shell(program_folder() / "web", 0);
  shell.register_operation({"ping", 0, {}, [](const Arguments&) { return Json("pong"); }});
  std::vector<std::string> steps;
  fs::path start_file, profile;
  FakeBrowser browser([&](const std::vector<std::string>& args) {
    steps.push_back("browser");
    start_file = after_prefix(args[0], "--app=file://");
    profile = after_prefix(args[3], "--user-data-dir=");
    for (const fs::path& path : {start_file, profile}) {
      // old[0] is the access time and old[1] the modification time; both go back an hour.
      timespec old[2];
      ::clock_gettime(CLOCK_REALTIME, &old[0]);
      old[0].tv_sec -= 3600;
      old[1] = old[0];
      ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    }
    LeftoverPlaces places;
    places.cache_folder = cache();
    // Called as another start would call it, while run_window is still inside the browser's run().
    remove_leftovers(places);
    EXPECT_TRUE(fs::exists(start_file));
    EXPECT_TRUE(fs::is_directory(profile));
  });
  run_window(shell, WindowOptions{}, browser, [&] {
    steps.push_back("clean");
    httplib::Client client("127.0.0.1", shell.port());
    EXPECT_TRUE(
        client.Post("/api/ping", {{"X-App-Token", shell.token()}}, "[]", "application/json"));
  });
  // Comparing the whole list checks the order and that both steps happened exactly once.
  EXPECT_EQ(steps, (std::vector<std::string>{"clean", "browser"}));
  EXPECT_FALSE(fs::exists(start_file));
  EXPECT_FALSE(fs::exists(profile));
}

TEST(BrowserArguments, NoSandboxOnlyAsRoot) {
  const WindowOptions options;
  // Root is a parameter here, so both cases are checked whichever user runs the tests.
  const auto user = browser_arguments("file:///s.html", options, "/p", false);
  const std::vector<std::string> expected = {"--app=file:///s.html",
                                             "--window-size=1200,850",
                                             "--disable-http-cache",
                                             "--user-data-dir=/p",
                                             "--no-first-run",
                                             "--no-default-browser-check",
                                             "--lang=ru",
                                             "--accept-lang=ru-RU,ru"};
  EXPECT_EQ(user, expected);
  auto root = browser_arguments("file:///s.html", options, "/p", true);
  ASSERT_EQ(root.size(), expected.size() + 1);
  EXPECT_EQ(root.back(), "--no-sandbox");
}

TEST(FileUrl, PercentEncodesAllButPlainPathCharacters) {
  EXPECT_EQ(file_url("/home/u/.cache/avans/start-0a.html"),
            "file:///home/u/.cache/avans/start-0a.html");
  // Encoding goes byte by byte over the UTF-8 text: д is D0 B4 and becomes %D0%B4. A bare # or ?
  // would end the path in a URL, so they become %23 and %3F.
  EXPECT_EQ(file_url("/дом/a b#?%.html"), "file:///%D0%B4%D0%BE%D0%BC/a%20b%23%3F%25.html");
}

}  // namespace
}  // namespace avans::shell
