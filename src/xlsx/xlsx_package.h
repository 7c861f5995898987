// A workbook file as the editing holds it once opened and checked, all in memory: every zip
// entry as it stands in the file (each saved copy takes it so, unless its part was edited), the
// text of each part that the opening read, and the shared strings. Nothing in it changes once
// made, so one package serves any number of workbooks at once, on any threads: each parses the
// parts it edits into a document of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "xlsx/zip_writer.h"

namespace avans::xlsx {

struct WorkbookPackage {
  std::string display_name;  // the file's name, for messages
  std::vector<ZipRawEntry> entries;
  std::vector<std::string> normalized_names;  // normalized_part_name of each entry
  // The inflated text of each part the opening read, by normalized part name.
  std::unordered_map<std::string, std::string> part_texts;
  std::vector<std::string> shared_strings;

  // The entry for a part name, looked up as ZipReader::find does.
  std::optional<size_t> find(std::string_view part_name) const;
  // The bytes held, roughly: what keeping the package costs.
  std::uint64_t held_bytes() const;
};

}  // namespace avans::xlsx
