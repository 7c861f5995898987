#include "store/connection.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <limits>

#include "common/program_paths.h"

namespace avans {
namespace {

constexpr int kBusyWaitMs = 5000;
// No mutex of the engine's own: a connection lives inside one operation on one thread.
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;

std::string type_words(const Json& value) {
  switch (value.type()) {
    case Json::value_t::array:
      return "список";
    case Json::value_t::object:
      return "объект";
    case Json::value_t::binary:
      return "двоичные данные";
    case Json::value_t::string:
      return "текст";
    case Json::value_t::boolean:
      return "логическое значение";
    case Json::value_t::null:
      return "null";
    default:
      return "число";
  }
}

}  // namespace

Connection::Connection() : Connection(program_paths().db_path) {}

Connection::Connection(const std::filesystem::path& path) {
  // The database holds names, ИНН and amounts: the user's alone. The engine would create a
  // missing file 0644 (less the umask), and its journal files take the database file's mode,
  // so the file is made here first: empty, which the engine reads as an empty database, and
  // 0600. The umask is left alone: it belongs to the whole process, and other threads create
  // files at the same moment. An existing file is left to the engine.
  if (const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600); fd >= 0) {
    ::close(fd);
  }
  const int rc = sqlite3_open_v2(path.c_str(), &db_, kOpenFlags, nullptr);
  if (rc != SQLITE_OK) {
    // The engine hands back a handle even when opening fails; it carries the message.
    const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close(db_);
    db_ = nullptr;
    throw StoreError(rc & 0xff, message);
  }
  sqlite3_busy_timeout(db_, kBusyWaitMs);
  // Off is the engine's default; saying so guards against a build that turns it on, because
  // receipts may name reports that do not exist and report deletion removes receipts itself.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_FKEY, 0, nullptr);
}

Connection::~Connection() { sqlite3_close_v2(db_); }

void Connection::exec(const char* sql) {
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) raise(rc);
}

void Connection::raise(int rc) const { throw StoreError(rc & 0xff, sqlite3_errmsg(db_)); }

Statement::Statement(Connection& connection, std::string_view sql) : connection_(connection) {
  const int rc = sqlite3_prepare_v2(connection.handle(), sql.data(), static_cast<int>(sql.size()),
                                    &stmt_, nullptr);
  if (rc != SQLITE_OK) connection.raise(rc);
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::bind(int index, const Json& value, std::string_view field) {
  require_storable(value, field);
  int rc = SQLITE_OK;
  switch (value.type()) {
    case Json::value_t::null:
      rc = sqlite3_bind_null(stmt_, index);
      break;
    case Json::value_t::boolean:
      rc = sqlite3_bind_int(stmt_, index, value.get<bool>() ? 1 : 0);
      break;
    case Json::value_t::number_integer:
      rc = sqlite3_bind_int64(stmt_, index, value.get<std::int64_t>());
      break;
    case Json::value_t::number_unsigned: {
      const auto u = value.get<std::uint64_t>();
      // Beyond the engine's 64-bit signed integers a number can only be kept as a double.
      rc = u <= static_cast<std::uint64_t>(std::numeric_limits<sqlite3_int64>::max())
               ? sqlite3_bind_int64(stmt_, index, static_cast<sqlite3_int64>(u))
               : sqlite3_bind_double(stmt_, index, static_cast<double>(u));
      break;
    }
    case Json::value_t::number_float:
      rc = sqlite3_bind_double(stmt_, index, value.get<double>());
      break;
    case Json::value_t::string: {
      const auto& s = value.get_ref<const std::string&>();
      rc = sqlite3_bind_text64(stmt_, index, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      break;
    }
    default:
      break;  // refused by require_storable above
  }
  if (rc != SQLITE_OK) connection_.raise(rc);
  return *this;
}

bool Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  connection_.raise(rc);
}

void Statement::run() {
  while (step()) {
  }
}

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

Json Statement::column(int index) const {
  switch (sqlite3_column_type(stmt_, index)) {
    case SQLITE_INTEGER:
      return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, index));
    case SQLITE_FLOAT:
      return sqlite3_column_double(stmt_, index);
    case SQLITE_NULL:
      return nullptr;
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
      return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)));
    }
    default: {  // a blob, never written by the program, travels as its bytes
      const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_, index));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index));
      return bytes ? std::string(bytes, size) : std::string();
    }
  }
}

Json Statement::row() const {
  Json out = Json::object();
  auto& members = out.get_ref<Json::object_t&>();
  const int n = column_count();
  // Reserved up front: growing the member list copies every key and value already in it.
  members.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) members.emplace(sqlite3_column_name(stmt_, i), column(i));
  return out;
}

Json Statement::all_rows() {
  Json rows = Json::array();
  while (step()) rows.push_back(row());
  return rows;
}

Transaction::Transaction(Connection& connection) : connection_(connection) {
  connection_.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
  // Nothing to report from here: the failure that left the transaction open is already on its
  // way to the caller, and closing the connection would roll back in any case.
  if (open_) sqlite3_exec(connection_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
  connection_.exec("COMMIT");
  open_ = false;
}

void require_storable(const Json& value, std::string_view field) {
  if (!value.is_structured() && !value.is_binary()) return;
  std::string message = "Значение";
  if (!field.empty()) message += " поля «" + std::string(field) + "»";
  throw std::runtime_error(message + " нельзя сохранить в базе данных: " + type_words(value) +
                           " вместо текста, числа или null");
}

void require_map(const Json& data, std::string_view what) {
  if (data.is_object()) return;
  throw std::runtime_error(std::string(what) + ": ожидается объект JSON (поле → значение), а не " +
                           type_words(data));
}

}  // namespace avans
