// The program's zip writer held to libzip: entries written by ZipWriter, read back by libzip,
// (opened with its consistency check: local headers agree with the central directory) must come
// out as they went in: the same count, names byte for byte, in the order added, and
// each entry's bytes (none for a folder, a name ending in "/"). The input is the entries,
// "name\0data\0name\0data..."; its first byte picks, bit by bit in turn, which entries go in as
// copies of stored bytes (add_copy, method 0 with their CRC) rather than deflated (add_new).
#include <libdeflate.h>
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "xlsx/zip_writer.h"

namespace {

struct Entry {
  std::string name;
  std::string data;
};

bool has_control(std::string_view name) {
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r' && c != '\n') return true;
  }
  return false;
}

std::vector<Entry> entries_of(std::string_view parts) {
  std::vector<Entry> entries;
  std::set<std::string> names;
  while (!parts.empty()) {
    const std::size_t name_end = std::min(parts.find('\0'), parts.size());
    std::string name(parts.substr(0, name_end));
    parts.remove_prefix(std::min(parts.size(), name_end + 1));
    const std::size_t data_end = std::min(parts.find('\0'), parts.size());
    std::string data(parts.substr(0, data_end));
    parts.remove_prefix(std::min(parts.size(), data_end + 1));
    // libzip's consistency check refuses an archive with a name twice, so each name goes in
    // once; and libzip refuses a name marked UTF-8 that holds a control character other than
    // tab, CR or LF, which the writer marks when the rest is UTF-8: such names are left out.
    if (name.empty() || has_control(name) || !names.insert(name).second) continue;
    if (name.back() == '/') data.clear();
    entries.push_back({std::move(name), std::move(data)});
  }
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t copies = data[0];
  const std::vector<Entry> entries =
      entries_of(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

  avans::xlsx::ZipWriter writer;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if ((copies >> (i % 8)) & 1) {
      avans::xlsx::ZipRawEntry raw;
      raw.name = e.name;
      raw.method = 0;
      raw.crc = libdeflate_crc32(0, e.data.data(), e.data.size());
      raw.size = e.data.size();
      raw.compressed = e.data;
      writer.add_copy(raw);
    } else {
      writer.add_new(e.name, e.data);
    }
  }
  const std::string archive = writer.finish();

  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
  FUZZ_CHECK(source != nullptr);
  zip_t* zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  FUZZ_CHECK(zip != nullptr);
  FUZZ_CHECK(zip_get_num_entries(zip, 0) == static_cast<zip_int64_t>(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const char* name = zip_get_name(zip, i, ZIP_FL_ENC_RAW);
    FUZZ_CHECK(name != nullptr && entries[i].name == name);
    zip_file_t* file = zip_fopen_index(zip, i, 0);
    FUZZ_CHECK(file != nullptr);
    // Read to the end, where libzip checks the entry's CRC: a read that fails is a broken entry.
    std::string read;
    char buffer[4096];
    zip_int64_t got = 0;
    while ((got = zip_fread(file, buffer, sizeof buffer)) > 0) {
      read.append(buffer, static_cast<std::size_t>(got));
    }
    FUZZ_CHECK(got == 0);
    FUZZ_CHECK(read == entries[i].data);
    FUZZ_CHECK(zip_fclose(file) == 0);
  }
  zip_discard(zip);
  return 0;
}
