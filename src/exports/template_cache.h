// The templates the exports open, kept opened and checked between exports: reading and
// checking a template costs nearly as much as the rest of an export. A kept template serves again
// while its file is the same one, by device, inode, size, and modification and status change
// times to the nanosecond; a file replaced, rewritten or changed in its permissions is read anew.
// Each export gets a workbook of its own, parsed from the kept package, so that exports on several
// threads at once share nothing that they edit. Thread-safe.
#pragma once

#include <filesystem>
#include <memory>

#include "xlsx/xlsx_workbook.h"

namespace avans::exports {

// The template at `path`, opened (throws as xlsx::Workbook's constructor does).
std::unique_ptr<xlsx::Workbook> open_template(const std::filesystem::path& path);

}  // namespace avans::exports
