// One database connection and the statements run on it, wrapped so that every store operation
// follows the same rules: each operation has a connection of its own on the program's database
// file for its whole length; values enter statements only as bound parameters; a writing
// operation holds a Transaction (BEGIN IMMEDIATE) that commits once or rolls back when it is
// left unfinished; a lock held elsewhere is waited for up to 5 seconds; foreign-key
// enforcement stays off. Rows come back as ordered maps keyed by column name in the row's own
// column order. The file keeps a write-ahead log (init_db sets it): a reading never holds a
// writer back, and writers wait for one another.
// Opening a connection makes the engine read the schema again, which was most of a small
// operation's time, so a connection to the program's file that ended its operation cleanly (no
// failure, no transaction left open) is kept for a later operation, with its prepared
// statements; one that met a failure is closed, which rolls back whatever it held. A kept
// connection is taken again only while the path still names the file it has open: a
// receipts.db replaced or deleted under the program is opened afresh, as it would be at start.
// The engine checks its schema and page cache against the file at every statement, so a kept
// connection sees every change made through another one. The engine leaves the log of a file
// replaced under it in place, where the new file would read it as its own: the connection
// that finds its file gone writes the log back into the old file and removes the log's files
// while their names are still theirs.
// A Connection and its Statements belong to one thread for their whole short life.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_text.h"

struct sqlite3;
struct sqlite3_stmt;

namespace avans::store {

// A failure reported by the database engine. The message is the engine's own, except for a lock
// that another operation held past the wait (kBusyMessage); code() is the primary result code
// (SQLITE_BUSY, SQLITE_CORRUPT, ...), by which init_db tells an operational refusal from a fault.
class StoreError : public std::runtime_error {
 public:
  StoreError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

inline constexpr const char* kBusyMessage =
    "База данных занята другой операцией дольше 5 секунд: повторите действие";

// The open engine connection with its prepared statements, kept between operations.
struct OpenDatabase;

class Connection {
 public:
  // The program's receipts.db (created when missing): a kept connection when one is free and
  // still on that file, a new one otherwise.
  Connection();
  // A new connection to `path`, closed at the end.
  explicit Connection(const std::filesystem::path& path);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs SQL text that takes no parameters (schema statements, transaction control).
  void exec(const char* sql);

  sqlite3* handle() const;
  // Throws the engine's failure for result code `rc` with the connection's message; the
  // connection is then closed at its end, never kept.
  [[noreturn]] void raise(int rc) const;

  // For Statement: a prepared statement of `sql`, taken from those kept with the connection
  // when there is one, and giving it back, reset, when it is done.
  sqlite3_stmt* take_statement(std::string_view sql, std::string& key);
  void give_back(std::string&& key, sqlite3_stmt* stmt);

 private:
  // Counts the connection among those in use on the program's file (see FileReplacement).
  struct InUse {
    explicit InUse(bool counted);
    ~InUse();
    InUse(const InUse&) = delete;
    InUse& operator=(const InUse&) = delete;
    bool counted;
  };

  InUse in_use_;  // first: taken before the file is opened, given up after it is closed
  std::unique_ptr<OpenDatabase> open_;
  bool keep_ = false;  // may go back for later operations
  mutable bool failed_ = false;
  int exceptions_ = 0;  // uncaught exceptions when the operation began
};

class Statement {
 public:
  Statement(Connection& connection, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Binds parameter `index` (1-based): text, integer, double, null, a boolean as 1 or 0.
  // A list, a map or binary data cannot be stored and is refused naming `field`.
  Statement& bind(int index, const Json& value, std::string_view field = {});

  // Advances to the next row: true when a row is ready, false when the statement is done.
  bool step();
  // Runs a statement that returns no rows.
  void run();

  int column_count() const;
  Json column(int index) const;
  // The current row as a map from column name to value.
  Json row() const;
  // Every remaining row, as a list of maps.
  Json all_rows();

  // The same values written straight as compact answer text (to_json_compact of column(i) or
  // row()), for answers too large to build as values first.
  const char* column_name(int index) const;
  int column_type(int index) const;  // SQLITE_TEXT, SQLITE_NULL, ...
  std::string_view column_text(int index) const;
  void append_column_json(std::string& out, int index) const;
  // The members "name":value of the current row's columns, comma-separated, leaving out
  // column `skip` (none when negative); returns whether any was written. `keys` holds each
  // column's `"name":` text: made from the first row when empty, and kept by the caller for
  // the other rows of the same run (the names change only when a step prepares the statement
  // again, which is the first step of a run).
  bool append_members_json(std::string& out, std::vector<std::string>& keys, int skip = -1) const;

 private:
  Connection& connection_;
  sqlite3_stmt* stmt_ = nullptr;
  std::string key_;  // the SQL text, under which the statement is kept
};

// BEGIN IMMEDIATE on construction: the write lock is taken before anything is read, so a
// read-then-write operation never meets a busy error half-way. Rolled back unless committed.
class Transaction {
 public:
  explicit Transaction(Connection& connection);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void commit();

 private:
  Connection& connection_;
  bool open_ = true;
};

// At the program's end, once no operation runs: closes the kept connections. The last
// connection to close writes the write-ahead log back into receipts.db and removes the -wal
// and -shm files.
void close_kept_connections();

// While it lives, the program's receipts.db is the creating thread's alone, so the file may be
// replaced: every connection to it that was in use has ended, the kept ones are closed (their
// log written back into the file and removed) and no other thread takes a new one until it
// ends; they wait. The creating thread's own connections go on as usual. Throws StoreError
// with kBusyMessage when the connections in use do not end within `wait`, leaving everything
// as it was.
class FileReplacement {
 public:
  explicit FileReplacement(std::chrono::milliseconds wait = std::chrono::seconds(5));
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
};

// Refuses a value that the database cannot hold (a list, a map, binary data) with a message
// naming the field, before anything is written.
void require_storable(const Json& value, std::string_view field);

// Refuses `data` unless it is a map (the shape of every record written from the front-end).
void require_map(const Json& data, std::string_view what);

}  // namespace avans::store
