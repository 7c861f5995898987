#include "shell/start_file.h"

#include <stdexcept>
#include <system_error>

#include "common/percent_encoding.h"
#include "common/random_hex.h"
#include "common/utf8_path.h"
#include "platform/environment.h"
#include "platform/files.h"

namespace avans::shell {
namespace {

namespace fs = std::filesystem;

// The window follows the script at once; the refresh and the link are for a browser that
// runs no script on local files.
std::string page_for(const std::string& url) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
         "<meta http-equiv=\"refresh\" content=\"0; url=" +
         url +
         "\">\n"
         "<title>Авансовый отчёт</title></head>\n"
         "<body><script>location.replace(\"" +
         url +
         "\");</script>\n"
         "<a href=\"" +
         url + "\">" + url + "</a></body></html>\n";
}

fs::path new_start_path() {
  const std::string hex = random_hex(8);
  const fs::path folder = platform::user_cache_folder();
  platform::make_private_folder(folder);
  return folder / path_from_utf8("start-" + hex + ".html");
}

[[noreturn]] void fail(const fs::path& path, int error) {
  throw std::runtime_error("Не удалось записать стартовую страницу " + path_to_utf8(path) + ": " +
                           std::generic_category().message(error));
}

// Returns `path`, so that the file is written before the members that follow are made.
fs::path write_private(const fs::path& path, const std::string& text) {
  if (const int error = platform::create_private_file(path, text)) fail(path, error);
  return path;
}

}  // namespace

StartFile::StartFile(const std::string& target_url)
    : path_(write_private(new_start_path(), page_for(target_url))),
      lock_(std::make_unique<platform::InUseMark>(path_)) {}

StartFile::~StartFile() {
  // The mark goes first: on Windows a file held open under it cannot be removed.
  lock_.reset();
  platform::remove_file(path_);
}

std::string StartFile::url() const { return file_url(path_); }

std::string file_url(const fs::path& path) {
  // A URL's path has forward slashes and starts with one, a drive letter after it
  // (file:///C:/...).
  const std::u8string generic = path.generic_u8string();
  std::string text(generic.begin(), generic.end());
  if (!text.starts_with('/')) text.insert(0, 1, '/');
  return "file://" + percent_encode(text, "/");
}

}  // namespace avans::shell
