#include "shell/window.h"

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "common/utf8_path.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/installed_browser.h"
#include "shell/start_file.h"

namespace avans::shell {
namespace {

namespace fs = std::filesystem;

// A profile of this window alone. A fresh one at every start: a profile left locked by a
// browser that outlived a crash would make the next Chrome hand over to it and exit at once.
// It is marked in use while it lives, so that another start never takes it for a leftover;
// it is removed after the browser and all its helpers have ended.
class BrowserProfile {
 public:
  BrowserProfile() {
    const fs::path folder = platform::user_cache_folder();
    platform::make_private_folder(folder);
    int error = 0;
    path_ = platform::create_fresh_folder(folder, "profile-", error);
    if (path_.empty()) {
      throw std::runtime_error("Не удалось создать папку профиля браузера в " +
                               path_to_utf8(folder) + ": " +
                               std::generic_category().message(error));
    }
    lock_ = std::make_unique<platform::InUseMark>(path_);
  }
  ~BrowserProfile() {
    // The mark goes first: on Windows a folder under a mark cannot be removed.
    lock_.reset();
    std::error_code ignored;  // a profile left behind harms nothing; the call's result stands
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  std::unique_ptr<platform::InUseMark> lock_;
};

class StopServing {
 public:
  explicit StopServing(WebShell& shell) : shell_(shell) {}
  ~StopServing() { shell_.stop(); }

 private:
  WebShell& shell_;
};

}  // namespace

std::vector<std::string> browser_arguments(const std::string& app_url, const WindowOptions& options,
                                           const fs::path& profile_dir, bool as_root) {
  std::vector<std::string> args = {
      "--app=" + app_url,
      "--window-size=" + std::to_string(options.width) + "," + std::to_string(options.height)};
  args.insert(args.end(), options.switches.begin(), options.switches.end());
  args.push_back("--user-data-dir=" + path_to_utf8(profile_dir));
  args.push_back("--no-first-run");
  args.push_back("--no-default-browser-check");
  // The pages are Russian and read amounts and dates the Russian way; the browser's own
  // language (the desktop's, which may be English) must not decide how it shows or offers them.
  args.push_back("--lang=ru");
  args.push_back("--accept-lang=ru-RU,ru");
  if (as_root) args.push_back("--no-sandbox");
  return args;
}

void run_window(WebShell& shell, const WindowOptions& options, BrowserProcess& browser,
                const std::function<void()>& once_serving) {
  shell.start();
  const StopServing stop(shell);
  if (once_serving) once_serving();
  const StartFile start(shell.page_url(options.start_page));
  const BrowserProfile profile;
  browser.run(browser_arguments(start.url(), options, profile.path(), platform::running_as_root()));
}

}  // namespace avans::shell
