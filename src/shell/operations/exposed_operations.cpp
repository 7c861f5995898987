#include "shell/operations/exposed_operations.h"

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
      // Receipts checked in the tax service, and the check's settings, whose token never goes
      // back to the page. A check waits for the service for up to 30 seconds.
      runs_long({"py_check_fiscal", 1, {}, [](A a) { return shell::py_check_fiscal(a[0]); }}),
      {"py_get_fiscal_check_settings",
       0,
       {},
       [](A) { return shell::py_get_fiscal_check_settings(); }},
      {"py_save_fiscal_check_settings",
       1,
       {},
       [](A a) { return shell::py_save_fiscal_check_settings(a[0]); }},
      runs_long(
          {"py_test_fiscal_check", 1, {}, [](A a) { return shell::py_test_fiscal_check(a[0]); }}),
      // The receipt form's history: the first reading and every change since.
      {"py_get_receipt_history", 1, {}, [](A a) { return shell::py_get_receipt_history(a[0]); }},
      // The register of a report's documents for the accounting program, and the bookkeeping
      // entry its page shows.
      runs_long({"py_export_register", 1, {}, [](A a) { return shell::py_export_register(a[0]); }}),
      {"py_get_report_entry", 1, {}, [](A a) { return shell::py_get_report_entry(a[0]); }},
      // The number a new report is proposed, for the reports page.
      {"py_propose_report_number",
       1,
       {},
       [](A a) { return shell::py_propose_report_number(a[0]); }},
      // The search field of the reports page, across every report's receipts.
      {"py_search_receipts", 1, {}, [](A a) { return shell::py_search_receipts(a[0]); }},
      // "Резервная копия" and "Восстановить из копии": whole copies of the data.
      runs_long({"py_backup", 0, {}, [](A) { return shell::py_backup(); }}),
      {"py_list_backups", 0, {}, [](A) { return shell::py_list_backups(); }},
      runs_long({"py_restore", 1, {}, [](A a) { return shell::py_restore(a[0]); }}),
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
