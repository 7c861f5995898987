// The page's operations on advance reports: the list, creation, opening (as a value and as the
// answer's text, written from the rows), changes, deletion and the review of a report's
// receipts. py_get_reports returns the list bare and lets a failure pass; the others answer
// every failure with {"success": false, "error": <message>}. Arguments are the page's JSON
// values; a report id is checked by the store as store/reports.h tells.
#pragma once

#include <string>

#include "common/json_text.h"

namespace avans::shell {

Json py_get_reports();
Json py_create_report(const Json& report_number, const Json& report_date,
                      const Json& employee_id = nullptr, const Json& expense_purpose = nullptr,
                      const Json& advance_amount = 0);
Json py_get_report(const Json& report_id);
// to_json_compact(py_get_report(report_id)), written from the rows without building the value.
std::string py_get_report_text(const Json& report_id);
Json py_update_report(const Json& report_id, const Json& data);
Json py_delete_report(const Json& report_id);
// {success, checks: the findings of store/report_checks.h, fiscal: receipt id -> {qr_date,
// qr_total, agrees} for the receipts whose QR code was read}, or the failure "Отчет не найден".
Json py_check_report(const Json& report_id);
// {success, report_number: the number proposed for a new report of that date
// (store/report_numbering.h)}.
Json py_propose_report_number(const Json& report_date);

}  // namespace avans::shell
