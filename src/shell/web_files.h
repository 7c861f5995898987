// The pages' files as the web shell serves them: a URL path maps to a regular file whose real
// path (every link followed) lies inside the web folder, and to its content type. A link that
// leads out of the folder, a folder, a device or a name with ".." is not served, so nothing but
// the pages can be read through the server, whatever someone puts into the web folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace avans::shell {

struct WebFile {
  std::string content;
  std::string content_type;
};

class WebFiles {
 public:
  // `root` is resolved once; a missing root serves nothing.
  explicit WebFiles(const std::filesystem::path& root);

  // The file for a percent-decoded URL path ("/css/app.css"; "/" and "/dir/" mean their
  // index.html), or nullopt when none may be served.
  std::optional<WebFile> read(std::string_view url_path) const;

  static std::string content_type_of(std::string_view file_name);

 private:
  std::string root_;  // real path, without a trailing slash
};

}  // namespace avans::shell
