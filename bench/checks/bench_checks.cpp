// Timings of a report's review (py_check_report) on a big store: 200,000 receipts in 10,000
// reports. One report holds 20,000 receipts of one ИНН and date with numbers of their own (a
// tenth of them also stored in other reports); one holds 200, as an ordinary report does; one
// holds 1,000 identical receipts, with 300 more like them in another report. Also the start
// that writes the keys of 200,000 receipts stored without them, and an ordinary start. The
// fixture is written once per run into a scratch program folder, removed at the end.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/record_id.h"
#include "platform/environment.h"
#include "shell/operations/report_operations.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/duplicate_checks.h"

namespace avans {
namespace {

// The four special reports take 20,000 + 200 + 1,000 + 300 = 21,500 of the receipts, which leaves
// 178,500 for the other 9,996 reports, about 18 each. Raising one special count therefore shrinks
// the filler, not the store.
constexpr int kReports = 10000;
constexpr int kReceipts = 200000;
constexpr int kBigReceipts = 20000;
constexpr int kOrdinaryReceipts = 200;
constexpr int kAlikeReceipts = 1000;
constexpr int kAlikeElsewhere = 300;
// Fixed ids let the benchmarks below name these reports without looking them up; all the other
// reports get generated ids.
const char* const kBigReport = "00000000000000000000000000000000";
const char* const kOrdinaryReport = "00000000000000000000000000000001";
const char* const kAlikeReport = "00000000000000000000000000000002";
const char* const kAlikeOtherReport = "00000000000000000000000000000003";

// Every receipt carries this same list. Its amounts add up to 2199.15 + 240.00 = 2439.15, the
// total given to the big report's receipts.
const char* const kItems =
    "[{\"name\": \"Бензин АИ-95\", \"quantity\": 40.5, \"unit\": \"л\", \"price\": 54.3, "
    "\"amount\": 2199.15}, {\"name\": \"Кофе\", \"quantity\": 2, \"unit\": \"шт\", \"price\": "
    "120.0, \"amount\": 240.0}]";

// SQLITE_DONE counts as success because sqlite3_step returns it when an INSERT finishes;
// SQLITE_ROW would throw. The exception ends up in main, which prints it and returns 1.
void check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
}

// Turns a count of seconds into a time in 2023, so n = 100000 gives 2023-01-02T03:46:40.123456.
// Months change every 30 days but days wrap at 28, so text order follows n only for small values;
// the largest used here, 200,999, is still on 3 January.
std::string timestamp(int n) {
  char text[32];
  std::snprintf(text, sizeof text, "2023-%02d-%02dT%02d:%02d:%02d.%06d", 1 + n / 2592000 % 12,
                1 + n / 86400 % 28, n / 3600 % 24, n / 60 % 60, n % 60, 123456);
  return text;
}

// Holds just the columns that vary by design. All rows are gathered in memory first, so that they
// can be inserted in another order than they were made.
struct Row {
  std::string report;
  std::string inn;
  std::string date;
  std::string number;
  double total;
};

// The receipts as an earlier version stored them, without keys: init_db writes those.
void fill_fixture() {
  sqlite3* db = nullptr;
  // The tables are not created here, so init_db must have run on this path before.
  check(sqlite3_open(platform::program_paths().db_path.c_str(), &db), db);
  // One transaction spans all the inserts; otherwise SQLite would commit each of them separately.
  check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
  std::vector<std::string> reports = {kBigReport, kOrdinaryReport, kAlikeReport, kAlikeOtherReport};
  while (reports.size() < kReports) reports.push_back(new_record_id());
  sqlite3_stmt* report = nullptr;
  check(sqlite3_prepare_v2(db,
                           "INSERT INTO reports (id, report_number, report_date, created_at, "
                           "status, total_amount, total_count) VALUES (?, ?, '31.12.2023', ?, "
                           "'draft', 0, 0)",
                           -1, &report, nullptr),
        db);
  for (int n = 0; n < kReports; ++n) {
    const std::string number = std::to_string(n + 1), created = timestamp(n * 20);
    sqlite3_bind_text(report, 1, reports[n].c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(report, 2, number.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(report, 3, created.c_str(), -1, SQLITE_TRANSIENT);
    // A statement must be reset after each step before new values can be bound to it.
    // SQLITE_TRANSIENT makes SQLite copy the strings, which die at the end of each pass.
    check(sqlite3_step(report), db);
    sqlite3_reset(report);
  }
  sqlite3_finalize(report);

  std::vector<Row> rows;
  for (int n = 0; n < kBigReceipts; ++n) {
    rows.push_back({kBigReport, "7707083893", "05.03.2023", std::to_string(n + 1), 2439.15});
  }
  for (int n = 0; n < kOrdinaryReceipts; ++n) {
    // Days run from 1 to 28 without a leading zero, as in "1.06.2023", and the number differs for
    // each receipt.
    rows.push_back({kOrdinaryReport, "7702070139", std::to_string(1 + n % 28) + ".06.2023",
                    std::to_string(n + 1), 100.0 + n});
  }
  // INN, date, number and total are all equal here; the stored rows differ only in report, id and
  // creation time.
  for (int n = 0; n < kAlikeReceipts + kAlikeElsewhere; ++n) {
    rows.push_back({n < kAlikeReceipts ? kAlikeReport : kAlikeOtherReport, "500100732259",
                    "07.07.2023", "77", 350.0});
  }
  for (int n = 0; static_cast<int>(rows.size()) < kReceipts; ++n) {
    // Skipping the first four entries keeps filler out of the special reports, so their receipt
    // counts stay exact.
    const std::string& owner = reports[4 + n % (kReports - 4)];
    // A tenth of the big report's receipts are stored again elsewhere.
    if (n % 9 == 0 && n / 9 < kBigReceipts / 10) {
      // Every ninth filler row, 2,000 in all, copies a number that the big report has: n = 18
      // gives 2 * 10 + 1 = 21, and the last, n = 17991, gives 19991.
      rows.push_back({owner, "7707083893", "05.03.2023", std::to_string(n / 9 * 10 + 1), 2439.15});
    } else {
      // These INNs run from 7700000000 to 7700004999 and so miss those of the special reports, and
      // n as the number keeps filler rows from matching each other. The LL suffix is needed
      // because the value exceeds 32 bits.
      rows.push_back({owner, std::to_string(7700000000LL + n % 5000),
                      std::to_string(1 + n % 28) + ".0" + std::to_string(1 + n % 9) + ".2023",
                      std::to_string(n), 10.0 + n % 1000});
    }
  }
  sqlite3_stmt* receipt = nullptr;
  check(sqlite3_prepare_v2(db,
                           "INSERT INTO receipts (id, report_id, receipt_number, receipt_date, "
                           "supplier_name, inn, total_amount, items_json, created_at) VALUES "
                           "(?, ?, ?, ?, 'ООО «Лукойл»', ?, ?, ?, ?)",
                           -1, &receipt, nullptr),
        db);
  // Stored in an order that spreads each report's receipts through the table.
  for (std::size_t k = 0; k < rows.size(); ++k) {
    // 7919 is prime and does not divide 200,000, so k * 7919 modulo the size visits each row
    // exactly once: 0, 7919, 15838, 23757 and so on. A row count that is a multiple of 7919 would
    // repeat some rows and omit others.
    const Row& row = rows[(k * 7919) % rows.size()];
    const std::string id = new_record_id(), created = timestamp(static_cast<int>(k) + 1000);
    sqlite3_bind_text(receipt, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(receipt, 2, row.report.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(receipt, 3, row.number.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(receipt, 4, row.date.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(receipt, 5, row.inn.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(receipt, 6, row.total);
    // SQLITE_STATIC avoids a copy per row, which is allowed because the literal outlives the
    // statement.
    sqlite3_bind_text(receipt, 7, kItems, -1, SQLITE_STATIC);
    sqlite3_bind_text(receipt, 8, created.c_str(), -1, SQLITE_TRANSIENT);
    check(sqlite3_step(receipt), db);
    sqlite3_reset(receipt);
  }
  sqlite3_finalize(receipt);
  // Leaves the key table empty whatever the inserts did to it, so the next init_db has a key to
  // write for every receipt.
  check(sqlite3_exec(db, "DELETE FROM receipt_keys; COMMIT", nullptr, nullptr, nullptr), db);
  sqlite3_close(db);
}

// Turning the answer into compact JSON happens inside the loop, so its time is part of the figure.
// The findings and bytes reported are those of the last iteration, while the receipt count is
// simply what the caller passed.
void review(benchmark::State& state, const char* report, std::size_t receipts) {
  std::size_t bytes = 0, findings = 0;
  for (auto _ : state) {
    const Json result = shell::py_check_report(report);
    if (result["success"] != true) state.SkipWithError("review failed");
    findings = result["checks"].size();
    bytes = to_json_compact(result).size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["receipts"] = static_cast<double>(receipts);
  state.counters["findings"] = static_cast<double>(findings);
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}

void BM_check_report_20000_one_inn_and_date(benchmark::State& state) {
  review(state, kBigReport, kBigReceipts);
}
BENCHMARK(BM_check_report_20000_one_inn_and_date)->Unit(benchmark::kMillisecond);

// Of which the duplicate search.
void BM_find_duplicates_20000_one_inn_and_date(benchmark::State& state) {
  for (auto _ : state) {
    // Taking the connection and both transaction statements are timed along with the search.
    store::Connection db;
    db.exec("BEGIN");
    benchmark::DoNotOptimize(store::find_duplicates(db, RecordId(kBigReport)));
    db.exec("COMMIT");
  }
}
BENCHMARK(BM_find_duplicates_20000_one_inn_and_date)->Unit(benchmark::kMillisecond);

void BM_check_report_200(benchmark::State& state) {
  review(state, kOrdinaryReport, kOrdinaryReceipts);
}
BENCHMARK(BM_check_report_200)->Unit(benchmark::kMillisecond);

void BM_check_report_1000_alike_and_300_elsewhere(benchmark::State& state) {
  review(state, kAlikeReport, kAlikeReceipts);
}
BENCHMARK(BM_check_report_1000_alike_and_300_elsewhere)->Unit(benchmark::kMillisecond);

// A start that finds the keys of every receipt missing (the first start after the upgrade).
void BM_init_db_writing_200000_keys(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    {
      // The inner block ends the connection's life before timing resumes, so neither the deletion
      // nor the release is counted.
      store::Connection db;
      db.exec("DELETE FROM receipt_keys");
    }
    state.ResumeTiming();
    store::init_db();
  }
}
// The count is fixed because each iteration also needs an untimed deletion of all the keys.
BENCHMARK(BM_init_db_writing_200000_keys)->Unit(benchmark::kMillisecond)->Iterations(3);

// An ordinary start: every receipt has its key.
void BM_init_db_every_key_there(benchmark::State& state) {
  // Relies on the keys being present: main writes them before the benchmarks, and each pass of the
  // benchmark above ends with init_db restoring them.
  for (auto _ : state) store::init_db();
}
BENCHMARK(BM_init_db_every_key_there)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace avans

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const fs::path folder =
      fs::temp_directory_path() / ("avans-bench-checks-" + avans::new_record_id());
  fs::create_directories(folder);
  // Must come before the first init_db and fill_fixture, which takes the database path from
  // program_paths.
  avans::platform::set_program_folder(folder);
  int status = 0;
  try {
    // Creates the tables that fill_fixture inserts into.
    avans::store::init_db();
    avans::fill_fixture();
    avans::store::init_db();  // writes the keys
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_checks: %s\n", e.what());
    status = 1;
  }
  // Runs after a failure too, and before the folder is deleted, so that no kept connection still
  // has the database open.
  avans::store::close_kept_connections();
  fs::remove_all(folder);
  return status;
}
