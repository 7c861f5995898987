// The page's operations on exports: the template export of a report (py_export_template), its
// reverse-side sheet (py_export_excel, the page's exportReverseSheet), the register of its
// documents (py_export_register), the bookkeeping entry the form shows (py_get_report_entry)
// and opening what an export saved in this run (py_open_export). Each turns the export's typed
// result into the page's answer and every failure into the failure envelope with the failure's
// message; a saved path is remembered so that py_open_export may open it.
#pragma once

#include "common/json_text.h"

namespace avans::shell {

// {"success": true, "file_data": <Base64 of the bytes saved>, "file_name": ..., "path": ...}
// or a failure envelope.
Json py_export_template(const Json& report_id);

// The reverse sheet: {"success": true, "path": ...} or a failure envelope.
Json py_export_excel(const Json& report_id);

// The register of the report's documents: {"success": true, "path": ...} or a failure envelope.
Json py_export_register(const Json& report_id);

// The report's bookkeeping entry and accepted sums for its page: {"success": true, "entry":
// {"lines", "credit_account", "total", "unposted", "reported", "accepted", "not_accepted"}} or
// a failure envelope ("Отчет не найден").
Json py_get_report_entry(const Json& report_id);

// {"success": true} once xdg-open has been started with the file ("file") or its folder
// ("folder"), else a failure envelope; a path that is not text, or a `what` that is not, names
// nothing that can be opened.
Json py_open_export(const Json& path, const Json& what);

}  // namespace avans::shell
