// The template reader on a user's workbook file. The first byte picks what the rest is:
//  - even: the file's bytes as they are (the zip container itself: its records, sizes, names);
//  - odd: the parts of a workbook, "name\0text\0name\0text...", put into a sound zip here, so
//    that the XML of the parts is what is fuzzed rather than the compressed bytes.
// A file that opens is then read (every content cell, the merged ranges, the print area),
// edited as the export edits a template (text in a free cell, rows inserted), saved, and the
// saved copy must open again. Refusals must be XlsxError; anything else escapes and is a crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "fuzz_check.h"
#include "xlsx/xlsx_errors.h"
#include "xlsx/xlsx_workbook.h"
#include "xlsx/zip_writer.h"

namespace {

// The two files of a run, in memory where the system has a folder for it; removed when the run
// ends (libFuzzer ends by exit(), which runs this destructor).
struct Scratch {
  std::filesystem::path input = path("in"), saved = path("saved");
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove(input, ignored);
    std::filesystem::remove(saved, ignored);
  }
  static std::filesystem::path path(const char* what) {
    const std::filesystem::path dir =
        std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    return dir / ("avans-fuzz-" + std::to_string(getpid()) + "-" + what + ".xlsx");
  }
};

std::string zip_of_parts(std::string_view parts) {
  avans::xlsx::ZipWriter zip;
  while (!parts.empty()) {
    const std::size_t name_end = std::min(parts.find('\0'), parts.size());
    const std::string name(parts.substr(0, name_end));
    parts.remove_prefix(std::min(parts.size(), name_end + 1));
    const std::size_t text_end = std::min(parts.find('\0'), parts.size());
    if (!name.empty()) zip.add_new(name, parts.substr(0, text_end));
    parts.remove_prefix(std::min(parts.size(), text_end + 1));
  }
  return zip.finish();
}

void write(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const Scratch scratch;
  const std::filesystem::path& input = scratch.input;
  const std::filesystem::path& saved = scratch.saved;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  write(input, data[0] & 1 ? zip_of_parts(rest) : std::string(rest));

  std::string bytes;
  try {
    avans::xlsx::Workbook book(input);
    avans::xlsx::Worksheet& sheet = book.active_sheet();
    for (const avans::xlsx::CellRef& ref : sheet.content_cell_refs()) {
      (void)sheet.value(ref.row, ref.column);
    }
    (void)book.defined_range("_xlnm.Print_Area");
    const int row = sheet.max_row() + 1;
    if (row < 1'000'000) {
      sheet.set_text(row, 1, "Проверка <&>");
      sheet.set_number(row, 2, 1234.5);
      if (row > 2) book.insert_rows(2, 1 + data[0] % 3);
    }
    bytes = book.to_bytes();
  } catch (const avans::xlsx::XlsxError&) {
    return 0;
  }
  write(saved, bytes);
  try {
    avans::xlsx::Workbook again(saved);
  } catch (const avans::xlsx::XlsxError& e) {
    std::fprintf(stderr, "the saved copy does not open: %s\n", e.what());
    std::abort();
  }
  return 0;
}
