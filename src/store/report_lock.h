// The lock of an approved or closed report: its receipts stay as they were approved. Every
// store write of a receipt (addition, correction, deletion) asks require_receipts_open inside
// its own transaction, after the write lock is taken, so a status change can never fall between
// the check and the write; whoever writes receipts through the store, now or later, is refused
// the same way. The report update of a locked report takes its status alone: back to "draft" or
// "submitted" reopens it. A report that does not exist locks nothing.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "common/json_text.h"
#include "common/record_id.h"

namespace avans::store {

class Connection;

// A change refused because the report is locked; the message says how to reopen it.
class ReportLocked : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The report's status as stored on `db`, or nothing when there is no such report.
std::optional<Json> report_status(Connection& db, const Json& report_id);

// True for the statuses that lock a report: "approved" and "closed", exactly.
bool locks_receipts(const Json& status);

// Throws ReportLocked when the report named by `report_id` is locked, read on `db` within the
// caller's transaction.
void require_receipts_open(Connection& db, const Json& report_id);

// The same on its own connection, for a caller that looks before it starts a long piece of work
// (the intake, before the picture is sent to the model); the write checks again in its own
// transaction.
void db_require_receipts_open(const RecordId& report_id);

// For the report update, within its transaction: throws ReportLocked when the report is locked
// and `changes_more_than_status` is true.
void require_status_change_only(Connection& db, const Json& report_id,
                                bool changes_more_than_status);

}  // namespace avans::store
