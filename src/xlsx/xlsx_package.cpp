/*
 * Finds the zip entry that holds a part and adds up the memory an opened package takes.
 */
#include "xlsx/xlsx_package.h"

#include "xlsx/zip_archive.h"

namespace avans::xlsx {

std::optional<size_t> WorkbookPackage::find(std::string_view part_name) const {
  const std::string wanted = normalized_part_name(part_name);
  for (size_t i = 0; i < normalized_names.size(); ++i) {
    // The position also serves `entries`, since the two lists run in parallel; the first match
    // wins.
    if (normalized_names[i] == wanted) return i;
  }
  return std::nullopt;
}

std::uint64_t WorkbookPackage::held_bytes() const {
  std::uint64_t n = 0;
  for (const auto& e : entries) n += e.name.size() + e.compressed.size();
  for (const auto& [name, text] : part_texts) n += name.size() + text.size();
  for (const auto& s : shared_strings) n += s.size() + sizeof s;
  return n;
}

}  // namespace avans::xlsx
