/*
 * Reads the entries of a zip archive, assembles a new archive in memory and puts finished bytes on
 * disk. ZipReader lists the entry names once, and the positions in that list are the indexes that
 * its lookups and reads use. build_zip takes new parts from memory and carries others over from an
 * open reader by index, so the reader has to stay alive during the call. write_file_replacing is
 * independent of both and swaps a complete file into place. Failures surface as XlsxError, with
 * SaveRefusedError for a refused permission.
 */
#include "export/zip_archive.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "common/record_id.h"
#include "export/read_only_target.h"
#include "export/xlsx_errors.h"

namespace avans::xlsx {
namespace {

std::string zip_message(zip_error_t* error) { return zip_error_strerror(error); }

// The message is copied before zip_error_fini, since the string libzip returns belongs to the
// error object.
std::string describe_open_error(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_message(&error);
  zip_error_fini(&error);
  return text;
}

struct SourceDeleter {
  void operator()(zip_source_t* s) const { zip_source_free(s); }
};

// Parts written anew are deflated for speed: XML shrinks well even so, and libzip's own default
// (the best compression) costs several times the time of the whole rest of an export.
constexpr zip_uint32_t kDeflateLevel = 1;

bool permission_errno(int e) { return e == EACCES || e == EPERM; }

// The error code comes in as an argument because later calls, cleanup among them, may overwrite
// errno.
[[noreturn]] void throw_file_error(const std::string& what, const std::filesystem::path& path,
                                   int e) {
  const std::string message = what + " «" + path.string() + "»: " + std::strerror(e);
  if (permission_errno(e)) throw SaveRefusedError(message);
  throw XlsxError(message);
}

// One write may take fewer bytes than offered, so the view is advanced by what was accepted until
// it is empty. A signal before any byte was written just repeats the call.
void write_all(int fd, std::string_view bytes, const std::filesystem::path& path) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw_file_error("Не удалось записать файл", path, errno);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

// Gives names that differ only in slash style, leading slashes or ASCII case the same key:
// "\xl\Workbook.XML" becomes "xl/workbook.xml". Bytes outside ASCII pass through unchanged.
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

ZipReader::ZipReader(const std::filesystem::path& path) : display_name_(path.filename().string()) {
  int code = 0;
  archive_ = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (!archive_) {
    if (code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS) {
      throw XlsxError("Файл «" + display_name_ +
                      "» не является книгой Excel (XLSX): это не zip-архив или архив повреждён");
    }
    throw XlsxError("Не удалось открыть книгу «" + display_name_ +
                    "»: " + describe_open_error(code));
  }
  const zip_int64_t count = zip_get_num_entries(archive_, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    // A missing name is still stored, as empty text, so that positions in names_ keep matching
    // libzip's indexes.
    names_.emplace_back(name ? name : "");
  }
}

ZipReader::~ZipReader() {
  // Discarding closes the archive without writing anything back.
  if (archive_) zip_discard(archive_);
}

// Both sides are normalized before comparing; when several entries share a normalized name, the
// first one wins.
std::optional<size_t> ZipReader::find(std::string_view part_name) const {
  const std::string wanted = normalized_part_name(part_name);
  for (size_t i = 0; i < names_.size(); ++i) {
    if (normalized_part_name(names_[i]) == wanted) return i;
  }
  return std::nullopt;
}

// Until verify_all has run, verified_ is empty and the entry is read from the archive. Afterwards
// the caller gets a copy of the kept bytes.
std::string ZipReader::read(size_t index) const {
  if (index < verified_.size() && verified_[index]) return *verified_[index];
  return read_entry(index);
}

std::string ZipReader::read_entry(size_t index) const {
  const auto fail = [&](const std::string& why) -> XlsxError {
    return XlsxError("Книга «" + display_name_ + "» повреждена: часть «" + names_[index] +
                     "» не читается (" + why + ")");
  };
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive_, index, 0, &st) != 0) throw fail(zip_strerror(archive_));
  zip_file_t* file = zip_fopen_index(archive_, index, 0);
  if (!file) throw fail(zip_strerror(archive_));
  std::string data;
  // The recorded size only reserves memory; the loop below reads until libzip reports the end of
  // the data.
  if (st.valid & ZIP_STAT_SIZE) data.reserve(static_cast<size_t>(st.size));
  char buf[65536];
  for (;;) {
    const zip_int64_t n = zip_fread(file, buf, sizeof buf);
    if (n < 0) {
      const std::string why = zip_error_strerror(zip_file_get_error(file));
      zip_fclose(file);
      throw fail(why);
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  // libzip checks the CRC when the data ends; a mismatch can also surface at close.
  if (const int rc = zip_fclose(file); rc != 0) throw fail(describe_open_error(rc));
  return data;
}

// Reads every entry except folders and keeps the contents, so the whole unpacked book stays in
// memory. The first unreadable entry throws, leaving those before it kept.
void ZipReader::verify_all() const {
  verified_.assign(names_.size(), std::nullopt);
  for (size_t i = 0; i < names_.size(); ++i) {
    if (!names_[i].empty() && names_[i].back() == '/') continue;
    verified_[i] = read_entry(i);
  }
}

std::string build_zip(const ZipReader& source, const std::vector<ZipOutputEntry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  std::unique_ptr<zip_source_t, SourceDeleter> buffer(
      zip_source_buffer_create(nullptr, 0, 0, &error));
  if (!buffer) throw XlsxError("Не удалось собрать книгу: " + zip_message(&error));
  zip_source_keep(buffer.get());  // the archive's close must leave the bytes to us
  zip_t* out = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
  if (!out) {
    throw XlsxError("Не удалось собрать книгу: " + zip_message(&error));
  }
  // The error text is built before zip_discard frees the archive it is read from.
  const auto fail = [&](const std::string& what) -> XlsxError {
    XlsxError e("Не удалось собрать книгу (" + what + "): " + zip_strerror(out));
    zip_discard(out);
    return e;
  };
  for (const auto& entry : entries) {
    if (!entry.name.empty() && entry.name.back() == '/') {
      if (zip_dir_add(out, entry.name.c_str(), ZIP_FL_ENC_GUESS) < 0) throw fail(entry.name);
      continue;
    }
    // libzip fetches the data only at zip_close, so both the source archive and the entries' bytes
    // must stay unchanged until then. The zero passed for the buffer leaves those bytes owned by
    // the entry.
    zip_source_t* src = entry.source_index
                            ? zip_source_zip(out, source.handle(), *entry.source_index, 0, 0, -1)
                            : zip_source_buffer(out, entry.data.data(), entry.data.size(), 0);
    if (!src) throw fail(entry.name);
    const zip_int64_t index = zip_file_add(out, entry.name.c_str(), src, ZIP_FL_ENC_GUESS);
    if (index < 0) {
      // The archive takes over the source only when the add succeeds, so it is freed by hand just
      // here.
      zip_source_free(src);
      throw fail(entry.name);
    }
    // A stored entry (images often are) must stay stored, or libzip would deflate it afresh.
    zip_int32_t method = ZIP_CM_DEFLATE;
    if (entry.source_index) {
      zip_stat_t st;
      zip_stat_init(&st);
      zip_stat_index(source.handle(), *entry.source_index, 0, &st);
      method = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_STORE ? ZIP_CM_STORE
                                                                                   : ZIP_CM_DEFAULT;
    }
    zip_set_file_compression(out, static_cast<zip_uint64_t>(index), method, kDeflateLevel);
  }
  // The archive is actually written here. A failed close leaves it open, which is why fail can
  // still read its error and discard it; after a successful close the handle is gone.
  if (zip_close(out) != 0) throw fail("запись архива");

  // The reference kept earlier lets the buffer outlive the archive, so the finished bytes can be
  // read back from it.
  if (zip_source_open(buffer.get()) != 0) {
    throw XlsxError("Не удалось собрать книгу: " +
                    std::string(zip_error_strerror(zip_source_error(buffer.get()))));
  }
  std::string bytes;
  char buf[65536];
  for (;;) {
    const zip_int64_t n = zip_source_read(buffer.get(), buf, sizeof buf);
    if (n < 0) {
      zip_source_close(buffer.get());
      throw XlsxError("Не удалось собрать книгу: ошибка чтения буфера");
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  zip_source_close(buffer.get());
  return bytes;
}

// Writes a temporary file in the target's own folder, because rename replaces a file in one step
// only within one file system. Failures before the rename leave the old target as it was. Rename
// goes by the folder's permissions, not the file's, so a read-only target is refused up front.
void write_file_replacing(const std::filesystem::path& target, std::string_view bytes) {
  if (is_read_only_target(target)) throw_file_error("Не удалось сохранить файл", target, EACCES);
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  // A short name of its own: one built from the final name could outgrow the folder's name
  // limit where the final name still fits.
  const std::filesystem::path temp = folder / ("." + new_record_id() + ".xlsx.tmp");
  // 0666 less the umask, as any new file of the user's.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) throw_file_error("Не удалось сохранить файл", target, errno);
  try {
    write_all(fd, bytes, target);
    // On disk before the rename, so the final name never points at a half-written file.
    if (::fsync(fd) != 0) throw_file_error("Не удалось записать файл", target, errno);
  } catch (...) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  // Some file systems report a failed write only at close, so the result is checked before the
  // rename. The descriptor is not closed again on failure.
  if (::close(fd) != 0) {
    const int e = errno;
    ::unlink(temp.c_str());
    throw_file_error("Не удалось записать файл", target, e);
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    // Saved first, since unlink may change errno.
    const int e = errno;
    ::unlink(temp.c_str());
    throw_file_error("Не удалось сохранить файл", target, e);
  }
}

}  // namespace avans::xlsx
