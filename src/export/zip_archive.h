// The zip container of a workbook (libzip). Reading: entries by their stored name, looked up
// the way Excel resolves part names (case-insensitive, "\" read as "/"), with every entry's
// CRC checked. Writing: a new archive in memory in which entries left alone are copied with
// their compressed bytes unchanged and edited parts are deflated afresh; then the bytes go to a
// temporary file in the target folder that is renamed over the final name.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace avans::xlsx {

class ZipReader {
 public:
  // Throws XlsxError when the file is missing, unreadable or not a zip archive.
  explicit ZipReader(const std::filesystem::path& path);
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  size_t size() const { return names_.size(); }
  // The entry's name as stored in the archive.
  const std::string& name(size_t index) const { return names_[index]; }
  // The entry for a part name ("xl/workbook.xml", with or without a leading "/").
  std::optional<size_t> find(std::string_view part_name) const;
  // The entry's uncompressed bytes; throws XlsxError on a damaged entry (bad CRC, bad data).
  std::string read(size_t index) const;
  // Reads every entry once so that a damaged one is found before anything is written; the
  // bytes are kept for read().
  void verify_all() const;

  struct zip* handle() const {
    return archive_;
  }
  const std::string& display_name() const { return display_name_; }

 private:
  std::string read_entry(size_t index) const;

  struct zip* archive_ = nullptr;
  std::vector<std::string> names_;
  mutable std::vector<std::optional<std::string>> verified_;
  std::string display_name_;
};

// One entry of a new archive: a copy of a source entry, or new bytes.
struct ZipOutputEntry {
  std::string name;
  std::optional<size_t> source_index;  // copied unchanged from the source archive
  std::string data;                    // used when there is no source index
};

// The bytes of a new archive holding `entries` in their order.
std::string build_zip(const ZipReader& source, const std::vector<ZipOutputEntry>& entries);

// Writes `bytes` to a temporary file beside `target` and renames it over `target`. Throws
// SaveRefusedError when the system refuses for lack of permission, XlsxError for every other
// failure; the temporary file never stays behind.
void write_file_replacing(const std::filesystem::path& target, std::string_view bytes);

// A part name in the form used to compare names: no leading "/", "/" as separator, ASCII
// letters in lower case.
std::string normalized_part_name(std::string_view name);

}  // namespace avans::xlsx
