#include "store/connection.h"

#include <sqlite3.h>

#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/utf8_path.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "store/receipt_keys.h"

namespace avans::store {
namespace {

constexpr int kBusyWaitMs = 5000;
// No mutex of the engine's own: a connection serves one operation on one thread at a time.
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

using platform::FileIdentity;

// `path` is UTF-8 text, as the connections keep it.
FileIdentity identity_of(const std::string& path) {
  return platform::file_identity(path_from_utf8(path));
}

}  // namespace

struct OpenDatabase {
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>()(text);
    }
  };

  std::string path;  // UTF-8, as the engine takes it
  sqlite3* db = nullptr;
  // The file at `path` when the engine opened it.
  FileIdentity file;
  // Prepared statements not in use, by their SQL text.
  std::unordered_map<std::string, sqlite3_stmt*, TextHash, std::equal_to<>> statements;
  // The write-ahead log and its shared memory beside `path` when the connection was last known
  // to be on its file.
  FileIdentity log;
  FileIdentity log_memory;

  OpenDatabase() = default;
  OpenDatabase(const OpenDatabase&) = delete;
  OpenDatabase& operator=(const OpenDatabase&) = delete;
  ~OpenDatabase() {
    for (const auto& kept : statements) sqlite3_finalize(kept.second);
    if (!still_on_its_file()) leave_moved_file();
    // Closing rolls back a transaction left open. The last connection to a file that is still
    // in its place writes the log back into it and removes the log's files.
    sqlite3_close_v2(db);
  }

  void note_log_files() {
    log = identity_of(path + "-wal");
    log_memory = identity_of(path + "-shm");
  }

  // The engine leaves the log of a file that was replaced or deleted under it where it lies
  // (the names may be another file's now), and a file that then takes the name would be read
  // with that log: rows of the old file inside the new one. So the log is written back into the
  // file this connection has open, wherever it is now, and emptied; its files are removed when
  // their names still name them.
  void leave_moved_file() {
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    if (platform::same_file(log, identity_of(path + "-wal")))
      platform::remove_file(path_from_utf8(path + "-wal"));
    if (platform::same_file(log_memory, identity_of(path + "-shm")))
      platform::remove_file(path_from_utf8(path + "-shm"));
  }

  // False once `path` names another file than the one this connection has open, or none.
  // Told by the file's identity, not by the engine: not every system's engine can say whether
  // its file has moved (SQLITE_FCNTL_HAS_MOVED is Unix's alone).
  bool still_on_its_file() const { return platform::same_file(file, identity_of(path)); }

  // True when nothing of an operation is left on the connection: no transaction, no statement
  // part-way through its rows.
  bool at_rest() const {
    if (sqlite3_get_autocommit(db) == 0) return false;
    for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s)) {
      if (sqlite3_stmt_busy(s)) return false;
    }
    return true;
  }
};

namespace {

constexpr std::size_t kKeptConnections = 8;  // idle ones, over every path
constexpr std::size_t kKeptStatements = 32;  // per connection

std::unique_ptr<OpenDatabase> open_database(const std::filesystem::path& path) {
  // The database holds names, ИНН and amounts: the user's alone. The engine would create a
  // missing file 0644 (less the umask), and its journal files take the database file's mode,
  // so the file is made here first: empty, which the engine reads as an empty database, and
  // 0600. The umask is left alone: it belongs to the whole process, and other threads create
  // files at the same moment. An existing file is left to the engine.
  platform::create_private_file(path, {});
  auto open = std::make_unique<OpenDatabase>();
  open->path = path_to_utf8(path);
  const int rc = sqlite3_open_v2(open->path.c_str(), &open->db, kOpenFlags, nullptr);
  if (rc != SQLITE_OK) {
    // The engine hands back a handle even when opening fails; it carries the message.
    const std::string message = open->db ? sqlite3_errmsg(open->db) : sqlite3_errstr(rc);
    throw StoreError(rc & 0xff, message);
  }
  // The file the engine has just opened (the name is ours alone: nothing replaces it between).
  open->file = identity_of(open->path);
  sqlite3_busy_timeout(open->db, kBusyWaitMs);
  // Off is the engine's default; saying so guards against a build that turns it on, because
  // receipts may name reports that do not exist and report deletion removes receipts itself.
  sqlite3_db_config(open->db, SQLITE_DBCONFIG_ENABLE_FKEY, 0, nullptr);
  register_receipt_key_function(open->db);
  return open;
}

// The connections kept between operations. Each is out of the list while an operation uses
// it, so no two threads ever hold one at once.
class KeptConnections {
 public:
  // The connection to `path` most recently given back that still has that file open, or null.
  std::unique_ptr<OpenDatabase> take(const std::string& path) {
    for (;;) {
      std::unique_ptr<OpenDatabase> found;
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = idle_.rbegin(); it != idle_.rend(); ++it) {
          if ((*it)->path != path) continue;
          found = std::move(*it);
          idle_.erase(std::next(it).base());
          break;
        }
      }
      if (!found) return nullptr;
      // Asked outside the lock: it looks at the file. A connection left on a replaced or
      // deleted file is closed here.
      if (found->still_on_its_file()) return found;
    }
  }

  // Every idle connection, taken out of the list.
  std::vector<std::unique_ptr<OpenDatabase>> take_all() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return std::move(idle_);
  }

  void give_back(std::unique_ptr<OpenDatabase> open) {
    std::unique_ptr<OpenDatabase> oldest;  // closed outside the lock
    const std::lock_guard<std::mutex> lock(mutex_);
    idle_.push_back(std::move(open));
    if (idle_.size() > kKeptConnections) {
      oldest = std::move(idle_.front());
      idle_.erase(idle_.begin());
    }
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<OpenDatabase>> idle_;  // oldest first
};

// Never destroyed: a worker thread may still end an operation while the program exits.
KeptConnections& kept_connections() {
  static auto* kept = new KeptConnections;
  return *kept;
}

// The connections in use on the program's file, and the one thread that may take them while
// the file is being replaced.
struct FileGate {
  std::mutex mutex;
  std::condition_variable changed;
  int in_use = 0;
  bool replacing = false;
  std::thread::id replacer;
};

FileGate& file_gate() {
  static auto* gate = new FileGate;  // never destroyed, as the kept connections
  return *gate;
}

// How many connections to the program's file this thread holds: a thread that holds one
// already goes on (an operation's second connection) rather than wait for a replacement that
// waits for it in turn.
thread_local int held_by_this_thread = 0;

}  // namespace

Connection::InUse::InUse(bool counted_) : counted(counted_) {
  if (!counted) return;
  FileGate& gate = file_gate();
  std::unique_lock<std::mutex> lock(gate.mutex);
  if (held_by_this_thread == 0) {
    gate.changed.wait(
        lock, [&] { return !gate.replacing || gate.replacer == std::this_thread::get_id(); });
  }
  ++gate.in_use;
  ++held_by_this_thread;
}

Connection::InUse::~InUse() {
  if (!counted) return;
  FileGate& gate = file_gate();
  {
    const std::lock_guard<std::mutex> lock(gate.mutex);
    --gate.in_use;
    --held_by_this_thread;
  }
  gate.changed.notify_all();
}

FileReplacement::FileReplacement(std::chrono::milliseconds wait) {
  FileGate& gate = file_gate();
  {
    std::unique_lock<std::mutex> lock(gate.mutex);
    // One replacement at a time; and the replacing thread holds none of its own meanwhile.
    if (!gate.changed.wait_for(lock, wait, [&] { return !gate.replacing; }))
      throw StoreError(SQLITE_BUSY, kBusyMessage);
    gate.replacing = true;
    gate.replacer = std::this_thread::get_id();
    const int own = held_by_this_thread;
    if (!gate.changed.wait_for(lock, wait, [&] { return gate.in_use == own; })) {
      gate.replacing = false;
      lock.unlock();
      gate.changed.notify_all();
      throw StoreError(SQLITE_BUSY, kBusyMessage);
    }
  }
  close_kept_connections();
}

FileReplacement::~FileReplacement() {
  // The connections kept while the file was ours may be on a file that is gone now: they are
  // closed (each closes itself anyway once it finds its file moved).
  close_kept_connections();
  FileGate& gate = file_gate();
  {
    const std::lock_guard<std::mutex> lock(gate.mutex);
    gate.replacing = false;
  }
  gate.changed.notify_all();
}

Connection::Connection() : in_use_(true), keep_(true), exceptions_(std::uncaught_exceptions()) {
  const std::filesystem::path& path = platform::program_paths().db_path;
  open_ = kept_connections().take(path_to_utf8(path));
  if (!open_) open_ = open_database(path);
}

Connection::Connection(const std::filesystem::path& path)
    : in_use_(false), open_(open_database(path)), exceptions_(std::uncaught_exceptions()) {}

Connection::~Connection() {
  // Kept only after an operation that ended cleanly; any failure (the engine's or the
  // operation's own, still on its way out) closes it, and closing rolls back.
  if (keep_ && !failed_ && std::uncaught_exceptions() == exceptions_ && open_->at_rest()) {
    if (open_->still_on_its_file()) open_->note_log_files();
    kept_connections().give_back(std::move(open_));
  }
}

sqlite3* Connection::handle() const { return open_->db; }

void Connection::exec(const char* sql) {
  const int rc = sqlite3_exec(open_->db, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) raise(rc);
}

void Connection::raise(int rc) const {
  failed_ = true;
  const int code = rc & 0xff;
  if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
    // The engine's "database is locked" tells the user nothing they can act on.
    throw StoreError(code, kBusyMessage);
  }
  throw StoreError(code, sqlite3_errmsg(open_->db));
}

void close_kept_connections() {
  // Closed one after another: the last one to close writes the log back into the file.
  for (auto& open : kept_connections().take_all()) open.reset();
}

sqlite3_stmt* Connection::take_statement(std::string_view sql, std::string& key) {
  if (const auto it = open_->statements.find(sql); it != open_->statements.end()) {
    auto node = open_->statements.extract(it);
    key = std::move(node.key());
    return node.mapped();
  }
  sqlite3_stmt* stmt = nullptr;
  const int rc =
      sqlite3_prepare_v2(open_->db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) raise(rc);
  key = std::string(sql);
  return stmt;
}

void Connection::give_back(std::string&& key, sqlite3_stmt* stmt) {
  // A reset statement holds no read lock and none of the values bound to it.
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  if (keep_ && !failed_ && open_->statements.size() < kKeptStatements &&
      open_->statements.try_emplace(std::move(key), stmt).second) {
    return;
  }
  sqlite3_finalize(stmt);
}

Statement::Statement(Connection& connection, std::string_view sql) : connection_(connection) {
  stmt_ = connection.take_statement(sql, key_);
}

Statement::~Statement() { connection_.give_back(std::move(key_), stmt_); }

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

const char* Statement::column_name(int index) const { return sqlite3_column_name(stmt_, index); }

int Statement::column_type(int index) const { return sqlite3_column_type(stmt_, index); }

std::string_view Statement::column_text(int index) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
  return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)))
              : std::string_view();
}

void Statement::append_column_json(std::string& out, int index) const {
  // The column's value taken once: each column call of its own looks the column up again.
  sqlite3_value* value = sqlite3_column_value(stmt_, index);
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER: {
      char number[24];
      const auto end = std::to_chars(number, number + sizeof number,
                                     static_cast<std::int64_t>(sqlite3_value_int64(value)))
                           .ptr;
      out.append(number, end);
      return;
    }
    case SQLITE_FLOAT:
      append_json_compact(out, Json(sqlite3_value_double(value)));
      return;
    case SQLITE_NULL:
      out += "null";
      return;
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
      const auto size = static_cast<std::size_t>(sqlite3_value_bytes(value));
      append_json_compact_string(out, text ? std::string_view(text, size) : std::string_view());
      return;
    }
    default: {  // a blob, as column() gives it: its bytes as text
      const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
      const auto size = static_cast<std::size_t>(sqlite3_value_bytes(value));
      append_json_compact_string(out, bytes ? std::string_view(bytes, size) : std::string_view());
      return;
    }
  }
}

bool Statement::append_members_json(std::string& out, std::vector<std::string>& keys,
                                    int skip) const {
  const int n = column_count();
  if (keys.size() != static_cast<std::size_t>(n)) {
    keys.clear();
    for (int i = 0; i < n; ++i) {
      std::string key;
      append_json_compact_string(key, sqlite3_column_name(stmt_, i));
      key += ':';
      keys.push_back(std::move(key));
    }
  }
  bool any = false;
  for (int i = 0; i < n; ++i) {
    if (i == skip) continue;
    if (any) out += ',';
    any = true;
    out += keys[static_cast<std::size_t>(i)];
    append_column_json(out, i);
  }
  return any;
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

}  // namespace avans::store
