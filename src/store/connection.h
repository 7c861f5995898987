// One database connection and the statements run on it, wrapped so that every store operation
// follows the same rules: the connection is opened on the program's database file for one
// operation and closed when it goes out of scope; values enter statements only as bound
// parameters; a writing operation holds a Transaction (BEGIN IMMEDIATE) that commits once or
// rolls back when it is left unfinished; a lock held elsewhere is waited for up to 5 seconds;
// foreign-key enforcement stays off. Rows come back as ordered maps keyed by column name in the
// row's own column order.
// A Connection and its Statements belong to one thread for their whole short life.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/json_text.h"

struct sqlite3;
struct sqlite3_stmt;

namespace avans {

// A failure reported by the database engine. The message is the engine's own; code() is the
// primary result code (SQLITE_BUSY, SQLITE_CORRUPT, ...), by which init_db tells an operational
// refusal from a fault.
class StoreError : public std::runtime_error {
 public:
  StoreError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

class Connection {
 public:
  // Opens (creating when missing) the program's receipts.db.
  Connection();
  explicit Connection(const std::filesystem::path& path);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs SQL text that takes no parameters (schema statements, transaction control).
  void exec(const char* sql);

  sqlite3* handle() const { return db_; }
  // Throws the engine's failure for result code `rc` with the connection's message.
  [[noreturn]] void raise(int rc) const;

 private:
  sqlite3* db_ = nullptr;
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

 private:
  Connection& connection_;
  sqlite3_stmt* stmt_ = nullptr;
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

// Refuses a value that the database cannot hold (a list, a map, binary data) with a message
// naming the field, before anything is written.
void require_storable(const Json& value, std::string_view field);

// Refuses `data` unless it is a map (the shape of every record written from the front-end).
void require_map(const Json& data, std::string_view what);

}  // namespace avans
