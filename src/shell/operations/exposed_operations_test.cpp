/*
 * Holds the table of operations against lists written out by hand: the names in their order, the
 * number of values each C++ function accepts, the arguments the page must give and the calls
 * marked as long. The checks of counts go through find(), which looks an entry up by name, and
 * json_counts(), which asks the compiler which calls would compile. The tests on CreateReportCall
 * then run entries for real against a scratch database, passing their arguments through
 * complete_arguments() first. A new operation therefore needs its name in kOurs, a row among the
 * functions and, if it runs long, a place in that list.
 */
#include "shell/operations/exposed_operations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <type_traits>
#include <utility>

#include "settings/settings.h"
#include "shell/operations/ai_operations.h"
#include "shell/operations/backup_operations.h"
#include "shell/operations/company_operations.h"
#include "shell/operations/correction_operations.h"
#include "shell/operations/employee_operations.h"
#include "shell/operations/export_operations.h"
#include "shell/operations/fiscal_operations.h"
#include "shell/operations/intake_operations.h"
#include "shell/operations/receipt_history_operations.h"
#include "shell/operations/receipt_operations.h"
#include "shell/operations/report_operations.h"
#include "shell/operations/search_operations.h"
#include "shell/operations/settings_operations.h"
#include "store/database.h"
#include "store/reports.h"
#include "testing/scratch_user.h"

namespace avans::shell {
namespace {

// The seventeen operations of the front-end, in the order of registration.
const std::vector<std::string> kSeventeen = {
    "py_get_settings",    "py_save_settings",   "py_get_reports",     "py_create_report",
    "py_get_company",     "py_save_company",    "py_get_employees",   "py_add_employee",
    "py_update_employee", "py_delete_employee", "py_export_template", "py_get_report",
    "py_update_report",   "py_delete_report",   "py_delete_receipt",  "py_add_receipt_to_report",
    "py_export_excel"};

// Ours, registered after the seventeen: the receipt review, opening an export, the connection
// check, the check in the tax service and its settings, the history of corrections, the register
// of documents and the bookkeeping entry, the proposed number of a new report, the search across
// reports, the backups, and a photo for a stored receipt.
const std::vector<std::string> kOurs = {"py_get_receipt_image",
                                        "py_update_receipt",
                                        "py_add_manual_receipt",
                                        "py_check_report",
                                        "py_open_export",
                                        "py_test_ai_connection",
                                        "py_check_fiscal",
                                        "py_get_fiscal_check_settings",
                                        "py_save_fiscal_check_settings",
                                        "py_test_fiscal_check",
                                        "py_get_receipt_history",
                                        "py_export_register",
                                        "py_get_report_entry",
                                        "py_propose_report_number",
                                        "py_search_receipts",
                                        "py_backup",
                                        "py_list_backups",
                                        "py_restore",
                                        "py_attach_receipt_photo"};

// An unknown name throws, so a misspelt or renamed operation fails its test instead of reading
// past the end of the table. The reference stays valid after the return because the table is a
// static of exposed_operations().
const Operation& find(const std::string& name) {
  const auto& table = exposed_operations();
  auto it = std::find_if(table.begin(), table.end(),
                         [&](const Operation& op) { return op.name == name; });
  if (it == table.end()) throw std::logic_error("not in the table: " + name);
  return *it;
}

// The whole sequence is compared, so an entry added, dropped or moved in the table fails here
// until the lists above follow it.
TEST(ExposedOperations, TheSeventeenInTheirOrderThenOursEachNameOnce) {
  std::vector<std::string> names;
  for (const Operation& op : exposed_operations()) {
    names.push_back(op.name);
    // Defaults fill the trailing arguments, so there cannot be more of them than arguments:
    // py_create_report has three for an arity of 5.
    EXPECT_LE(op.defaults.size(), op.arity) << op.name;
  }
  std::vector<std::string> expected = kSeventeen;
  expected.insert(expected.end(), kOurs.begin(), kOurs.end());
  EXPECT_EQ(names, expected);
  // Sorting a copy puts equal names side by side for adjacent_find. This catches a name that
  // stands twice both in the table and in the lists, which the comparison above would let through.
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

// The numbers of JSON values, up to seven, that `F` can be called with.
template <typename F, std::size_t... N>
std::vector<std::size_t> json_counts(F, std::index_sequence<N...>) {
  std::vector<std::size_t> counts;
  auto take = [&]<std::size_t... I>(std::index_sequence<I...>) {
    if (std::is_invocable_v<F, std::conditional_t<true, const Json&, decltype(I)>...>)
      counts.push_back(sizeof...(I));
  };
  (take(std::make_index_sequence<N>()), ...);
  return counts;
}
// Takes the lambda as a value only to deduce its type; it is never called. The sequence tries 0 to
// 7 values, which is enough while the test below asks for arity + 1 and the largest arity is 5. An
// operation of arity 7 would need a longer sequence, as 8 values are never tried and the check for
// one too many would pass unasked.
template <typename F>
std::vector<std::size_t> json_counts(F f) {
  return json_counts(f, std::make_index_sequence<8>());
}
// The C++ function `fn`, overloads and defaults included, as one value to ask.
#define CALLABLE(fn) [](const auto&... a) -> decltype(fn(a...)) { return fn(a...); }

// The table calls each function with `arity` values: the function must take that many, and
// not one more (a value the table would never pass on). A default of the C++ function's own,
// such as the HTTP client of the connection check, is not an argument of the page.
TEST(ExposedOperations, EachFunctionTakesTheValuesTheTableGivesIt) {
  // Each row pairs the name in the table with the function its adapter calls. The compiler does
  // not tie the two together, so a row must name the same operation twice.
  const std::vector<std::pair<std::string, std::vector<std::size_t>>> functions = {
      {"py_get_settings", json_counts(CALLABLE(shell::py_get_settings))},
      {"py_save_settings", json_counts(CALLABLE(shell::py_save_settings))},
      {"py_get_reports", json_counts(CALLABLE(shell::py_get_reports))},
      {"py_create_report", json_counts(CALLABLE(shell::py_create_report))},
      {"py_get_company", json_counts(CALLABLE(shell::py_get_company))},
      {"py_save_company", json_counts(CALLABLE(shell::py_save_company))},
      {"py_get_employees", json_counts(CALLABLE(shell::py_get_employees))},
      {"py_add_employee", json_counts(CALLABLE(shell::py_add_employee))},
      {"py_update_employee", json_counts(CALLABLE(shell::py_update_employee))},
      {"py_delete_employee", json_counts(CALLABLE(shell::py_delete_employee))},
      {"py_export_template", json_counts(CALLABLE(shell::py_export_template))},
      {"py_get_report", json_counts(CALLABLE(shell::py_get_report))},
      {"py_update_report", json_counts(CALLABLE(shell::py_update_report))},
      {"py_delete_report", json_counts(CALLABLE(shell::py_delete_report))},
      {"py_delete_receipt", json_counts(CALLABLE(shell::py_delete_receipt))},
      {"py_add_receipt_to_report", json_counts(CALLABLE(shell::py_add_receipt_to_report))},
      {"py_export_excel", json_counts(CALLABLE(shell::py_export_excel))},
      {"py_get_receipt_image", json_counts(CALLABLE(shell::py_get_receipt_image))},
      {"py_update_receipt", json_counts(CALLABLE(shell::py_update_receipt))},
      {"py_add_manual_receipt", json_counts(CALLABLE(shell::py_add_manual_receipt))},
      {"py_check_report", json_counts(CALLABLE(shell::py_check_report))},
      {"py_open_export", json_counts(CALLABLE(shell::py_open_export))},
      {"py_test_ai_connection", json_counts(CALLABLE(shell::py_test_ai_connection))},
      {"py_check_fiscal", json_counts(CALLABLE(shell::py_check_fiscal))},
      {"py_get_fiscal_check_settings", json_counts(CALLABLE(shell::py_get_fiscal_check_settings))},
      {"py_save_fiscal_check_settings",
       json_counts(CALLABLE(shell::py_save_fiscal_check_settings))},
      {"py_test_fiscal_check", json_counts(CALLABLE(shell::py_test_fiscal_check))},
      {"py_get_receipt_history", json_counts(CALLABLE(shell::py_get_receipt_history))},
      {"py_export_register", json_counts(CALLABLE(shell::py_export_register))},
      {"py_get_report_entry", json_counts(CALLABLE(shell::py_get_report_entry))},
      {"py_propose_report_number", json_counts(CALLABLE(shell::py_propose_report_number))},
      {"py_search_receipts", json_counts(CALLABLE(shell::py_search_receipts))},
      {"py_backup", json_counts(CALLABLE(shell::py_backup))},
      {"py_list_backups", json_counts(CALLABLE(shell::py_list_backups))},
      {"py_restore", json_counts(CALLABLE(shell::py_restore))},
      {"py_attach_receipt_photo", json_counts(CALLABLE(shell::py_attach_receipt_photo))},
  };
  // Without this an operation added to the table but not to the rows would go unchecked. It stops
  // the test, since the loop only visits the rows.
  ASSERT_EQ(functions.size(), exposed_operations().size());
  for (const auto& [name, counts] : functions) {
    const std::size_t arity = find(name).arity;
    // The counts need not be a single number: a function with defaults of its own can be called
    // with several. py_check_fiscal accepts 1 but not 2, because a Json cannot stand for its
    // HttpClient&.
    const auto takes = [&](std::size_t n) {
      return std::find(counts.begin(), counts.end(), n) != counts.end();
    };
    EXPECT_TRUE(takes(arity)) << name << " cannot be called with " << arity << " values";
    // A function f(Json, Json = {}) entered with arity 1 would have the counts 1 and 2. It would
    // pass the check above and fail here, showing that the page has no way to give the second
    // value.
    EXPECT_FALSE(takes(arity + 1)) << name << " takes a value the table never gives it";
  }
}
#undef CALLABLE

// How many arguments the page must give is the protocol the pages are written against, not
// something the functions say: these counts are pinned here on purpose.
TEST(ExposedOperations, TheArgumentsThePageMustGiveArePinned) {
  // The 2 of py_create_report is its arity of 5 less its three defaults, so dropping a default
  // changes the protocol and fails here. Not every operation is listed: py_get_reports, for one,
  // could change its count without this test noticing.
  struct Case {
    const char* name;
    std::size_t required;
  } cases[] = {
      {"py_get_settings", 0},
      {"py_save_settings", 1},
      {"py_create_report", 2},
      {"py_update_employee", 2},
      {"py_update_report", 2},
      {"py_delete_receipt", 1},
      {"py_add_receipt_to_report", 3},
      {"py_export_excel", 1},
      {"py_get_receipt_image", 1},
      {"py_update_receipt", 2},
      {"py_add_manual_receipt", 2},
      {"py_check_report", 1},
      {"py_open_export", 2},
      {"py_test_ai_connection", 1},
      {"py_check_fiscal", 1},
      {"py_get_fiscal_check_settings", 0},
      {"py_save_fiscal_check_settings", 1},
      {"py_test_fiscal_check", 1},
      {"py_get_receipt_history", 1},
      {"py_export_register", 1},
      {"py_get_report_entry", 1},
      {"py_search_receipts", 1},
      {"py_backup", 0},
      {"py_restore", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(find(c.name).required(), c.required) << c.name;
}

// The calls that ask the model, read a picture or write a workbook run on workers of their own,
// every store read and edit on the plain calls' workers.
TEST(ExposedOperations, TheCallsThatMayRunLongAreMarked) {
  // Kept in the order of the table, because the marked names are collected in that order and
  // compared as a sequence. A mark that is missing fails as surely as one too many.
  const std::vector<std::string> long_ones = {"py_export_template",
                                              "py_add_receipt_to_report",
                                              "py_export_excel",
                                              "py_add_manual_receipt",
                                              "py_test_ai_connection",
                                              "py_check_fiscal",
                                              "py_test_fiscal_check",
                                              "py_export_register",
                                              "py_backup",
                                              "py_restore",
                                              "py_attach_receipt_photo"};
  std::vector<std::string> marked;
  for (const Operation& op : exposed_operations())
    if (op.runs_long) marked.push_back(op.name);
  EXPECT_EQ(marked, long_ones);
}

// A suite of its own, since GoogleTest does not let TEST and TEST_F share a suite name. Inside
// avans, `testing` means avans::testing and not GoogleTest's namespace.
class CreateReportCall : public testing::ScratchUser {};

TEST_F(CreateReportCall, WithOnlyNumberAndDateStoresNullsAndZeroAdvance) {
  store::init_db();
  const Operation& op = find("py_create_report");
  // Only two values are given; complete_arguments() adds null, null and 0 from the table. The
  // adapter reads a[0] to a[4] directly, so it must not be called with the short list.
  const Json result = op.call(complete_arguments(op, {"АО-7", "2024-03-01"}));
  ASSERT_EQ(result["success"], true) << result;
  const Json report = store::db_get_report(RecordId(result["report_id"]));
  EXPECT_EQ(report["report_number"], "АО-7");
  EXPECT_TRUE(report["employee_id"].is_null());
  EXPECT_TRUE(report["expense_purpose"].is_null());
  EXPECT_EQ(report["advance_amount"], 0);
}

// An operation answered as text answers what its value would be.
TEST_F(CreateReportCall, TextAnswersAreTheValuesAnswers) {
  store::init_db();
  const std::string id = store::db_create_report("АО-7", "2024-03-01");
  // A receipt with an item gives the report nested data, and the Cyrillic name lets a difference
  // in how text is escaped show up.
  store::db_add_receipt(RecordId(id),
                        {{"total_amount", 1}, {"items", Json::array({Json{{"name", "Хлеб"}}})}});
  // Each entry with a text form is tried with a stored report and with an id that names none. One
  // argument is passed, which suits py_get_report; a text form on an operation that requires more
  // would need its own arguments here.
  for (const Operation& op : exposed_operations()) {
    if (!op.call_text) continue;
    for (const Json& arg : {Json(id), Json("missing")}) {
      const Arguments args = complete_arguments(op, {arg});
      // call() gets a copy because an adapter may move values out of its arguments, as that of
      // py_add_receipt_to_report does. The two answers must match byte for byte.
      EXPECT_EQ(op.call_text(args), to_json_compact(op.call(Arguments(args)))) << op.name;
    }
  }
  // Keeps the loop from passing with nothing compared, should the entry lose its text form.
  EXPECT_TRUE(find("py_get_report").call_text);
}

}  // namespace
}  // namespace avans::shell
