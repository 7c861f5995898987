// The zip container of a workbook (libzip). Reading: entries by their stored name, looked up
// the way Excel resolves part names (case-insensitive, "\" read as "/"), with every entry's
// CRC checked, and each entry's compressed bytes for a copy (ZipWriter writes the new archive).
// Saving: the bytes go to a temporary file in the target folder that is renamed over the final
// name.
//
// The workbook is the user's own file and may be hostile, so the reader refuses what would
// exhaust memory or time (an entry or the whole too large once inflated, a zip bomb's ratio)
// and what would plant a trap in the saved copy (an entry name leading out of the folder it is
// unpacked into, a DOCTYPE), all before anything is written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xlsx/zip_writer.h"

struct zip;

namespace avans::xlsx {

// How far a workbook may inflate. An advance report's form is a few kilobytes of XML; the
// figures leave room for any real workbook a user may keep as a template (a sheet of a million
// rows is some 100 MiB of XML) while bounding what a small hostile file can cost:
// - 256 MiB for one entry: a part we parse is held whole and its DOM takes a few times more;
// - 1 GiB for all entries together: every entry is inflated once to check its CRC, and 1 GiB
//   is already a second or two of inflating;
// - a ratio above 200:1 for an entry over 8 MiB is a bomb: workbook XML compresses some
//   10-25:1 (20:1 at most among the real workbooks of our test corpus), while deflated zeros
//   reach 1000:1. Smaller entries may have any ratio, since they cost little.
// The caps are checked on the sizes the archive declares, before anything is inflated; an entry
// that then inflates to more than its declared size is refused at once, since a declaration
// can lie, so the caps hold for the real bytes as well.
struct ZipLimits {
  std::uint64_t entry_bytes = std::uint64_t{256} << 20;
  std::uint64_t total_bytes = std::uint64_t{1} << 30;
  std::uint64_t ratio = 200;
  std::uint64_t ratio_from_bytes = std::uint64_t{8} << 20;
};

// Why an entry name is refused for the saved copy, or nullopt when it is fine: absolute (from
// "/" or "\"), with a drive letter ("C:"), with a ".." segment ("\" counts as a separator, as
// in Excel and on Windows, and "..." or ".. " count as "..", since Windows drops the dots and
// spaces that end a name) or with a NUL. A plain "\" separator is kept: Excel reads such
// files, and unpacking one never leaves the target folder.
std::optional<std::string> entry_name_problem(std::string_view name);

class ZipReader {
 public:
  // Throws XlsxError when the file is missing, unreadable or not a zip archive, and
  // UnsafeWorkbookError when an entry's name or declared size is refused.
  explicit ZipReader(const std::filesystem::path& path, const ZipLimits& limits = {});
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  size_t size() const { return entries_.size(); }
  // The entry's name as stored in the archive.
  const std::string& name(size_t index) const { return entries_[index].name; }
  // The entry for a part name ("xl/workbook.xml", with or without a leading "/").
  std::optional<size_t> find(std::string_view part_name) const;
  // The entry's uncompressed bytes; throws XlsxError on a damaged entry (bad CRC, bad data),
  // UnsafeWorkbookError when it inflates beyond the limits or holds a DOCTYPE.
  std::string read(size_t index) const;
  // Inflates every entry not yet read, keeping none of it, so that a damaged or hostile one is
  // found before anything is written; throws as read() does.
  void verify_unread() const;
  // The entry as it stands in the file, its bytes still compressed; throws XlsxError when they
  // cannot be read.
  ZipRawEntry raw(size_t index) const;

  const std::string& display_name() const { return display_name_; }

 private:
  struct Entry {
    std::string name;
    std::uint64_t size = 0;       // declared inflated size
    std::uint64_t comp_size = 0;  // declared compressed size
    bool checked = false;         // inflated once, CRC and limits held
  };

  // Inflates the entry in chunks handed to `sink` (none: the bytes are only checked).
  void stream_entry(size_t index, std::string* sink) const;
  // Refuses an entry whose declared sizes break the limits of one entry or of the ratio.
  void check_declared(const Entry& entry) const;
  [[noreturn]] void refuse(const std::string& reason) const;

  struct zip* archive_ = nullptr;
  ZipLimits limits_;
  mutable std::vector<Entry> entries_;
  std::string display_name_;
};

// Writes `bytes` to a temporary file beside `target` and renames it over `target` (AtomicFile,
// the flush left to the system: what is saved here is an export).
// Throws SaveRefusedError when the system refuses for lack of permission or `target` exists and
// may not be written, XlsxError for every other failure; the temporary file never stays behind.
void write_file_replacing(const std::filesystem::path& target, std::string_view bytes);

// A part name in the form used to compare names: no leading "/", "/" as separator, ASCII
// letters in lower case.
std::string normalized_part_name(std::string_view name);

}  // namespace avans::xlsx
