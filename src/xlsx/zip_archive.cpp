#include "xlsx/zip_archive.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "common/utf8_path.h"
#include "platform/atomic_file.h"
#include "xlsx/xlsx_errors.h"
#include "xlsx/xlsx_xml.h"

namespace avans::xlsx {
namespace {

std::string zip_message(zip_error_t* error) { return zip_error_strerror(error); }

std::string describe_open_error(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_message(&error);
  zip_error_fini(&error);
  return text;
}

// "256 МиБ" for a whole number of mebibytes, else bytes.
std::string size_text(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  if (bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " МиБ";
  return std::to_string(bytes) + " байт";
}

// The save's failure in this layer's words. Only a refusal for lack of permission, or a target
// the user made read-only, is a SaveRefusedError, which a caller may answer with another name;
// a read-only file system is final like any other failure, since no other name would help.
[[noreturn]] void throw_save_error(const platform::AtomicSaveError& e,
                                   const std::filesystem::path& target) {
  const int error = e.step() == platform::AtomicSaveStep::kCheck ? EACCES : e.error_number();
  const char* what = e.step() == platform::AtomicSaveStep::kWrite ? "Не удалось записать файл"
                                                                  : "Не удалось сохранить файл";
  const std::string message =
      std::string(what) + " «" + path_to_utf8(target) + "»: " + std::strerror(error);
  if (error == EACCES || error == EPERM) throw SaveRefusedError(message);
  throw XlsxError(message);
}

}  // namespace

std::string normalized_part_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    if (c == '\\') c = '/';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    out += c;
  }
  while (!out.empty() && out.front() == '/') out.erase(out.begin());
  return out;
}

namespace {

// "..", and what Windows reads as "..": it drops the dots and spaces that end a name ("... ").
bool parent_segment(std::string_view segment) {
  if (segment.find_first_not_of(". ") != std::string_view::npos) return false;
  return segment.find("..") != std::string_view::npos;
}

}  // namespace

std::optional<std::string> entry_name_problem(std::string_view name) {
  // libzip already reads a NUL in a name as a space; the rule stands for any other source.
  if (name.find('\0') != std::string_view::npos) return "содержит нулевой символ";
  if (!name.empty() && (name.front() == '/' || name.front() == '\\')) {
    return "задает абсолютный путь";
  }
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (name.size() >= 2 && letter(name[0]) && name[1] == ':') return "начинается с буквы диска";
  size_t i = 0;
  while (i <= name.size()) {
    const size_t end = std::min(name.find_first_of("/\\", i), name.size());
    if (parent_segment(name.substr(i, end - i))) return "выводит из папки книги через «..»";
    i = end + 1;
  }
  return std::nullopt;
}

ZipReader::ZipReader(const std::filesystem::path& path, const ZipLimits& limits)
    : limits_(limits), display_name_(path_to_utf8(path.filename())) {
  int code = 0;
  archive_ = zip_open(path_to_utf8(path).c_str(), ZIP_RDONLY, &code);
  if (!archive_) {
    if (code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS) {
      throw XlsxError("Файл «" + display_name_ +
                      "» не является книгой Excel (XLSX): это не zip-архив или архив повреждён");
    }
    throw XlsxError("Не удалось открыть книгу «" + display_name_ +
                    "»: " + describe_open_error(code));
  }
  // Names and declared sizes are refused before a byte is inflated; the destructor does not
  // run for a constructor that throws, so the archive is let go here.
  try {
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    std::uint64_t declared_total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
      const auto index = static_cast<zip_uint64_t>(i);
      const char* raw = zip_get_name(archive_, index, ZIP_FL_ENC_RAW);
      Entry entry;
      entry.name = raw ? raw : "";
      if (const auto problem = entry_name_problem(entry.name)) {
        refuse("имя части «" + entry.name + "» " + *problem);
      }
      zip_stat_t st;
      zip_stat_init(&st);
      if (zip_stat_index(archive_, index, 0, &st) == 0) {
        if (st.valid & ZIP_STAT_SIZE) entry.size = st.size;
        if (st.valid & ZIP_STAT_COMP_SIZE) entry.comp_size = st.comp_size;
      }
      check_declared(entry);
      declared_total += entry.size;
      if (declared_total > limits_.total_bytes) {
        refuse("все части вместе в распакованном виде больше " + size_text(limits_.total_bytes));
      }
      entries_.push_back(std::move(entry));
    }
  } catch (...) {
    zip_discard(archive_);
    throw;
  }
}

ZipReader::~ZipReader() {
  if (archive_) zip_discard(archive_);
}

void ZipReader::refuse(const std::string& reason) const {
  throw UnsafeWorkbookError(
      "Книга «" + display_name_ + "» повреждена или слишком велика: " + reason, reason);
}

void ZipReader::check_declared(const Entry& e) const {
  const std::uint64_t bytes = e.size;
  if (bytes > limits_.entry_bytes) {
    refuse("часть «" + e.name + "» в распакованном виде больше " + size_text(limits_.entry_bytes));
  }
  // Divided rather than multiplied: a lying compressed size could overflow the product.
  if (bytes > limits_.ratio_from_bytes && e.comp_size < bytes / limits_.ratio) {
    refuse("часть «" + e.name + "» сжата более чем в " + std::to_string(limits_.ratio) +
           " раз, как zip-бомба");
  }
}

std::optional<size_t> ZipReader::find(std::string_view part_name) const {
  const std::string wanted = normalized_part_name(part_name);
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (normalized_part_name(entries_[i].name) == wanted) return i;
  }
  return std::nullopt;
}

std::string ZipReader::read(size_t index) const {
  std::string data;
  // The declared size is within the limits (the constructor saw to it), so it is safe to ask.
  data.reserve(static_cast<size_t>(entries_[index].size));
  stream_entry(index, &data);
  return data;
}

void ZipReader::verify_unread() const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    const std::string& name = entries_[i].name;
    if (entries_[i].checked || (!name.empty() && name.back() == '/')) continue;
    stream_entry(i, nullptr);
  }
}

void ZipReader::stream_entry(size_t index, std::string* sink) const {
  Entry& entry = entries_[index];
  const auto fail = [&](const std::string& why) -> XlsxError {
    return XlsxError("Книга «" + display_name_ + "» повреждена: часть «" + entry.name +
                     "» не читается (" + why + ")");
  };
  zip_file_t* file = zip_fopen_index(archive_, index, 0);
  if (!file) throw fail(zip_strerror(archive_));
  // Closed on every way out; a refusal leaves before the close's own check below.
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> guard(file, zip_fclose);
  DoctypeScan doctype;
  std::uint64_t inflated = 0;
  char buf[65536];
  for (;;) {
    const zip_int64_t n = zip_fread(file, buf, sizeof buf);
    if (n < 0) throw fail(zip_error_strerror(zip_file_get_error(file)));
    if (n == 0) break;
    const std::string_view chunk(buf, static_cast<size_t>(n));
    inflated += chunk.size();
    // libzip compares the length with the declared size only at the end, after inflating
    // whatever the entry holds; counting here stops a lying entry at the first chunk too many.
    // Held to its declared size, an entry also keeps every limit the declarations kept.
    if (inflated > entry.size) {
      refuse("часть «" + entry.name + "» длиннее, чем указано в архиве");
    }
    if (!doctype.done()) {
      doctype.feed(chunk);
      if (doctype.found()) refuse("часть «" + entry.name + "» содержит объявление DOCTYPE");
    }
    if (sink) sink->append(chunk);
  }
  // libzip checks the CRC as the data ends; a mismatch can also surface at close.
  if (const int rc = zip_fclose(guard.release()); rc != 0) throw fail(describe_open_error(rc));
  entry.checked = true;
}

ZipRawEntry ZipReader::raw(size_t index) const {
  const Entry& entry = entries_[index];
  ZipRawEntry out;
  out.name = entry.name;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive_, index, 0, &st) != 0) {
    throw XlsxError("Книга «" + display_name_ + "» повреждена: часть «" + entry.name +
                    "» не читается (" + zip_strerror(archive_) + ")");
  }
  out.method = (st.valid & ZIP_STAT_COMP_METHOD) ? st.comp_method : ZIP_CM_STORE;
  out.crc = (st.valid & ZIP_STAT_CRC) ? st.crc : 0;
  out.size = entry.size;
  to_dos_time((st.valid & ZIP_STAT_MTIME) ? st.mtime : 0, out.dos_time, out.dos_date);
  if (out.directory() || entry.comp_size == 0) return out;
  zip_file_t* file = zip_fopen_index(archive_, index, ZIP_FL_COMPRESSED);
  if (!file) {
    throw XlsxError("Книга «" + display_name_ + "» повреждена: часть «" + entry.name +
                    "» не читается (" + zip_strerror(archive_) + ")");
  }
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> guard(file, zip_fclose);
  out.compressed.resize(static_cast<size_t>(entry.comp_size));
  const zip_int64_t n = zip_fread(file, out.compressed.data(), out.compressed.size());
  if (n != static_cast<zip_int64_t>(out.compressed.size())) {
    throw XlsxError("Книга «" + display_name_ + "» повреждена: часть «" + entry.name +
                    "» короче, чем указано в архиве");
  }
  return out;
}

void write_file_replacing(const std::filesystem::path& target, std::string_view bytes) {
  try {
    // 0666 less the umask, as any new file of the user's. A workbook saved here is an export,
    // which the program can make again from its store: its flush is left to the system.
    platform::AtomicFile file(target, 0666, platform::AtomicFlush::kBySystem);
    file.write(bytes);
    file.commit();
  } catch (const platform::AtomicSaveError& e) {
    throw_save_error(e, target);
  }
}

}  // namespace avans::xlsx
