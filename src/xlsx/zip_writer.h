// A new zip archive built in memory, entry by entry: an entry of another archive copied as its
// compressed bytes with the CRC and sizes that go with them, or new bytes deflated here
// (libdeflate at its fastest level: a saved sheet shrinks some 6:1 even so, in a fraction of
// zlib's time). Sizes and offsets stay within 4 GiB, as the reader's limits keep every workbook;
// more than 65,535 entries take the zip64 end records. A writer deflates with a compressor
// of its own for its lifetime, taken from those that ended writers left (any thread may use
// a writer, one at a time).
//
// A hand-written twin of libzip's writing, kept because it is some twice as fast as libzip on
// a workbook's parts and writes smaller archives (bench/zip). Whatever it writes must read back
// through libzip, with its consistency check, as the same entries in the same order: names byte
// for byte and each entry's bytes; the fuzz target zip_writer_fuzz holds it to that. libzip
// refuses a name marked UTF-8 that holds a control character other than tab, CR or LF, and
// such a name is marked here when the rest of it is UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct libdeflate_compressor;

namespace avans::xlsx {

// One entry of an archive as it stands in the file: its stored name, how its bytes are
// compressed, the CRC and sizes of the inflated data, its time as the archive's local time
// fields, and the compressed bytes themselves.
struct ZipRawEntry {
  std::string name;
  std::uint16_t method = 0;  // 0 stored, 8 deflated
  std::uint32_t crc = 0;
  std::uint64_t size = 0;
  std::uint16_t dos_time = 0;
  std::uint16_t dos_date = 0;
  std::string compressed;
  bool directory() const { return !name.empty() && name.back() == '/'; }
};

// The archive's time fields for a moment, in local time as zip tools read them.
void to_dos_time(std::int64_t unix_seconds, std::uint16_t& dos_time, std::uint16_t& dos_date);

class ZipWriter {
 public:
  ZipWriter();
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Copies the entry as it is: its compressed bytes are not looked into.
  void add_copy(const ZipRawEntry& entry);
  // Deflates `data` as a new entry dated now; a name ending in "/" is a folder (no data).
  void add_new(const std::string& name, std::string_view data);
  // The same, dated by the archive's time fields given.
  void add_new(const std::string& name, std::string_view data, std::uint16_t dos_time,
               std::uint16_t dos_date);
  // The archive's bytes: the entries in the order added, then the central directory. The
  // writer is spent after this.
  std::string finish();

 private:
  void add(const std::string& name, std::uint16_t method, std::uint32_t crc, std::uint64_t size,
           std::uint16_t dos_time, std::uint16_t dos_date, std::string_view compressed);

  ::libdeflate_compressor* compressor_ = nullptr;  // this writer's alone while it lives
  std::string out_;
  std::string central_;
  size_t central_at_ = 0;  // the last entry's place in central_
  std::uint64_t count_ = 0;
  std::uint16_t now_time_ = 0;
  std::uint16_t now_date_ = 0;
};

}  // namespace avans::xlsx
