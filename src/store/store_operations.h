// The operations of the record store exposed to the web front-end. The three plain reads
// (py_get_reports, py_get_company, py_get_employees) return data bare and catch nothing; the
// others catch every failure and return {"success": false, "error": <message>}.
// Arguments are JSON values passed on unchanged, whatever their type.
#pragma once

#include <string>

#include "common/json_text.h"

namespace avans {

Json py_get_reports();
Json py_create_report(const Json& report_number, const Json& report_date,
                      const Json& employee_id = nullptr, const Json& expense_purpose = nullptr,
                      const Json& advance_amount = 0);
Json py_get_report(const Json& report_id);
// to_json_compact(py_get_report(report_id)), written from the rows without building the value.
std::string py_get_report_text(const Json& report_id);
Json py_update_report(const Json& report_id, const Json& data);
Json py_delete_report(const Json& report_id);
Json py_delete_receipt(const Json& receipt_id);
// {success, file_data: Base64, mime_type} for the receipt's kept photo, or the failure
// "Изображение чека не найдено".
Json py_get_receipt_image(const Json& receipt_id);
// {success, checks: the findings of store/report_checks.h, fiscal: receipt id -> {qr_date,
// qr_total, agrees} for the receipts whose QR code was read}, or the failure "Отчет не найден".
Json py_check_report(const Json& report_id);

Json py_get_company();
Json py_save_company(const Json& data);
Json py_get_employees();
Json py_add_employee(const Json& data);
Json py_update_employee(const Json& emp_id, const Json& data);
Json py_delete_employee(const Json& emp_id);

}  // namespace avans
