// The reverse-side sheet of a report whose receipts hold 10,000 item lines, against the floor:
// libxlsxwriter writing the same cells with no logic of ours (no records, no checks, no
// temporary file). Both write into the same scratch folder.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <xlsxwriter.h>

#include <filesystem>
#include <string>

#include "common/json_text.h"
#include "exports/reverse_sheet_writer.h"
#include "platform/environment.h"
#include "shell/operations/export_operations.h"
#include "store/database.h"
#include "store/reports.h"

namespace avans {
namespace {
namespace fs = std::filesystem;

constexpr int kReceipts = 1000;
constexpr int kItemsPerReceipt = 10;

std::string item_name(int receipt, int item) {
  return "Товар " + std::to_string(receipt) + "-" + std::to_string(item) + " канцелярский";
}

double item_amount(int item) { return 10.5 + item; }

Json receipt_record(int r) {
  Json items = Json::array();
  double total = 0;
  for (int i = 0; i < kItemsPerReceipt; ++i) {
    // An item as the intake stores it: the sheet shows two of its members.
    items.push_back({{"name", item_name(r, i)},
                     {"quantity", i + 1},
                     {"unit", "шт"},
                     {"price", item_amount(i) / (i + 1)},
                     {"amount", item_amount(i)}});
    total += item_amount(i);
  }
  return Json{{"receipt_number", std::to_string(100000 + r)},
              {"receipt_date", "05.03.2024"},
              {"supplier_name", "ООО Ромашка"},
              {"inn", "7700000000"},
              {"total_amount", total},
              {"items", items}};
}

Json receipts() {
  Json all = Json::array();
  for (int r = 0; r < kReceipts; ++r) all.push_back(receipt_record(r));
  return all;
}

// One scratch folder for the whole run, removed when the program ends.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "bench_reverse_XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~Scratch() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

fs::path scratch() {
  static const Scratch folder;
  return folder.path();
}

void BM_ReverseSheetFromRecords(benchmark::State& state) {
  const Json records = receipts();
  for (auto _ : state) {
    exports::ReverseSheet sheet = exports::reverse_sheet_from_receipts(records);
    benchmark::DoNotOptimize(exports::save_reverse_sheet(sheet, scratch(), "ours.xlsx"));
  }
  state.SetItemsProcessed(state.iterations() * kReceipts * kItemsPerReceipt);
}

// A program folder whose database holds the report, made once; its identifier.
const std::string& stored_report() {
  static const std::string id = [] {
    const fs::path program = scratch() / "program";
    fs::create_directories(program);
    platform::set_program_folder(program);
    setenv("HOME", (scratch() / "home").c_str(), 1);  // no Downloads: saves into the program folder
    store::init_db();
    const std::string report = store::db_create_report("12/2024", "2024-03-05");
    for (int r = 0; r < kReceipts; ++r) store::db_add_receipt(RecordId(report), receipt_record(r));
    return report;
  }();
  return id;
}

// The sheet's lines from the database, without writing them: through the whole records, and
// read for what the sheet shows alone.
void BM_LinesThroughRecords(benchmark::State& state) {
  const std::string& id = stored_report();
  for (auto _ : state)
    benchmark::DoNotOptimize(
        exports::reverse_sheet_from_receipts(store::db_get_receipts(RecordId(id))));
  state.SetItemsProcessed(state.iterations() * kReceipts * kItemsPerReceipt);
}

void BM_LinesFromStore(benchmark::State& state) {
  const std::string& id = stored_report();
  for (auto _ : state) benchmark::DoNotOptimize(exports::reverse_sheet_from_store(RecordId(id)));
  state.SetItemsProcessed(state.iterations() * kReceipts * kItemsPerReceipt);
}

// The lines of the sheet from the records, without writing them.
void BM_ReverseSheetLines(benchmark::State& state) {
  const Json records = receipts();
  for (auto _ : state) benchmark::DoNotOptimize(exports::reverse_sheet_from_receipts(records));
  state.SetItemsProcessed(state.iterations() * kReceipts * kItemsPerReceipt);
}

// The whole exposed operation, reading the report from the database as well.
void BM_PyExportExcel(benchmark::State& state) {
  const std::string& id = stored_report();
  for (auto _ : state) {
    Json result = shell::py_export_excel(id);
    if (result["success"] != true) state.SkipWithError(result.dump().c_str());
  }
  state.SetItemsProcessed(state.iterations() * kReceipts * kItemsPerReceipt);
}

// The floor in libxlsxwriter's two modes: cells kept until the end (and strings shared), or
// each row written out as the next one starts (constant_memory, strings inline), which is
// the faster and the one the sheet is written in.
void BM_BareLibxlsxwriter(benchmark::State& state) {
  const std::string path = (scratch() / "floor.xlsx").string();
  lxw_workbook_options options{};
  options.constant_memory = state.range(0) ? LXW_TRUE : LXW_FALSE;
  for (auto _ : state) {
    lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Авансовый отчет АО-1");
    lxw_format* title = workbook_add_format(workbook);
    format_set_bold(title);
    format_set_font_size(title, 14);
    format_set_align(title, LXW_ALIGN_CENTER);
    lxw_format* header = workbook_add_format(workbook);
    format_set_bold(header);
    format_set_align(header, LXW_ALIGN_CENTER);
    format_set_text_wrap(header);
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    worksheet_merge_range(sheet, 0, 0, 0, 8, "Оборотная сторона формы № АО-1", title);
    const char* headers[] = {"№ п/п",
                             "Дата",
                             "Номер",
                             "Наименование документа (расхода)",
                             "Сумма расхода, руб.",
                             "Сумма расхода, валюта",
                             "Принятая к учету, руб.",
                             "Принятая к учету, валюта",
                             "Дебет счета"};
    for (lxw_col_t c = 0; c < 9; ++c) worksheet_write_string(sheet, 2, c, headers[c], header);
    lxw_row_t row = 3;
    double total = 0;
    for (int r = 0; r < kReceipts; ++r) {
      const std::string number = std::to_string(100000 + r);
      for (int i = 0; i < kItemsPerReceipt; ++i, ++row) {
        if (i == 0) worksheet_write_number(sheet, row, 0, r + 1, nullptr);
        worksheet_write_string(sheet, row, 1, "05.03.2024", nullptr);
        worksheet_write_string(sheet, row, 2, number.c_str(), nullptr);
        worksheet_write_string(sheet, row, 3, item_name(r, i).c_str(), nullptr);
        worksheet_write_number(sheet, row, 4, item_amount(i), nullptr);
        worksheet_write_number(sheet, row, 6, item_amount(i), nullptr);
        total += item_amount(i);
      }
    }
    worksheet_write_string(sheet, row, 3, "Итого", bold);
    worksheet_write_number(sheet, row, 4, total, nullptr);
    worksheet_write_number(sheet, row, 6, total, nullptr);
    worksheet_merge_range(sheet, row + 2, 0, row + 2, 3, "Подотчетное лицо", nullptr);
    worksheet_merge_range(sheet, row + 3, 0, row + 3, 3, "(подпись)", nullptr);
    worksheet_merge_range(sheet, row + 3, 4, row + 3, 8, "(расшифровка подписи)", nullptr);
    worksheet_set_column(sheet, 0, 8, 18, nullptr);
    if (workbook_close(workbook) != LXW_NO_ERROR) state.SkipWithError("save failed");
  }
  state.SetItemsProcessed(state.iterations() * kReceipts * kItemsPerReceipt);
}

BENCHMARK(BM_BareLibxlsxwriter)
    ->ArgName("constant_memory")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LinesThroughRecords)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LinesFromStore)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReverseSheetLines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReverseSheetFromRecords)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PyExportExcel)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace avans

BENCHMARK_MAIN();
