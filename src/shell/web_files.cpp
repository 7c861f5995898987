/*
 * Turns a URL path into the bytes and content type of a regular file below one root folder. The
 * text of the path is checked first, then the real path it resolves to, because a link's target
 * does not show in the text. The file is opened, examined and read through a single descriptor, so
 * the type and size checked belong to the file that is read. Every refusal looks the same to the
 * caller: nullopt.
 */
#include "shell/web_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <utility>

namespace avans {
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

// Returns an empty string when the path cannot be resolved, for instance because nothing exists
// there.
std::string real_path(const std::string& path) {
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved)) return {};
  return resolved;
}

// read() may return fewer bytes than asked, hence the loop. End of file before `size` means the
// file shrank after fstat(), and that fails instead of giving a short body.
bool read_whole(int fd, std::size_t size, std::string& out) {
  out.resize(size);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, out.data() + got, size - got);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

WebFiles::WebFiles(const std::filesystem::path& root) : root_(real_path(root.string())) {}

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

  const std::string real = real_path(root_ + "/" + relative);
  // With the root "/srv/web", the path "/srv/web2/a" shares the first 8 characters but has '2'
  // where the slash must be, so it is refused. The size test comes first: it rejects an unresolved
  // (empty) path and keeps the index in range.
  if (real.size() <= root_.size() + 1 || real.compare(0, root_.size(), root_) != 0 ||
      real[root_.size()] != '/')
    return std::nullopt;
  // Opened by its real path without following a link, so what is read is what was checked.
  const int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  WebFile file;
  // A folder can be opened for reading too, and O_NONBLOCK keeps a FIFO from blocking the open, so
  // the type is checked here. The && order fills `st` before it is used.
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                  read_whole(fd, static_cast<std::size_t>(st.st_size), file.content);
  ::close(fd);
  if (!ok) return std::nullopt;
  file.content_type = content_type_of(real);
  return file;
}

}  // namespace avans
