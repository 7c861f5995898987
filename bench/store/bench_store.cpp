// Timings of the record store on a database of realistic size: 10,000 reports and 200,000
// receipts, one report holding 100 of them. The fixture is written once per run in a single
// transaction into a scratch program folder, which is removed at the end.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "common/record_id.h"
#include "platform/environment.h"
#include "shell/operations/report_operations.h"
#include "store/database.h"
#include "store/reports.h"

namespace avans {
namespace {

constexpr int kReports = 10000;
constexpr int kReceipts = 200000;
// kReceipts must stay a multiple of this: the target's receipts are picked by a fixed stride, and
// a remainder would give it more than 100, which the read benchmark rejects as a wrong fixture.
constexpr int kTargetReceipts = 100;
const char* const kTargetReport = "00000000000000000000000000000000";
// Receives the inserts of BM_db_add_receipt, kept apart from kTargetReport so that the target's
// receipt count stays fixed.
const char* const kAddReport = "00000000000000000000000000000001";

// The three amounts add up to the 2789.15 used as each receipt's total: 2199.15 + 350 + 240.
const char* const kItems =
    "[{\"name\": \"Бензин АИ-95\", \"quantity\": 40.5, \"unit\": \"л\", \"price\": 54.3, "
    "\"amount\": 2199.15}, {\"name\": \"Омывающая жидкость\", \"quantity\": 1, \"unit\": "
    "\"шт\", \"price\": 350.0, \"amount\": 350.0}, {\"name\": \"Кофе\", \"quantity\": 2, "
    "\"unit\": \"шт\", \"price\": 120.0, \"amount\": 240.0}]";

// Takes both success codes because a finished INSERT steps to SQLITE_DONE while the other calls
// return SQLITE_OK. SQLITE_ROW would throw, so a query that yields rows can't go through here.
void check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
}

// Distinct, increasing local timestamps one second apart, in the store's text form.
std::string timestamp(int n) {
  // Days wrap after 28, so the order holds for n below 2,419,200; the largest n passed here is
  // 200,999, which gives 2023-01-03T07:49:59.123456. That text is 26 characters, so it fits with
  // its terminator.
  char text[32];
  std::snprintf(text, sizeof text, "2023-%02d-%02dT%02d:%02d:%02d.%06d", 1 + n / 2592000 % 12,
                1 + n / 86400 % 28, n / 3600 % 24, n / 60 % 60, n % 60, 123456);
  return text;
}

// The first two reports get fixed identifiers so that the benchmarks can name them without a
// lookup; the rest get new ones.
std::string report_id(int n) {
  if (n == 0) return kTargetReport;
  if (n == 1) return kAddReport;
  return new_record_id();
}

// Needs the tables that init_db creates, and writes through its own SQLite connection rather than
// the store's functions, so the report totals have to be computed at the end.
void fill_fixture() {
  sqlite3* db = nullptr;
  check(sqlite3_open(platform::program_paths().db_path.c_str(), &db), db);
  check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
  // Position n holds the identifier of report n; the receipts below choose their owner by this
  // index.
  std::vector<std::string> reports;
  sqlite3_stmt* report = nullptr;
  check(sqlite3_prepare_v2(db,
                           "INSERT INTO reports (id, report_number, report_date, created_at, "
                           "status, total_amount, total_count) VALUES (?, ?, '01.02.2023', ?, "
                           "'draft', 0, 0)",
                           -1, &report, nullptr),
        db);
  for (int n = 0; n < kReports; ++n) {
    reports.push_back(report_id(n));
    const std::string number = std::to_string(n + 1);
    const std::string created = timestamp(n * 20);
    sqlite3_bind_text(report, 1, reports.back().c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(report, 2, number.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(report, 3, created.c_str(), -1, SQLITE_TRANSIENT);
    check(sqlite3_step(report), db);
    // A stepped statement must be reset before its parameters can be bound again for the next row.
    sqlite3_reset(report);
  }
  sqlite3_finalize(report);

  sqlite3_stmt* receipt = nullptr;
  check(sqlite3_prepare_v2(db,
                           "INSERT INTO receipts (id, report_id, receipt_number, receipt_date, "
                           "supplier_name, inn, total_amount, items_json, created_at) VALUES "
                           "(?, ?, '0042', '01.02.2023', 'ООО «Лукойл»', '7708004767', 2789.15, "
                           "?, ?)",
                           -1, &receipt, nullptr),
        db);
  // The target report's receipts are spread through the table, not stored in one run.
  constexpr int kSpread = kReceipts / kTargetReceipts;
  for (int n = 0; n < kReceipts; ++n) {
    // kSpread is 2000, so n = 0, 2000, 4000 and so on go to report 0, 100 receipts in all. The
    // others cycle through 1 to 9999 and can't reach report 0: n = 9998 gives 9999, n = 9999 gives
    // 1.
    const int owner = n % kSpread == 0 ? 0 : 1 + n % (kReports - 1);
    const std::string id = new_record_id();
    const std::string created = timestamp(n + 1000);
    sqlite3_bind_text(receipt, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(receipt, 2, reports[owner].c_str(), -1, SQLITE_TRANSIENT);
    // The literal lives as long as the program, so SQLite needn't copy it for each row, unlike the
    // strings local to the loop.
    sqlite3_bind_text(receipt, 3, kItems, -1, SQLITE_STATIC);
    sqlite3_bind_text(receipt, 4, created.c_str(), -1, SQLITE_TRANSIENT);
    check(sqlite3_step(receipt), db);
    sqlite3_reset(receipt);
  }
  sqlite3_finalize(receipt);
  // Replaces the zero totals inserted above; the target ends with 100 receipts. total() gives 0.0
  // where sum() would give NULL for a report without receipts. The COMMIT in the same text ends
  // the transaction opened by BEGIN.
  check(sqlite3_exec(db,
                     "UPDATE reports SET total_count = (SELECT count(*) FROM receipts WHERE "
                     "report_id = reports.id), total_amount = (SELECT total(total_amount) FROM "
                     "receipts WHERE report_id = reports.id); COMMIT",
                     nullptr, nullptr, nullptr),
        db);
  sqlite3_close(db);
}

void BM_py_get_report_100_receipts(benchmark::State& state) {
  for (auto _ : state) {
    Json report = shell::py_get_report(kTargetReport);
    if (report["data"]["receipts"].size() != kTargetReceipts) state.SkipWithError("wrong fixture");
    benchmark::DoNotOptimize(report);
  }
}
BENCHMARK(BM_py_get_report_100_receipts)->Unit(benchmark::kMicrosecond);

// The same answer as the page gets it: text written from the rows, against the value's dump.
void BM_py_get_report_text_100_receipts(benchmark::State& state) {
  for (auto _ : state) {
    std::string text = shell::py_get_report_text(kTargetReport);
    // Checks the shape alone: a JSON object with members has a quote as its second character,
    // while null or an empty object does not. The size test guards the index.
    if (text.size() < 2 || text[1] != '"') state.SkipWithError("no answer");
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_py_get_report_text_100_receipts)->Unit(benchmark::kMicrosecond);

// Reads the same report as the two benchmarks above, so the three times can be compared directly.
void BM_py_get_report_value_dumped_100_receipts(benchmark::State& state) {
  for (auto _ : state) {
    std::string text = to_json_compact(shell::py_get_report(kTargetReport));
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_py_get_report_value_dumped_100_receipts)->Unit(benchmark::kMicrosecond);

void BM_db_get_all_reports(benchmark::State& state) {
  for (auto _ : state) {
    Json reports = store::db_get_all_reports();
    if (reports.size() != kReports) state.SkipWithError("wrong fixture");
    benchmark::DoNotOptimize(reports);
  }
}
BENCHMARK(BM_db_get_all_reports)->Unit(benchmark::kMillisecond);

// One stored receipt per iteration, each its own committed transaction on the full database.
void BM_db_add_receipt(benchmark::State& state) {
  // Built before the loop, so parsing the items isn't timed.
  const Json receipt = {{"receipt_number", "0042"},        {"receipt_date", "01.02.2023"},
                        {"supplier_name", "ООО «Лукойл»"}, {"inn", "7708004767"},
                        {"total_amount", 2789.15},         {"items", Json::parse(kItems)}};
  for (auto _ : state)
    benchmark::DoNotOptimize(store::db_add_receipt(RecordId(kAddReport), receipt));
}
BENCHMARK(BM_db_add_receipt)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace avans

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const fs::path folder =
      fs::temp_directory_path() / ("avans-bench-store-" + avans::new_record_id());
  fs::create_directories(folder);
  // Must come before init_db and fill_fixture, since the fixture takes its database path from the
  // program folder.
  avans::platform::set_program_folder(folder);
  int status = 0;
  try {
    avans::store::init_db();
    // Runs before the benchmark flags are read, so a run filtered to one benchmark still pays for
    // the whole fixture.
    avans::fill_fixture();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  } catch (const std::exception& e) {
    // Failures from the fixture or a benchmark end here, so the folder is still removed below and
    // the exit status becomes 1.
    std::fprintf(stderr, "bench_store: %s\n", e.what());
    status = 1;
  }
  fs::remove_all(folder);
  return status;
}
