#include "shell/web_files.h"

#include <utility>

#include "common/utf8_path.h"
#include "platform/files.h"

namespace avans::shell {
namespace {

// A path made of plain names: no "..", ".", empty segment after the first, NUL or backslash.
bool plain_relative(std::string_view path) {
  if (path.find('\0') != std::string_view::npos || path.find('\\') != std::string_view::npos)
    return false;
  // "css/app.css" is checked as "css", then "app.css"; "a//b" fails on its empty middle segment.
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view segment = path.substr(0, slash);
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return true;
}

}  // namespace

WebFiles::WebFiles(const std::filesystem::path& root)
    : root_(platform::real_path(path_to_utf8(root))) {}

std::string WebFiles::content_type_of(std::string_view name) {
  static const std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".txt", "text/plain; charset=utf-8"},
  };
  // The comparison is case-sensitive: "a.PNG" gets the fallback type.
  for (const auto& [ext, type] : kTypes)
    if (name.ends_with(ext)) return std::string(type);
  return "application/octet-stream";
}

std::optional<WebFile> WebFiles::read(std::string_view url_path) const {
  if (root_.empty() || url_path.empty() || url_path.front() != '/') return std::nullopt;
  std::string relative(url_path.substr(1));
  if (relative.empty() || relative.back() == '/') relative += "index.html";
  if (!plain_relative(relative)) return std::nullopt;

  const std::string real = platform::real_path(root_ + "/" + relative);
  // The real path is the system's own: on Windows its parts are parted by "\\".
  constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);
  if (real.size() <= root_.size() + 1 || real.compare(0, root_.size(), root_) != 0 ||
      real[root_.size()] != kSeparator)
    return std::nullopt;
  // Read by its real path without following a link, so what is read is what was checked.
  WebFile file;
  if (!platform::read_plain_file(real, file.content)) return std::nullopt;
  file.content_type = content_type_of(real);
  return file;
}

}  // namespace avans::shell
