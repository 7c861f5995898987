#include "exports/template_cache.h"

#include <list>
#include <mutex>
#include <optional>
#include <string>

#include "common/utf8_path.h"
#include "platform/files.h"

namespace avans::exports {
namespace {

// A few templates at most are ever used (Excel.xlsx, the shipped one, one the caller names),
// and a real template is some tens of kilobytes; a huge one is not worth holding.
constexpr size_t kKeptTemplates = 4;
constexpr std::uint64_t kKeptBytes = std::uint64_t{16} << 20;

// A kept template is good while its file is in this state: the status change time is part of
// it, so a file made unreadable since fails as it would unkept.
using FileIdentity = platform::PlainFileVersion;

std::optional<FileIdentity> identity_of(const std::filesystem::path& path) {
  return platform::plain_file_version(path);
}

struct Kept {
  std::string path;
  FileIdentity identity;
  std::shared_ptr<const xlsx::WorkbookPackage> package;
};

struct Cache {
  std::mutex mutex;
  std::list<Kept> kept;  // the latest used first
};

Cache& cache() {
  static Cache c;
  return c;
}

std::shared_ptr<const xlsx::WorkbookPackage> find_kept(const std::string& path,
                                                       const FileIdentity& identity) {
  Cache& c = cache();
  std::lock_guard lock(c.mutex);
  for (auto it = c.kept.begin(); it != c.kept.end(); ++it) {
    if (it->path != path) continue;
    if (!(it->identity == identity)) return nullptr;
    c.kept.splice(c.kept.begin(), c.kept, it);
    return it->package;
  }
  return nullptr;
}

void keep(const std::string& path, const FileIdentity& identity,
          std::shared_ptr<const xlsx::WorkbookPackage> package) {
  Cache& c = cache();
  std::lock_guard lock(c.mutex);
  c.kept.remove_if([&](const Kept& k) { return k.path == path; });
  if (package->held_bytes() > kKeptBytes) return;
  c.kept.push_front({path, identity, std::move(package)});
  if (c.kept.size() > kKeptTemplates) c.kept.pop_back();
}

}  // namespace

std::unique_ptr<xlsx::Workbook> open_template(const std::filesystem::path& path) {
  // Taken before the file is read: should it be replaced in between, the package kept is the
  // newer file under the older identity, which the next export finds changed and reads anew.
  const auto identity = identity_of(path);
  if (identity) {
    if (auto package = find_kept(path_to_utf8(path), *identity)) {
      return std::make_unique<xlsx::Workbook>(std::move(package));
    }
  }
  auto workbook = std::make_unique<xlsx::Workbook>(path);
  if (identity) keep(path_to_utf8(path), *identity, workbook->package());
  return workbook;
}

}  // namespace avans::exports
