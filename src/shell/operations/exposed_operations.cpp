#include "shell/operations/exposed_operations.h"

#include "settings/settings.h"
#include "shell/operations/ai_operations.h"
#include "shell/operations/company_operations.h"
#include "shell/operations/correction_operations.h"
#include "shell/operations/employee_operations.h"
#include "shell/operations/export_operations.h"
#include "shell/operations/intake_operations.h"
#include "shell/operations/receipt_operations.h"
#include "shell/operations/report_operations.h"
#include "shell/operations/settings_operations.h"

namespace avans::shell {

// Marked runs_long (shell/operation.h): the calls that ask the model or read a picture, the
// connection check and the two exports, whose reports may be big.
const std::vector<Operation>& exposed_operations() {
  using A = const Arguments&;
  static const std::vector<Operation> table = {
      {"py_get_settings", 0, {}, [](A) { return shell::py_get_settings(); }},
      {"py_save_settings", 1, {}, [](A a) { return shell::py_save_settings(a[0]); }},
      {"py_get_reports", 0, {}, [](A) { return shell::py_get_reports(); }},
      {"py_create_report",
       5,
       {nullptr, nullptr, 0},
       [](A a) { return shell::py_create_report(a[0], a[1], a[2], a[3], a[4]); }},
      {"py_get_company", 0, {}, [](A) { return shell::py_get_company(); }},
      {"py_save_company", 1, {}, [](A a) { return shell::py_save_company(a[0]); }},
      {"py_get_employees", 0, {}, [](A) { return shell::py_get_employees(); }},
      {"py_add_employee", 1, {}, [](A a) { return shell::py_add_employee(a[0]); }},
      {"py_update_employee", 2, {}, [](A a) { return shell::py_update_employee(a[0], a[1]); }},
      {"py_delete_employee", 1, {}, [](A a) { return shell::py_delete_employee(a[0]); }},
      // The two exports record the path they saved, which py_open_export may then open.
      runs_long({"py_export_template", 1, {}, [](A a) { return shell::py_export_template(a[0]); }}),
      {"py_get_report",
       1,
       {},
       [](A a) { return shell::py_get_report(a[0]); },
       [](A a) { return shell::py_get_report_text(a[0]); }},
      {"py_update_report", 2, {}, [](A a) { return shell::py_update_report(a[0], a[1]); }},
      {"py_delete_report", 1, {}, [](A a) { return shell::py_delete_report(a[0]); }},
      {"py_delete_receipt", 1, {}, [](A a) { return shell::py_delete_receipt(a[0]); }},
      runs_long({"py_add_receipt_to_report",
                 3,
                 {},
                 // The receipt's Base64 is handed over, so the call can let it go once decoded.
                 [](Arguments&& a) {
                   return shell::py_add_receipt_to_report(a[0], std::move(a[1]), a[2]);
                 }}),
      runs_long({"py_export_excel", 1, {}, [](A a) { return shell::py_export_excel(a[0]); }}),
      // Receipt review: the photo beside the fields, corrections, receipts typed by hand and
      // the checks of a report.
      {"py_get_receipt_image", 1, {}, [](A a) { return shell::py_get_receipt_image(a[0]); }},
      {"py_update_receipt", 2, {}, [](A a) { return shell::py_update_receipt(a[0], a[1]); }},
      // Its photo, when it brings one, is decoded as an upload's picture is.
      runs_long({"py_add_manual_receipt",
                 2,
                 {},
                 [](A a) { return shell::py_add_manual_receipt(a[0], a[1]); }}),
      {"py_check_report", 1, {}, [](A a) { return shell::py_check_report(a[0]); }},
      // The desktop opens a workbook an export saved in this run, or its folder.
      {"py_open_export", 2, {}, [](A a) { return shell::py_open_export(a[0], a[1]); }},
      // "Проверить подключение" on the settings page.
      runs_long(
          {"py_test_ai_connection", 1, {}, [](A a) { return shell::py_test_ai_connection(a[0]); }}),
      // "Прикрепить фото…" on a stored receipt without one: the picture is decoded as an
      // upload's is.
      runs_long({"py_attach_receipt_photo",
                 3,
                 {},
                 [](A a) { return shell::py_attach_receipt_photo(a[0], a[1], a[2]); }}),
  };
  return table;
}

}  // namespace avans::shell
