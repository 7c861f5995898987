// Test support: a scratch user (a fresh program folder made current, see
// testing/scratch_user.h) plus small helpers that look at receipts.db directly, past the
// store's own operations.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/json_text.h"
#include "platform/environment.h"
#include "store/connection.h"
#include "testing/scratch_user.h"

namespace avans::store {

class DatabaseFixture : public testing::ScratchUser {
 protected:
  // The program folder, which holds receipts.db.
  std::filesystem::path folder() const { return program_folder(); }

  // Every row of `sql` run on its own connection to the program's database.
  static Json query(const std::string& sql, const Json& param = Json()) {
    Connection db;
    Statement statement(db, sql);
    if (!param.is_null()) statement.bind(1, param);
    return statement.all_rows();
  }

  static void execute(const char* sql) {
    Connection db;
    db.exec(sql);
  }

  // Puts a file that is no database in receipts.db's place, as a user could between two
  // operations. The kept connections are closed first: Windows lets no one remove or replace
  // a file the program holds open, so a user there can do it only while none is open.
  static void replace_with_no_database() {
    close_kept_connections();
    const std::filesystem::path& db = platform::program_paths().db_path;
    std::filesystem::remove(db);
    std::ofstream(db, std::ios::binary) << std::string(4096, 'x');
  }

  // Column names of `table` in table order.
  static std::vector<std::string> columns(const std::string& table) {
    std::vector<std::string> names;
    for (const Json& row : query("SELECT name FROM pragma_table_info(?) ORDER BY cid", table)) {
      names.push_back(row["name"]);
    }
    return names;
  }
};

}  // namespace avans::store
