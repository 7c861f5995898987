/*
 * Checks searching and backing up through the page's operations, over a real store and export
 * folder. The search test follows one receipt found by its supplier and by its amount; the backup
 * test makes a copy, finds it in the list and feeds its path back to the restore.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/utf8_path.h"
#include "exports/export_folder.h"
#include "shell/operations/backup_operations.h"
#include "shell/operations/search_operations.h"
#include "store/database.h"
#include "store/database_fixture.h"
#include "store/reports.h"

namespace avans::shell {
namespace {

class SearchAndBackupOperations : public store::DatabaseFixture {
 protected:
  void SetUp() override {
    store::DatabaseFixture::SetUp();
    store::init_db();
  }
};

TEST_F(SearchAndBackupOperations, ASearchTakesTextOrANumberAndRefusesOtherValues) {
  const RecordId report(store::db_create_report("7", "01.03.2026"));
  store::db_add_receipt(report, {{"supplier_name", "ООО Ромашка"}, {"total_amount", 640}});
  // The lower-case query finds "Ромашка", so case is ignored for Cyrillic letters too.
  const Json by_text = py_search_receipts("ромашка");
  EXPECT_EQ(by_text["success"], true);
  EXPECT_EQ(by_text["receipts"].size(), 1u);
  EXPECT_EQ(by_text["receipts"][0]["report_number"], "7");
  // The number is searched as the text "640", which matches the receipt's total.
  EXPECT_EQ(py_search_receipts(640)["receipts"].size(), 1u);
  // Null becomes an empty query, which succeeds and finds nothing rather than listing everything.
  EXPECT_EQ(py_search_receipts(nullptr)["receipts"].size(), 0u);
  EXPECT_EQ(py_search_receipts(Json::array({"x"})),
            (Json{{"success", false}, {"error", "Строка поиска должна быть текстом"}}));
}

TEST_F(SearchAndBackupOperations, BackupsOfTheExportFolderAreListedAndARestoreNeedsAPath) {
  const Json first = py_backup();
  ASSERT_EQ(first["success"], true) << first;
  // Other files of the export folder are not offered.
  std::ofstream(exports::export_folder() / "notes.zip") << "x";
  const Json listed = py_list_backups();
  ASSERT_EQ(listed["backups"].size(), 1u) << listed;
  EXPECT_EQ(listed["backups"][0]["path"], first["path"]);
  EXPECT_EQ(listed["backups"][0]["file_name"], first["file_name"]);
  EXPECT_GT(listed["backups"][0]["size"].get<std::uint64_t>(), 0u);

  // A missing, an empty and a non-text path get the same refusal.
  for (const Json& path : {Json(nullptr), Json(""), Json(5)}) {
    EXPECT_EQ(py_restore(path),
              (Json{{"success", false}, {"error", "Не указан файл резервной копии"}}));
  }
  const Json restored = py_restore(first["path"]);
  EXPECT_EQ(restored["success"], true) << restored;
  // The count goes from 1 to 2, as the restore adds one backup and keeps the one it read.
  EXPECT_EQ(py_list_backups()["backups"].size(), 2u);  // with the copy of what it replaced
}

}  // namespace
}  // namespace avans::shell
