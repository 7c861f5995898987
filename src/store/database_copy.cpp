#include "store/database_copy.h"

#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <system_error>

#include "common/utf8_path.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "store/connection.h"
#include "store/database.h"

namespace avans::store {
namespace {

// The columns a copy must have for the program to work on it: each table's key and the
// columns the reports and their receipts are read by. The upgrade adds the rest.
constexpr const char* kRequired[][2] = {
    {"reports", "id"},          {"reports", "report_number"}, {"reports", "created_at"},
    {"receipts", "id"},         {"receipts", "report_id"},    {"receipts", "total_amount"},
    {"receipts", "items_json"}, {"receipts", "created_at"},   {"company", "id"},
    {"employees", "id"},        {"employees", "full_name"},
};

std::runtime_error damaged(const std::string& why) {
  return std::runtime_error("Копия повреждена или это не база данных программы: " + why);
}

}  // namespace

void copy_database(const std::filesystem::path& target) {
  Connection source;
  Connection copy(target);
  sqlite3_backup* backup = sqlite3_backup_init(copy.handle(), "main", source.handle(), "main");
  if (!backup) copy.raise(sqlite3_errcode(copy.handle()));
  // Every page in one step: the source is read in one read transaction, so the copy is one
  // state of it, and writers go on meanwhile (the log keeps their pages apart).
  const int rc = sqlite3_backup_step(backup, -1);
  sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) copy.raise(rc);
  // The copy keeps its own journal: a file on its own, with no log beside it to lose.
  copy.exec("PRAGMA journal_mode = DELETE");
}

void check_database_copy(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) throw damaged("файла базы данных нет");
  try {
    Connection db(file);
    // A file from elsewhere may bring a schema of its own: nothing in it runs functions of
    // ours while it is looked at.
    db.exec("PRAGMA trusted_schema = OFF");
    {
      Statement check(db, "PRAGMA integrity_check");
      if (!check.step()) throw damaged("проверка целостности не дала ответа");
      const Json verdict = check.column(0);
      if (verdict != "ok") throw damaged(verdict.is_string() ? verdict.get<std::string>() : "?");
    }
    for (const auto& [table, column] : kRequired) {
      Statement has(db, "SELECT count(*) FROM pragma_table_info(?) WHERE name = ?");
      has.bind(1, table).bind(2, column);
      if (!has.step() || has.column(0) != 1) {
        throw damaged(std::string("нет столбца ") + column + " таблицы " + table);
      }
    }
  } catch (const StoreError& e) {
    throw damaged(e.what());
  }
}

void put_database_in_place(const std::filesystem::path& copy) {
  const std::filesystem::path& db_path = platform::program_paths().db_path;
  // The caller's own connections, kept since its replacement began, hold the file open too
  // (Windows renames no file over one held open).
  close_kept_connections();
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    platform::remove_file(path_from_utf8(path_to_utf8(db_path) + suffix));
  }
  if (const int error = platform::rename_file(copy, db_path); error != 0) {
    throw std::runtime_error("Не удалось заменить " + path_to_utf8(db_path) + ": " +
                             std::generic_category().message(error));
  }
  init_db();
}

}  // namespace avans::store
