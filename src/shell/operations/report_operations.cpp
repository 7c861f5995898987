#include "shell/operations/report_operations.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "common/record_id.h"
#include "shell/operations/envelope.h"
#include "store/report_checks.h"
#include "store/report_numbering.h"
#include "store/reports.h"

namespace avans::shell {

Json py_get_reports() { return store::db_get_all_reports(); }

Json py_create_report(const Json& report_number, const Json& report_date, const Json& employee_id,
                      const Json& expense_purpose, const Json& advance_amount) {
  return enveloped([&] {
    const std::string id = store::db_create_report(
        report_number, report_date, RecordId(employee_id), expense_purpose, advance_amount);
    return Json{{"success", true}, {"report_id", id}};
  });
}

Json py_get_report(const Json& report_id) {
  return enveloped([&] {
    const RecordId id(report_id);
    // Both reads run before the report is looked at, so a broken receipt list fails the call
    // even for an identifier that names no report.
    Json report = store::db_get_report(id);
    Json receipts = store::db_get_receipts(id);
    if (report.is_null()) return failure_envelope("Отчет не найден");
    report["receipts"] = std::move(receipts);
    return Json{{"success", true}, {"data", std::move(report)}};
  });
}

std::string py_get_report_text(const Json& report_id) {
  // The answer is written into one buffer, the list straight after the report's members, sized
  // from the last answer of this thread (a report is read again and again as it is worked on),
  // up to a megabyte: one huge report does not make every later answer take as much at once.
  static thread_local std::size_t last_size = 0;
  constexpr std::size_t kMostReserved = std::size_t{1} << 20;
  try {
    const RecordId id(report_id);
    std::optional<std::string> report = store::db_get_report_text(id);
    std::string out;
    out.reserve(std::min(last_size + last_size / 8 + 256, kMostReserved));
    out = "{\"success\":true,\"data\":";
    if (report) out.append(*report, 0, report->size() - 1);
    if (report && report->size() > 2) out += ',';
    out += "\"receipts\":";
    const std::size_t list_at = out.size();
    store::db_append_receipts_text(out, id);
    if (!report) return to_json_compact(failure_envelope("Отчет не найден"));
    // A report table with a receipts column of its own, whose place the list takes. The
    // search may also hit a longer name that ends so; the value then decides.
    if (report->find("\"receipts\":") != std::string::npos) {
      Json data = Json::parse(*report);
      if (data.contains("receipts")) {
        data["receipts"] = Json::parse(std::string_view(out).substr(list_at));
        return to_json_compact(Json{{"success", true}, {"data", std::move(data)}});
      }
    }
    out += "}}";
    last_size = out.size();
    return out;
  } catch (const std::exception& e) {
    return to_json_compact(failure_envelope(e.what()));
  }
}

Json py_update_report(const Json& report_id, const Json& data) {
  return enveloped([&] {
    store::db_update_report(RecordId(report_id), data);
    return succeeded();
  });
}

Json py_delete_report(const Json& report_id) {
  return enveloped([&] {
    store::db_delete_report(RecordId(report_id));
    return succeeded();
  });
}

Json py_check_report(const Json& report_id) {
  return enveloped([&] {
    std::optional<store::ReportReview> review =
        store::db_check_report(RecordId(report_id), local_today());
    if (!review) return failure_envelope("Отчет не найден");
    Json result = Json::object();
    result["success"] = true;
    result["checks"] = std::move(review->checks);
    result["fiscal"] = std::move(review->fiscal);
    result["fiscal_verified"] = std::move(review->fiscal_verified);
    return result;
  });
}

Json py_propose_report_number(const Json& report_date) {
  return enveloped([&] {
    return Json{{"success", true}, {"report_number", store::db_propose_report_number(report_date)}};
  });
}

}  // namespace avans::shell
