// Test support: a fresh, empty program folder for each test, made current with
// set_program_folder and removed afterwards, plus small helpers that look at receipts.db
// directly, past the store's own operations.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/json_text.h"
#include "common/program_paths.h"
#include "common/record_id.h"
#include "store/connection.h"

namespace avans {

class ScratchProgramFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("avans-store-" + new_record_id());
    std::filesystem::create_directories(folder_);
    set_program_folder(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  const std::filesystem::path& folder() const { return folder_; }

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

  // Column names of `table` in table order.
  static std::vector<std::string> columns(const std::string& table) {
    std::vector<std::string> names;
    for (const Json& row : query("SELECT name FROM pragma_table_info(?) ORDER BY cid", table)) {
      names.push_back(row["name"]);
    }
    return names;
  }

 private:
  std::filesystem::path folder_;
};

}  // namespace avans
