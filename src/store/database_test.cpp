/*
 * Runs init_db on a fresh scratch folder per test and reads the outcome back over separate
 * connections, so what is checked is what reached the file. Tests of the upgrade build an old
 * layout with execute first, because init_db has to find the table already there. The expected
 * column lists serve new and upgraded databases alike. Other tests cover file modes, starts that
 * must fail, the rule for refusals and the engine's query plans.
 */
#include "store/database.h"

#include <sqlite3.h>

#include <fstream>

#include "common/utf8_path.h"
#include "platform/environment.h"
#include "store/database_fixture.h"
#include "store/database_schema.h"
#include "store/reports_sql.h"
#include "testing/scratch_folder.h"

namespace avans::store {
namespace {

using Names = std::vector<std::string>;

class Database : public DatabaseFixture {};

// Order counts: columns() reads by cid and the vectors are compared element by element. The last
// four names are the ones an old table gains, so a new table has to end with them in the same
// order as an upgraded one.
const Names kReports = {"id",          "report_number", "report_date",     "created_at",
                        "status",      "total_amount",  "total_count",     "notes",
                        "employee_id", "currency",      "expense_purpose", "advance_amount"};
// The last six, from document_number on, are what the upgrade appends to an old receipts table.
const Names kReceipts = {"id",
                         "report_id",
                         "receipt_number",
                         "receipt_date",
                         "supplier_name",
                         "inn",
                         "total_amount",
                         "items_json",
                         "created_at",
                         "document_number",
                         "currency_amount",
                         "debit_account",
                         "accepted_amount",
                         "vat_amount",
                         "document_kind"};
const Names kCompany = {"id",
                        "name",
                        "inn",
                        "okpo",
                        "director_name",
                        "director_position",
                        "chief_accountant",
                        "accountant",
                        "updated_at",
                        "credit_account",
                        "default_debit_account",
                        "kpp",
                        "address",
                        "subdivision"};
const Names kEmployees = {"id",        "full_name", "position", "department", "personnel_number",
                          "is_active", "created_at"};

TEST_F(Database, FirstStartCreatesFourTablesInColumnOrder) {
  // With a file already there the checks below would pass through an upgrade and say nothing of a
  // creation.
  ASSERT_FALSE(std::filesystem::exists(platform::program_paths().db_path));
  init_db();
  EXPECT_TRUE(std::filesystem::exists(platform::program_paths().db_path));
  EXPECT_EQ(columns("reports"), kReports);
  EXPECT_EQ(columns("receipts"), kReceipts);
  EXPECT_EQ(columns("company"), kCompany);
  EXPECT_EQ(columns("employees"), kEmployees);

  // Reads only the declaration from the schema; that it has no effect on rows is tested separately
  // below.
  const Json fk = query(
      "SELECT \"table\", \"from\", \"to\", on_delete FROM pragma_foreign_key_list('receipts')");
  ASSERT_EQ(fk.size(), 1u);
  EXPECT_EQ(
      fk[0],
      (Json{{"table", "reports"}, {"from", "report_id"}, {"to", "id"}, {"on_delete", "CASCADE"}}));
  // Indexes that SQLite makes itself for a primary key have a null sql and are left out. Sorting
  // by name gives the comparison a fixed order.
  const Json indexes = query(
      "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name");
  EXPECT_EQ(indexes, Json::parse(R"([{"name": "idx_receipt_fiscal_document"},
                                     {"name": "idx_receipt_history_receipt"},
                                     {"name": "idx_receipt_history_report"},
                                     {"name": "idx_receipt_keys_duplicate"},
                                     {"name": "idx_receipts_number"},
                                     {"name": "idx_receipts_report_created"},
                                     {"name": "idx_receipts_total"},
                                     {"name": "idx_reports_created"}])"));
  EXPECT_EQ(columns("receipt_fiscal"),
            (Names{"receipt_id", "fn", "fd", "fp", "time", "sum", "operation", "raw_text"}));
  EXPECT_EQ(columns("receipt_keys"),
            (Names{"receipt_id", "inn", "receipt_date", "receipt_number", "kopecks"}));
  EXPECT_EQ(columns("receipt_history"), (Names{"seq", "receipt_id", "report_id", "kind", "field",
                                               "old_value", "new_value", "changed_at"}));
  // Write-ahead mode is recorded in the file, so a connection opened after init_db reports it too.
  EXPECT_EQ(query("PRAGMA journal_mode"), Json::parse(R"([{"journal_mode": "wal"}])"));
}

TEST_F(Database, SecondStartChangesNothing) {
  init_db();
  const Json before = query("SELECT * FROM sqlite_master ORDER BY name");
  // SQLite raises this counter with every schema change, so it also catches an object dropped and
  // created again with the same text, which the comparison of sqlite_master alone would miss.
  const Json version = query("PRAGMA schema_version");
  init_db();
  EXPECT_EQ(query("SELECT * FROM sqlite_master ORDER BY name"), before);
  EXPECT_EQ(query("PRAGMA schema_version"), version);
}

TEST_F(Database, UpgradesAnOldReportsTableKeepingItsRows) {
  // The table has the first eight columns of kReports and one row, so the upgrade must append four
  // columns and give that row their defaults.
  execute(
      "CREATE TABLE reports (id TEXT PRIMARY KEY, report_number TEXT, report_date TEXT, "
      "created_at TEXT, status TEXT DEFAULT 'draft', total_amount REAL DEFAULT 0, "
      "total_count INTEGER DEFAULT 0, notes TEXT);"
      "INSERT INTO reports VALUES ('r1', '7', '01.02.2024', '2024-02-01T10:00:00', 'draft', "
      "150, 2, 'старый');");
  init_db();
  EXPECT_EQ(columns("reports"), kReports);
  const Json rows = query("SELECT * FROM reports");
  ASSERT_EQ(rows.size(), 1u);
  const Json& r = rows[0];
  EXPECT_EQ(r["notes"], "старый");
  EXPECT_EQ(r["currency"], "RUB");
  // The type is checked apart from the value, since a JSON integer 0 also compares equal to 0.0.
  EXPECT_TRUE(r["advance_amount"].is_number_float()) << r.dump();
  EXPECT_EQ(r["advance_amount"], 0.0);
  // The row was inserted with the integer 150; the column's REAL affinity makes it 150.0.
  EXPECT_TRUE(r["total_amount"].is_number_float());
  EXPECT_TRUE(r["employee_id"].is_null());
  EXPECT_TRUE(r["expense_purpose"].is_null());
}

TEST_F(Database, AddedColumnsFollowWhateverAnOldTableHad) {
  // Three columns only: the result shows that the six additions go after them and that other
  // absent columns, such as items_json, are not filled in.
  execute("CREATE TABLE receipts (id TEXT PRIMARY KEY, report_id TEXT, total_amount REAL);");
  init_db();
  EXPECT_EQ(columns("receipts"),
            (Names{"id", "report_id", "total_amount", "document_number", "currency_amount",
                   "debit_account", "accepted_amount", "vat_amount", "document_kind"}));
  // The receipts index needs created_at, which this layout lacks: passed over, start goes on.
  EXPECT_TRUE(
      query("SELECT name FROM sqlite_master WHERE name = 'idx_receipts_report_created'").empty());
  EXPECT_EQ(columns("employees"), kEmployees);
}

TEST_F(Database, ReceiptsStoredBeforeTheDocumentKindAreCashReceipts) {
  // The row is older than the column, so its value can come only from the default given with the
  // addition.
  execute(
      "CREATE TABLE receipts (id TEXT PRIMARY KEY, report_id TEXT, total_amount REAL);"
      "INSERT INTO receipts VALUES ('c1', 'r1', 10);");
  init_db();
  EXPECT_EQ(query("SELECT document_kind FROM receipts"),
            Json::parse(R"([{"document_kind": "Кассовый чек"}])"));
}

TEST_F(Database, AFileThatIsNoDatabaseStopsTheStart) {
  // 4096 bytes without the SQLite header: the engine answers SQLITE_NOTADB, one of the codes that
  // no upgrade step may pass over.
  std::ofstream(platform::program_paths().db_path) << std::string(4096, 'x');
  try {
    init_db();
    FAIL() << "init_db accepted a file that is not a database";
  } catch (const StoreError& e) {
    EXPECT_EQ(e.code(), SQLITE_NOTADB);
    EXPECT_STREQ(e.what(), "file is not a database");
  }
}

using testing::mode_of;

// The database holds names, ИНН and amounts: no other user may read it, nor its journal,
// whatever the umask.
class PrivateDatabase : public Database {
 protected:
  void SetUp() override {
    Database::SetUp();
    // Under 022 a new file would ordinarily be readable by everyone, so a mode of 0600 has to be
    // set by the program. The umask belongs to the whole process, hence the saved value that
    // TearDown puts back for later tests.
    saved_umask_ = ::umask(022);
  }
  void TearDown() override {
    ::umask(saved_umask_);
    Database::TearDown();
  }

 private:
  mode_t saved_umask_ = 0;
};

TEST_F(PrivateDatabase, NewFileAndItsLogAreTheUsersAlone) {
  init_db();
  const std::filesystem::path db = platform::program_paths().db_path;
  EXPECT_EQ(mode_of(db), 0600u);

  // The log files vanish when the last connection closes, so this one stays open with an
  // uncommitted write while their modes are read.
  Connection writer;
  Transaction transaction(writer);
  writer.exec("INSERT INTO reports (id) VALUES ('r1')");
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::filesystem::path log = path_to_utf8(db) + suffix;
    ASSERT_TRUE(std::filesystem::exists(log)) << suffix;
    EXPECT_EQ(mode_of(log), 0600u) << suffix;
  }
  transaction.commit();
}

TEST_F(PrivateDatabase, FilesOfAnEarlierVersionAreClosedAtStart) {
  init_db();
  const std::filesystem::path db = platform::program_paths().db_path;
  const std::filesystem::path journal = path_to_utf8(db) + "-journal";
  std::ofstream(journal).close();  // an empty journal is no hot journal: the engine ignores it
  // Widened after a first start, so the second one meets a working database with modes 0664 and
  // 0644 and must narrow both.
  std::filesystem::permissions(db, std::filesystem::perms(0664));
  std::filesystem::permissions(journal, std::filesystem::perms(0644));
  init_db();
  EXPECT_EQ(mode_of(db), 0600u);
  ASSERT_TRUE(std::filesystem::exists(journal));
  EXPECT_EQ(mode_of(journal), 0600u);
  EXPECT_EQ(columns("reports"), kReports);  // still a working database
}

TEST_F(Database, AnUnopenableFolderStopsTheStart) {
  // SQLite creates a missing file but no missing folders, so opening fails. SQLITE_CANTOPEN is
  // passed over within an upgrade step, yet a start without a database must still throw.
  platform::set_program_folder(folder() / "missing" / "folder");
  EXPECT_THROW(init_db(), StoreError);
}

TEST(UpgradeRefusals, OperationalOnesArePassedOverFaultsRaised) {
  const std::vector<std::pair<int, bool>> cases = {
      {SQLITE_ERROR, true},     {SQLITE_BUSY, true},    {SQLITE_LOCKED, true},
      {SQLITE_READONLY, true},  {SQLITE_FULL, true},    {SQLITE_CANTOPEN, true},
      {SQLITE_IOERR, true},     {SQLITE_PERM, true},    {SQLITE_INTERRUPT, true},
      {SQLITE_CORRUPT, false},  {SQLITE_NOTADB, false}, {SQLITE_CONSTRAINT, false},
      {SQLITE_MISMATCH, false}, {SQLITE_MISUSE, false}, {SQLITE_NOMEM, false},
      {SQLITE_TOOBIG, false},   {SQLITE_RANGE, false},  {SQLITE_INTERNAL, false},
  };
  for (const auto& [code, passed_over] : cases) {
    EXPECT_EQ(schema::is_operational_refusal(code), passed_over) << sqlite3_errstr(code);
  }
}

TEST_F(Database, ForeignKeyIsDeclaredButNeverEnforced) {
  init_db();
  // Enforcement would show twice: c2 names no existing report and would be rejected, and deleting
  // r1 would take c1 with it. Both rows remaining means that code deleting a report must delete
  // its receipts itself.
  execute(
      "INSERT INTO reports (id) VALUES ('r1');"
      "INSERT INTO receipts (id, report_id) VALUES ('c1', 'r1'), ('c2', 'nowhere');"
      "DELETE FROM reports WHERE id = 'r1';");
  EXPECT_EQ(query("SELECT id FROM receipts ORDER BY id").size(), 2u);
}

// The detail lines of the engine's plan for `sql` (its parameters left unbound).
std::string plan_of(const char* sql) {
  std::string details;
  Connection db;
  // The prefix makes the engine describe the statement without running it, so empty tables are
  // enough.
  Statement plan(db, std::string("EXPLAIN QUERY PLAN ") + sql);
  for (const Json& row : plan.all_rows()) details += row["detail"].get<std::string>() + "\n";
  return details;
}

TEST_F(Database, ListsAreReadThroughTheIndexes) {
  init_db();
  const std::string receipts = plan_of(reports_sql::kSelectReceiptsOfReport);
  // The term in brackets shows a search by report, not a walk through the whole index.
  EXPECT_NE(receipts.find("USING INDEX idx_receipts_report_created (report_id=?)"),
            std::string::npos)
      << receipts;
  // TEMP B-TREE is the plan's name for a separate sort; its absence means the index already yields
  // the rows in the order asked for.
  EXPECT_EQ(receipts.find("TEMP B-TREE"), std::string::npos) << receipts;

  const std::string reports = plan_of(reports_sql::kSelectAllReports);
  EXPECT_NE(reports.find("idx_reports_created"), std::string::npos) << reports;
  EXPECT_EQ(reports.find("TEMP B-TREE"), std::string::npos) << reports;
}

}  // namespace
}  // namespace avans::store
