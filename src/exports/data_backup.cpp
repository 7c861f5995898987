#include "exports/data_backup.h"

#include <zip.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/local_time.h"
#include "common/random_hex.h"
#include "common/utf8_path.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "store/connection.h"
#include "store/database_copy.h"
#include "xlsx/zip_archive.h"

namespace avans::exports {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kDatabaseEntry = "receipts.db";
constexpr std::string_view kPhotoFolder = "receipt_images/";
constexpr const char* kStagingName = "restore-staging";
constexpr const char* kReadyMark = "ready";
constexpr const char* kStagedPhotos = "receipt_images";
constexpr const char* kReplacedPhotos = "replaced_images";

// One backup or restore at a time: two would copy into and out of each other's files.
std::mutex& backup_mutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

std::unique_lock<std::mutex> one_at_a_time() {
  std::unique_lock<std::mutex> lock(backup_mutex(), std::try_to_lock);
  if (!lock.owns_lock())
    throw std::runtime_error("Резервная копия или восстановление уже выполняется: дождитесь конца");
  return lock;
}

// A photo's file name as the store names photos: the receipt's record identifier and a short
// extension, nothing that could name another folder.
bool is_photo_name(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot != 32 || name.size() < 34 || name.size() > 38) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    const bool letter = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (i < 32 ? !hex : (i != dot && !letter)) return false;
  }
  return true;
}

std::string system_message(int error) { return std::generic_category().message(error); }

std::string zip_error_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

std::vector<fs::path> photo_files(const fs::path& folder) {
  std::vector<fs::path> photos;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind;
    if (it->is_regular_file(kind) && is_photo_name(path_to_utf8(it->path().filename())))
      photos.push_back(it->path());
  }
  return photos;
}

// The backup's entries written by libzip, which streams each file from the disk (a store of
// years holds gigabytes of photos) and saves through a temporary file renamed into place.
void write_backup_zip(const fs::path& target, const fs::path& database) {
  int code = 0;
  zip_t* archive = zip_open(path_to_utf8(target).c_str(), ZIP_CREATE | ZIP_EXCL, &code);
  if (!archive) {
    throw std::runtime_error("Не удалось создать " + path_to_utf8(target) + ": " +
                             zip_error_text(code));
  }
  const auto add = [&](const fs::path& file, const std::string& name, bool deflate) {
    zip_source_t* source = zip_source_file(archive, path_to_utf8(file).c_str(), 0, -1);
    if (!source) return false;
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      return false;
    }
    const auto at = static_cast<zip_uint64_t>(index);
    return zip_set_file_compression(archive, at, deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                                    deflate ? 1 : 0) == 0;
  };
  bool ok = add(database, std::string(kDatabaseEntry), true);
  for (const fs::path& photo : photo_files(platform::program_paths().image_dir)) {
    if (!ok) break;
    ok = add(photo, std::string(kPhotoFolder) + path_to_utf8(photo.filename()), false);
  }
  if (ok && zip_close(archive) == 0) return;
  const std::string why = zip_strerror(archive);
  zip_discard(archive);
  throw std::runtime_error("Не удалось сохранить резервную копию " + path_to_utf8(target) + ": " +
                           why);
}

fs::path free_name(const fs::path& folder, const std::string& stem) {
  const std::string now = local_timestamp();  // YYYY-MM-DDTHH:MM:SS...
  const std::string moment = now.substr(0, 4) + now.substr(5, 2) + now.substr(8, 2) + "_" +
                             now.substr(11, 2) + now.substr(14, 2) + now.substr(17, 2);
  const std::string base = stem + "_" + moment;
  std::error_code ec;
  for (int n = 1;; ++n) {
    const fs::path name =
        folder / path_from_utf8(base + (n == 1 ? "" : "_" + std::to_string(n)) + ".zip");
    if (!fs::exists(name, ec)) return name;
  }
}

fs::path save_backup_unlocked(const fs::path& folder, const std::string& stem) {
  const platform::ProgramPaths& paths = platform::program_paths();
  platform::make_private_folder(paths.upload_dir);
  // The copy waits in the scratch folder while it is zipped, under a name of the uploads'
  // shape, so that a start removes it when a run was cut short.
  const fs::path copy = paths.upload_dir / path_from_utf8(random_hex(16) + ".db");
  struct Removed {
    fs::path path;
    ~Removed() { platform::remove_file(path); }
  } removed{copy};
  store::copy_database(copy);
  const fs::path target = free_name(folder, stem);
  write_backup_zip(target, copy);
  return target;
}

// What the zip holds, told apart before anything is unpacked.
struct BackupEntries {
  zip_uint64_t database = 0;
  std::vector<std::pair<zip_uint64_t, std::string>> photos;  // index, file name
};

std::runtime_error not_a_backup(const std::string& why) {
  return std::runtime_error("Это не резервная копия программы: " + why);
}

// Why libzip could not open the file, in the user's words for the usual causes.
std::string open_problem(int code) {
  switch (code) {
    case ZIP_ER_NOENT:
      return "файла нет";
    case ZIP_ER_NOZIP:
      return "файл не является архивом ZIP";
    case ZIP_ER_INCONS:
      return "архив повреждён";
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
      return "файл не читается (" + zip_error_text(code) + ")";
    default:
      return zip_error_text(code);
  }
}

BackupEntries backup_entries(zip_t* archive) {
  BackupEntries entries;
  bool database = false;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* raw = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    const std::string name = raw ? raw : "";
    // Only the entries a backup writes: their names lead nowhere but into the two places.
    if (xlsx::entry_name_problem(name)) throw not_a_backup("в архиве есть файл «" + name + "»");
    if (name == kDatabaseEntry && !database) {
      database = true;
      entries.database = index;
    } else if (name.rfind(kPhotoFolder, 0) == 0 &&
               is_photo_name(std::string_view(name).substr(kPhotoFolder.size()))) {
      entries.photos.emplace_back(index, name.substr(kPhotoFolder.size()));
    } else if (name != kPhotoFolder) {
      throw not_a_backup("в архиве есть файл «" + name + "»");
    }
  }
  if (!database) throw not_a_backup("в архиве нет базы данных receipts.db");
  // The sizes the archive declares (libzip refuses an entry that inflates past its own): what
  // the unpacked copy takes beside the data, and the copy of the data kept before it is
  // replaced, must fit on the disk, or the restore is refused before it writes anything.
  std::uint64_t unpacked = 0;
  const auto add_size = [&](zip_uint64_t index) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
      unpacked += st.size;
  };
  add_size(entries.database);
  for (const auto& photo : entries.photos) add_size(photo.first);
  std::error_code ec;
  const fs::space_info space = fs::space(platform::program_paths().base_dir, ec);
  if (!ec && space.available < unpacked + unpacked / 8) {
    throw std::runtime_error("Недостаточно места на диске, чтобы распаковать копию: нужно " +
                             std::to_string(unpacked / (1024 * 1024) + 1) + " МБ");
  }
  return entries;
}

// Unpacks one entry into the new file `target`, the user's alone, checking its CRC, and
// writes it to the disk.
void unpack(zip_t* archive, zip_uint64_t index, const fs::path& target) {
  const auto damaged = [&](const std::string& why) {
    return std::runtime_error("Копия повреждена: " + why);
  };
  if (const int error = platform::create_private_file(target, {}); error != 0) {
    throw std::runtime_error("Не удалось создать " + path_to_utf8(target) + ": " +
                             system_message(error));
  }
  zip_file_t* file = zip_fopen_index(archive, index, 0);
  if (!file) throw damaged(zip_strerror(archive));
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> guard(file, zip_fclose);
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
    if (n < 0) throw damaged(zip_error_strerror(zip_file_get_error(file)));
    if (n == 0) break;
    out.write(buffer.data(), static_cast<std::streamsize>(n));
  }
  out.close();
  if (!out) throw std::runtime_error("Не удалось записать " + path_to_utf8(target));
  if (const int rc = zip_fclose(guard.release()); rc != 0) throw damaged(zip_error_text(rc));
  if (const int error = platform::flush_file_to_disk(target); error != 0) {
    throw std::runtime_error("Не удалось записать " + path_to_utf8(target) + ": " +
                             system_message(error));
  }
}

fs::path staging_folder() { return platform::program_paths().base_dir / kStagingName; }

void rename_or_throw(const fs::path& from, const fs::path& to) {
  if (const int error = platform::rename_file(from, to); error != 0) {
    throw std::runtime_error("Не удалось переместить " + path_to_utf8(from) + " в " +
                             path_to_utf8(to) + ": " + system_message(error) +
                             ". Восстановление будет закончено при следующем запуске программы");
  }
}

// Moves the staged data into place. Each step looks at what is there first, so a run cut at
// any point is finished by running it again.
void finish_restore(const fs::path& staging) {
  const platform::ProgramPaths& paths = platform::program_paths();
  const fs::path staged_photos = staging / kStagedPhotos;
  const fs::path replaced_photos = staging / kReplacedPhotos;
  std::error_code ec;
  if (fs::exists(staged_photos, ec)) {
    if (fs::exists(paths.image_dir, ec)) {
      if (fs::exists(replaced_photos, ec)) {
        // The old photos are kept aside already; this folder was made again since, for
        // receipts of the data being replaced.
        fs::remove_all(paths.image_dir, ec);
      } else {
        rename_or_throw(paths.image_dir, replaced_photos);
      }
    }
    rename_or_throw(staged_photos, paths.image_dir);
  }
  const fs::path staged_database = staging / path_from_utf8(std::string(kDatabaseEntry));
  if (fs::exists(staged_database, ec)) store::put_database_in_place(staged_database);
  // The mark goes first: a folder without it is removed whole by the next start.
  platform::remove_file(staging / kReadyMark);
  fs::remove_all(staging, ec);
}

}  // namespace

fs::path save_backup(const fs::path& folder, const std::string& stem) {
  const auto lock = one_at_a_time();
  return save_backup_unlocked(folder, stem);
}

RestoreDone restore_backup(const fs::path& zip, const fs::path& folder) {
  const auto lock = one_at_a_time();
  int code = 0;
  zip_t* archive = zip_open(path_to_utf8(zip).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!archive) throw not_a_backup(open_problem(code));
  std::unique_ptr<zip_t, void (*)(zip_t*)> guard(archive, zip_discard);
  const BackupEntries entries = backup_entries(archive);

  const fs::path staging = staging_folder();
  std::error_code ec;
  if (fs::exists(staging / kReadyMark, ec)) {
    throw std::runtime_error(
        "Прошлое восстановление не закончено: перезапустите программу, оно закончится при запуске");
  }
  fs::remove_all(staging, ec);
  platform::make_private_folder(staging / kStagedPhotos);
  try {
    const fs::path database = staging / path_from_utf8(std::string(kDatabaseEntry));
    unpack(archive, entries.database, database);
    store::check_database_copy(database);
    for (const auto& [index, name] : entries.photos) {
      unpack(archive, index, staging / kStagedPhotos / path_from_utf8(name));
    }
  } catch (...) {
    fs::remove_all(staging, ec);
    throw;
  }
  guard.reset();

  RestoreDone done;
  {
    // No other operation works on the data from here to its replacement, so the copy of what
    // is replaced holds every change made before it.
    std::optional<store::FileReplacement> replacement;
    try {
      replacement.emplace(std::chrono::seconds(30));
      done.replaced_copy = save_backup_unlocked(folder, kReplacedStem);
      if (const int error = platform::create_private_file(staging / kReadyMark, "ready");
          error != 0) {
        throw std::runtime_error("Не удалось начать восстановление: " + system_message(error));
      }
      platform::flush_file_to_disk(staging / kReadyMark);
    } catch (...) {
      fs::remove_all(staging, ec);
      throw;
    }
    // From the mark on, the restore is finished here or by the next start.
    finish_restore(staging);
  }
  done.photos = static_cast<int>(photo_files(platform::program_paths().image_dir).size());
  return done;
}

void finish_interrupted_restore() {
  const fs::path staging = staging_folder();
  std::error_code ec;
  if (fs::exists(staging / kReadyMark, ec)) {
    finish_restore(staging);
  } else if (fs::exists(staging, ec)) {
    fs::remove_all(staging, ec);
  }
}

}  // namespace avans::exports
