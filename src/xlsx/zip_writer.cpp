#include "xlsx/zip_writer.h"

#include <libdeflate.h>

#include <ctime>
#include <limits>
#include <mutex>
#include <vector>

#include "common/utf8.h"
#include "xlsx/xlsx_errors.h"

namespace avans::xlsx {
namespace {

constexpr int kDeflateLevel = 1;
constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t kMax16 = std::numeric_limits<std::uint16_t>::max();
// Version 2.0 (deflate) is needed to read an entry; the zip64 end records need 4.5.
constexpr std::uint16_t kVersionNeeded = 20;
constexpr std::uint16_t kVersionZip64 = 45;
// Made on Unix, by a writer of version 3.0: the external attributes below are Unix modes.
constexpr std::uint16_t kVersionMadeBy = (3 << 8) | 30;
constexpr std::uint32_t kFileAttributes = 0100644u << 16;
constexpr std::uint32_t kFolderAttributes = (040755u << 16) | 0x10;  // 0x10: a DOS folder
constexpr std::uint16_t kUtf8Name = 0x800;

void put16(std::string& out, std::uint64_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, std::uint64_t v) {
  put16(out, v & 0xFFFF);
  put16(out, (v >> 16) & 0xFFFF);
}
void patch32(std::string& out, size_t at, std::uint64_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Where the compressed size stands in a local header and in a central directory entry.
constexpr size_t kLocalCompressedSize = 18;
constexpr size_t kCentralCompressedSize = 20;

void put64(std::string& out, std::uint64_t v) {
  put32(out, v & 0xFFFFFFFF);
  put32(out, v >> 32);
}

// A name that is UTF-8 beyond ASCII is marked so; plain ASCII needs no mark, and other bytes
// (an old tool's code page, an overlong form, a surrogate) are left for the reader to take as
// they come.
bool marks_utf8(std::string_view name) {
  bool beyond_ascii = false;
  for (const char c : name) beyond_ascii |= static_cast<unsigned char>(c) >= 0x80;
  return beyond_ascii && is_utf8(name);
}

[[noreturn]] void too_big() { throw XlsxError("Не удалось собрать книгу: архив больше 4 ГиБ"); }

}  // namespace

void to_dos_time(std::int64_t unix_seconds, std::uint16_t& dos_time, std::uint16_t& dos_date) {
  const std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  if (tm.tm_year < 80) {  // the fields start in 1980
    tm = std::tm{};
    tm.tm_year = 80;
    tm.tm_mday = 1;
  }
  dos_time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  dos_date =
      static_cast<std::uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

namespace {

// The compressors of writers that ended, for the next ones: a compressor's tables are some
// hundreds of kilobytes, which a fresh allocation would have the system zero for every save.
// Not kept per thread: a thread's object with a destructor crashes at thread exit where
// thread-local storage is emulated (mingw), and the exports run on short-lived threads too.
// As many stay as writers ran at once, up to a bound above the program's export workers.
class KeptCompressors {
 public:
  libdeflate_compressor* take() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!idle_.empty()) {
        libdeflate_compressor* kept = idle_.back();
        idle_.pop_back();
        return kept;
      }
    }
    libdeflate_compressor* made = libdeflate_alloc_compressor(kDeflateLevel);
    if (!made) throw XlsxError("Не удалось собрать книгу: не хватает памяти");
    return made;
  }

  void give_back(libdeflate_compressor* compressor) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (idle_.size() < kKept) {
        idle_.push_back(compressor);
        return;
      }
    }
    libdeflate_free_compressor(compressor);
  }

 private:
  static constexpr std::size_t kKept = 16;
  std::mutex mutex_;
  std::vector<libdeflate_compressor*> idle_;
};

// Never destroyed: a writer on another thread may still end while the program exits.
KeptCompressors& kept_compressors() {
  static auto* kept = new KeptCompressors;
  return *kept;
}

}  // namespace

ZipWriter::ZipWriter() : compressor_(kept_compressors().take()) {
  to_dos_time(std::time(nullptr), now_time_, now_date_);
}

ZipWriter::~ZipWriter() { kept_compressors().give_back(compressor_); }

void ZipWriter::add_copy(const ZipRawEntry& entry) {
  add(entry.name, entry.method, entry.crc, entry.size, entry.dos_time, entry.dos_date,
      entry.compressed);
}

void ZipWriter::add_new(const std::string& name, std::string_view data) {
  add_new(name, data, now_time_, now_date_);
}

void ZipWriter::add_new(const std::string& name, std::string_view data, std::uint16_t dos_time,
                        std::uint16_t dos_date) {
  if (!name.empty() && name.back() == '/') {
    add(name, 0, 0, 0, dos_time, dos_date, {});
    return;
  }
  // Deflated straight into the archive after its header, whose compressed size is then set.
  const std::uint32_t crc = libdeflate_crc32(0, data.data(), data.size());
  const size_t header_at = out_.size();
  add(name, 8, crc, data.size(), dos_time, dos_date, {});
  const size_t data_at = out_.size();
  const size_t bound = libdeflate_deflate_compress_bound(compressor_, data.size());
  out_.resize(data_at + bound);
  const size_t n =
      libdeflate_deflate_compress(compressor_, data.data(), data.size(), &out_[data_at], bound);
  if (n == 0) throw XlsxError("Не удалось собрать книгу: часть «" + name + "» не сжимается");
  out_.resize(data_at + n);
  if (n > kMax32) too_big();
  patch32(out_, header_at + kLocalCompressedSize, n);
  patch32(central_, central_at_ + kCentralCompressedSize, n);
}

void ZipWriter::add(const std::string& name, std::uint16_t method, std::uint32_t crc,
                    std::uint64_t size, std::uint16_t dos_time, std::uint16_t dos_date,
                    std::string_view compressed) {
  const std::uint64_t offset = out_.size();
  if (size > kMax32 || compressed.size() > kMax32 || offset > kMax32 || name.size() > kMax16) {
    too_big();
  }
  const bool folder = !name.empty() && name.back() == '/';
  const std::uint16_t flags = marks_utf8(name) ? kUtf8Name : 0;
  central_at_ = central_.size();

  put32(out_, 0x04034b50);
  put16(out_, kVersionNeeded);
  put16(out_, flags);
  put16(out_, method);
  put16(out_, dos_time);
  put16(out_, dos_date);
  put32(out_, crc);
  put32(out_, compressed.size());
  put32(out_, size);
  put16(out_, name.size());
  put16(out_, 0);  // no extra fields
  out_ += name;
  out_.append(compressed);

  put32(central_, 0x02014b50);
  put16(central_, kVersionMadeBy);
  put16(central_, kVersionNeeded);
  put16(central_, flags);
  put16(central_, method);
  put16(central_, dos_time);
  put16(central_, dos_date);
  put32(central_, crc);
  put32(central_, compressed.size());
  put32(central_, size);
  put16(central_, name.size());
  put16(central_, 0);  // extra fields
  put16(central_, 0);  // comment
  put16(central_, 0);  // disk
  put16(central_, 0);  // internal attributes
  put32(central_, folder ? kFolderAttributes : kFileAttributes);
  put32(central_, offset);
  central_ += name;
  ++count_;
}

std::string ZipWriter::finish() {
  const std::uint64_t central_offset = out_.size();
  const std::uint64_t central_size = central_.size();
  if (central_offset > kMax32 || central_size > kMax32) too_big();
  out_ += central_;
  central_.clear();
  central_.shrink_to_fit();
  const bool zip64 = count_ > kMax16 - 1;  // 0xFFFF itself says "see the zip64 record"
  if (zip64) {
    const std::uint64_t record_offset = out_.size();
    put32(out_, 0x06064b50);
    put64(out_, 44);  // the record's size after this field
    put16(out_, kVersionMadeBy);
    put16(out_, kVersionZip64);
    put32(out_, 0);  // this disk
    put32(out_, 0);  // the central directory's disk
    put64(out_, count_);
    put64(out_, count_);
    put64(out_, central_size);
    put64(out_, central_offset);
    put32(out_, 0x07064b50);  // the locator
    put32(out_, 0);
    put64(out_, record_offset);
    put32(out_, 1);  // disks
  }
  const std::uint64_t short_count = zip64 ? kMax16 : count_;
  put32(out_, 0x06054b50);
  put16(out_, 0);
  put16(out_, 0);
  put16(out_, short_count);
  put16(out_, short_count);
  put32(out_, central_size);
  put32(out_, central_offset);
  put16(out_, 0);  // comment
  return std::move(out_);
}

}  // namespace avans::xlsx
