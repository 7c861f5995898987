/*
 * Reads a report's status and refuses changes that its lock forbids. The two require functions
 * share report_status and locks_receipts and throw ReportLocked with a message for the user; they
 * return quietly when the change may go on. They work on the caller's connection, so the status is
 * read in the caller's transaction.
 */
#include "store/report_lock.h"

#include <optional>

#include "store/connection.h"

namespace avans::store {
namespace {

constexpr const char* kHowToReopen =
    "Чтобы внести изменения, верните отчёт в работу: кнопка «Вернуть в работу» на странице отчёта "
    "или статус «Черновик» либо «Сдан на проверку».";

// "утверждён" or "закрыт", as the sentence needs it.
std::string locked_word(const Json& status) { return status == "closed" ? "закрыт" : "утверждён"; }

}  // namespace

// An empty result means there is no such row; a stored null comes back as a Json null, and neither
// locks the report.
std::optional<Json> report_status(Connection& db, const Json& report_id) {
  Statement select(db, "SELECT status FROM reports WHERE id = ?");
  select.bind(1, report_id, "report_id");
  if (!select.step()) return std::nullopt;
  return select.column(0);
}

bool locks_receipts(const Json& status) { return status == "approved" || status == "closed"; }

void require_receipts_open(Connection& db, const Json& report_id) {
  const std::optional<Json> status = report_status(db, report_id);
  if (!status || !locks_receipts(*status)) return;
  throw ReportLocked("Отчёт " + locked_word(*status) + ", его чеки менять нельзя. " + kHowToReopen);
}

void db_require_receipts_open(const RecordId& report_id) {
  Connection db;
  require_receipts_open(db, report_id.value());
}

void require_status_change_only(Connection& db, const Json& report_id,
                                bool changes_more_than_status) {
  // A change of status alone passes before the status is read; this is what lets a locked report
  // be reopened.
  if (!changes_more_than_status) return;
  const std::optional<Json> status = report_status(db, report_id);
  if (!status || !locks_receipts(*status)) return;
  throw ReportLocked("Отчёт " + locked_word(*status) + ": в нём меняется только статус. " +
                     kHowToReopen);
}

}  // namespace avans::store
