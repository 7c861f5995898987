#include "shell/operations/export_operations.h"

#include <exception>
#include <filesystem>
#include <string>

#include "common/base64.h"
#include "common/record_id.h"
#include "common/utf8_path.h"
#include "exports/bookkeeping_entry.h"
#include "exports/document_register.h"
#include "exports/reverse_sheet.h"
#include "exports/template_export.h"
#include "shell/export_opener.h"
#include "shell/operations/envelope.h"

namespace avans::shell {

namespace fs = std::filesystem;

// Each adapter answers every failure, out of memory included, with its message, as every
// operation does; a path is remembered only once its answer is whole.

Json py_export_template(const Json& report_id) try {
  const exports::SavedTemplateExport saved =
      exports::export_template_with_bytes(RecordId(report_id));
  Json answer = {{"success", true},
                 {"file_data", base64_encode(saved.bytes)},
                 {"file_name", path_to_utf8(saved.path.filename())},
                 {"path", path_to_utf8(saved.path)}};
  remember_export(saved.path);
  return answer;
} catch (const std::exception& e) {
  return failure_envelope(e.what());
}

Json py_export_excel(const Json& report_id) try {
  const fs::path saved = exports::export_reverse_sheet(RecordId(report_id));
  Json answer = {{"success", true}, {"path", path_to_utf8(saved)}};
  remember_export(saved);
  return answer;
} catch (const std::exception& e) {
  return failure_envelope(e.what());
}

Json py_export_register(const Json& report_id) try {
  const fs::path saved = exports::export_document_register(RecordId(report_id));
  Json answer = {{"success", true}, {"path", path_to_utf8(saved)}};
  remember_export(saved);
  return answer;
} catch (const std::exception& e) {
  return failure_envelope(e.what());
}

Json py_get_report_entry(const Json& report_id) {
  return enveloped([&] {
    Json answer = {{"success", true}, {"entry", exports::report_entry(RecordId(report_id))}};
    return answer;
  });
}

Json py_open_export(const Json& path, const Json& what) try {
  // Any other value than text stands for nothing: no export saves under an empty path, and
  // the empty word is neither of the two parts.
  open_export(path.is_string() ? path.get<std::string>() : std::string(),
              what.is_string() ? what.get<std::string>() : std::string());
  return Json{{"success", true}};
} catch (const std::exception& e) {
  return failure_envelope(e.what());
}

}  // namespace avans::shell
