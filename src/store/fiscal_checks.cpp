/*
 * Holds what each receipt's QR code said against what the receipt itself stores, for one report.
 * One query joins receipts to their fiscal rows; dates are then compared as calendar dates and
 * totals in whole kopecks. Every joined receipt gets an entry in `receipts`, and one that
 * disagrees also gets a finding in `mismatches`, both under the receipt's identifier as text.
 */
#include "store/fiscal_checks.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "common/calendar_date.h"
#include "common/shown_values.h"
#include "store/connection.h"
#include "store/receipt_total.h"

namespace avans::store {
namespace {

// The inner join drops receipts without a fiscal row, so they get neither an entry nor a finding.
// Columns are read by position below, so their order must stay.
constexpr const char* kSelectFiscal =
    "SELECT r.id, r.receipt_date, r.total_amount, f.time, f.sum, f.fn, f.fd "
    "FROM receipts r JOIN receipt_fiscal f ON f.receipt_id = r.id "
    "WHERE r.report_id = ? ORDER BY r.created_at, r.id";

std::string text_of(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return {};
  return value.dump();
}

std::string rubles_text(double rubles) { return shown_rubles(rubles); }

// "YYYY-MM-DDTHH:MM:SS" as the receipts hold a date: "ДД.ММ.ГГГГ".
std::string date_of(const std::string& time) {
  // "2024-03-05T14:30:00" gives "05.03.2024"; a shorter text gives a blank, where substr could
  // throw.
  if (time.size() < 10) return {};
  return time.substr(8, 2) + "." + time.substr(5, 2) + "." + time.substr(0, 4);
}

// Needs at least one of the two flags set: with neither, the last branch would still report the
// total.
Json mismatch(const Json& id, const std::string& qr_date, double qr_total, const Json& date,
              const Json& total, bool date_differs, bool total_differs) {
  const std::string stored_date = text_of(date).find_first_not_of(" \t") == std::string::npos
                                      ? "не указана"
                                      : shown_date(text_of(date));
  const std::string stored_total = rubles_text(counted_total(total));
  std::string message;
  if (date_differs && total_differs) {
    message = "По QR-коду дата чека " + qr_date + " и сумма " + rubles_text(qr_total) +
              ", а записаны " + stored_date + " и " + stored_total;
  } else if (date_differs) {
    message = "По QR-коду дата чека " + qr_date + ", а записана " + stored_date;
  } else {
    message = "По QR-коду сумма чека " + rubles_text(qr_total) + ", а записана " + stored_total;
  }
  Json entry = Json::object();
  entry["receipt_id"] = id;
  entry["kind"] = "fiscal_mismatch";
  entry["message"] = message;
  entry["qr_date"] = qr_date;
  entry["qr_total"] = qr_total;
  entry["receipt_date"] = date;
  entry["total_amount"] = total;
  return entry;
}

}  // namespace

FiscalReview review_fiscal_data(Connection& db, const RecordId& report_id) {
  FiscalReview review;
  Statement fiscal(db, kSelectFiscal);
  fiscal.bind(1, report_id.value(), "report_id");
  while (fiscal.step()) {
    const Json id = fiscal.column(0), date = fiscal.column(1), total = fiscal.column(2);
    const std::string qr_date = date_of(text_of(fiscal.column(3)));
    const double qr_total = counted_total(fiscal.column(4));
    const std::optional<CalendarDate> stored = read_calendar_date_trimmed(text_of(date));
    // A stored date that cannot be read counts as different even when the QR date is unreadable
    // too; comparing two empty optionals alone would call them equal.
    const bool date_differs = !stored || stored != read_calendar_date_trimmed(qr_date);
    // Rounding to kopecks first keeps floating-point noise out: 2000.01 against 2000 is 200001 -
    // 200000 = 1 and agrees, 1999.98 gives 2 and differs.
    const bool total_differs =
        std::fabs(std::round(counted_total(total) * 100) - std::round(qr_total * 100)) > 1;
    review.receipts[text_of(id)] = {
        {"qr_date", qr_date}, {"qr_total", qr_total}, {"agrees", !date_differs && !total_differs}};
    if (date_differs || total_differs) {
      review.mismatches[text_of(id)] =
          mismatch(id, qr_date, qr_total, date, total, date_differs, total_differs);
    }
  }

  return review;
}

}  // namespace avans::store
