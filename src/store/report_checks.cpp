/*
 * Reviews the receipts of one report inside a single read transaction. db_check_report looks up
 * the report and its date, has the duplicates, QR data and tax service results gathered for the
 * whole report, and then walks the receipts oldest first. For each receipt the check functions
 * append their findings to one shared array, and the gathered results are put between them by
 * receipt identifier. A check that is satisfied returns without appending, so an empty array means
 * nothing was found.
 */
#include "store/report_checks.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "common/inn.h"
#include "common/json_parse.h"
#include "common/shown_values.h"
#include "store/connection.h"
#include "store/duplicate_checks.h"
#include "store/fiscal_checks.h"
#include "store/fiscal_verification.h"
#include "store/receipt_total.h"

namespace avans::store {
namespace {

// Whole kopecks, as a double: exact far beyond any amount, and no overflow for a huge one.
double whole_kopecks(double rubles) { return std::round(rubles * 100); }

// An amount as a message shows it: digits grouped, two decimals after a comma.
std::string rubles_text(double rubles) { return shown_rubles(rubles); }

// A string comes back without JSON quotes and null as empty text, so the checks can treat a
// missing value and an empty one alike. Other types are shown as their JSON.
std::string text_or_empty(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return {};
  return to_json_line(value);
}

Json finding(const Json& receipt_id, const char* kind, const std::string& message) {
  Json entry = Json::object();
  entry["receipt_id"] = receipt_id;
  entry["kind"] = kind;
  entry["message"] = message;
  return entry;
}

void check_inn(const Json& id, const Json& inn, Json& out) {
  const std::string digits = text_or_empty(inn);
  if (inn_is_valid(digits)) return;
  std::string message;
  if (digits.empty()) {
    message = "ИНН продавца не указан";
  } else if ((digits.size() == 10 || digits.size() == 12) &&
             digits.find_first_not_of("0123456789") == std::string::npos) {
    message = "ИНН " + digits + " неверен: не сходятся контрольные цифры";
  } else {
    message = "ИНН «" + digits + "» должен состоять из 10 или 12 цифр";
  }
  Json entry = finding(id, "inn_invalid", message);
  entry["inn"] = inn;
  out.push_back(std::move(entry));
}

// The items' amounts in kopecks, counted by the rule of receipt totals; nothing when the
// stored items are no list (items a model gave as text, or a row that does not read).
std::optional<double> items_kopecks(const Json& items_json) {
  // No result and a sum of 0 differ: an empty list sums to 0 and is still compared with the total,
  // while a value that is no list skips the comparison.
  if (!items_json.is_string()) return std::nullopt;
  const Json items = parse_json_text(items_json.get_ref<const std::string&>());
  if (items.is_discarded() || !items.is_array()) return std::nullopt;
  double sum = 0;
  for (const Json& item : items) {
    // find is asked of objects alone; for other items end() merely fills the variable, and the
    // next line tests is_object again before using it.
    const auto amount = item.is_object() ? item.find("amount") : item.end();
    // Each amount is rounded to kopecks before it is added, so binary fractions do not pile up:
    // 0.1 and 0.2 give 10 + 20 = 30, the same as a total of 0.3.
    if (item.is_object() && amount != item.end()) sum += whole_kopecks(counted_total(*amount));
  }
  return sum;
}

void check_items(const Json& id, const Json& total, const Json& items_json, Json& out) {
  const std::optional<double> items = items_kopecks(items_json);
  if (!items) return;
  const double counted = whole_kopecks(counted_total(total));
  // Both sides are whole kopecks, so a difference of exactly one passes: 60 + 40.01 against 100 is
  // 10001 to 10000 and is accepted, 60 + 40.02 is 10002 and is reported.
  if (std::fabs(*items - counted) <= 1) return;
  Json entry = finding(id, "items_mismatch",
                       "Сумма позиций " + rubles_text(*items / 100.0) + " не равна итогу чека " +
                           rubles_text(counted / 100.0));
  entry["items_total"] = *items / 100.0;
  entry["total_amount"] = counted / 100.0;
  out.push_back(std::move(entry));
}

// Gives at most one finding, for the first reason that applies. With a report of 10.03.2024 and
// today 15.03.2024, a receipt of 16.03.2024 is "future" although it is also later than the report.
// `report` is empty when the report's own date cannot be read, and that comparison is then
// skipped.
void check_date(const Json& id, const Json& receipt_date, const std::optional<CalendarDate>& report,
                const Json& report_date, const CalendarDate& today, Json& out) {
  const std::string text = text_or_empty(receipt_date);
  const std::optional<CalendarDate> date = read_calendar_date_trimmed(text);
  const char* reason = nullptr;
  std::string message;
  if (!date) {
    reason = "not_a_date";
    // Blank text and unreadable text share the reason "not_a_date" and differ in the message
    // alone.
    message = text.find_first_not_of(" \t") == std::string::npos
                  ? "Дата чека не указана"
                  : "Дата чека «" + text + "» не распознана";
  } else if (*date > today) {
    reason = "future";
    message = "Дата чека " + shown_date(text) + " ещё не наступила";
  } else if (report && *date > *report) {
    reason = "after_report_date";
    message = "Дата чека " + shown_date(text) + " позже даты отчёта " +
              shown_date(text_or_empty(report_date));
  } else {
    return;
  }
  Json entry = finding(id, "date_out_of_range", message);
  entry["receipt_date"] = receipt_date;
  entry["reason"] = reason;
  // `reason` is a plain char pointer, so it is wrapped in a string_view to compare the text and
  // not the address.
  if (std::string_view(reason) == "after_report_date") entry["report_date"] = report_date;
  out.push_back(std::move(entry));
}

void check_total(const Json& id, const Json& total, Json& out) {
  std::string message;
  if (total.is_null()) {
    message = "Сумма чека не указана";
  } else if (!total.is_number() &&
             !(total.is_string() && parse_decimal(total.get<std::string>()))) {
    message = "Сумма чека «" + text_or_empty(total) + "» не число";
  } else if (const double counted = counted_total(total); counted == 0) {
    message = "Сумма чека равна нулю";
  } else if (counted < 0) {
    message = "Сумма чека отрицательна: " + rubles_text(counted);
  } else {
    return;
  }
  Json entry = finding(id, "total_missing", message);
  entry["total_amount"] = total;
  out.push_back(std::move(entry));
}

// Null stands for a missing key, which lets the caller ask once and test is_null instead of
// handling an iterator.
Json member(const Json& map, const std::string& key) {
  const auto it = map.find(key);
  return it == map.end() ? Json(nullptr) : *it;
}

}  // namespace

std::optional<ReportReview> db_check_report(const RecordId& report_id, const CalendarDate& today) {
  Connection db;
  // One read transaction, so every check sees the same state of the receipts; it is never
  // committed, and closing the connection ends it.
  db.exec("BEGIN");
  Statement report(db, "SELECT report_date FROM reports WHERE id = ?");
  report.bind(1, report_id.value(), "report_id");
  if (!report.step()) return std::nullopt;
  const Json report_date = report.column(0);
  const std::optional<CalendarDate> report_day =
      read_calendar_date_trimmed(text_or_empty(report_date));

  // These three results cover the whole report and are read on the same connection as the loop
  // below, so they describe the same receipts it walks.
  const Json duplicates = find_duplicates(db, report_id);
  FiscalReview qr = review_fiscal_data(db, report_id);
  FiscalCheckReview service = review_fiscal_checks(db, report_id);
  Json out = Json::array();
  Statement receipts(db,
                     "SELECT id, inn, receipt_date, total_amount, items_json FROM receipts "
                     "WHERE report_id = ? ORDER BY created_at ASC");
  receipts.bind(1, report_id.value(), "report_id");
  while (receipts.step()) {
    const Json id = receipts.column(0);
    const Json total = receipts.column(3);
    check_inn(id, receipts.column(1), out);
    // The results are JSON objects keyed by text, so the identifier is turned into text before the
    // lookups.
    const std::string key = text_or_empty(id);
    if (const auto found = duplicates.find(key); found != duplicates.end()) {
      // A receipt can have several duplicates, so its entry is a list that is spread into the
      // findings; the fiscal results hold one finding per receipt.
      for (const Json& entry : *found) out.push_back(entry);
    }
    if (const Json found = member(qr.mismatches, key); !found.is_null()) out.push_back(found);
    // The order of these calls is the order in which the findings are listed for a receipt, and
    // callers see it in the result.
    check_items(id, total, receipts.column(4), out);
    check_date(id, receipts.column(2), report_day, report_date, today, out);
    check_total(id, total, out);
    if (const Json found = member(service.findings, key); !found.is_null()) out.push_back(found);
  }
  return ReportReview{std::move(out), std::move(qr.receipts), std::move(service.verified)};
}

}  // namespace avans::store
