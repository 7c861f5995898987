// The history of each receipt, kept in the program's own table receipt_history: the receipt as
// it was first stored (what the model or the offline reader read, with the fiscal data of its
// QR code, or what was typed by hand), every later change of one of its columns (field, old
// value, new value, when), and the status changes of the reports (one row per report, shared by
// its receipts). The store's writes put their rows in in their own transaction, so a change is
// never kept without its entry or the other way round. A change is found by comparing the row
// before and after the write column by column, so columns added to receipts later are recorded
// without being named here. Triggers remove a receipt's rows with the receipt and a report's
// with the report. Values are kept as their JSON text; entries are read oldest first, in the
// order they were written.
#pragma once

#include <string>

#include "common/json_text.h"
#include "common/record_id.h"

namespace avans::store {

class Connection;

// The statements that make receipt_history, its indexes and its triggers, in order.
extern const char* const kCreateReceiptHistory[5];

// The entry kinds: the first reading, a receipt typed by hand, a change of a column, a change of
// its report's status.
inline constexpr const char* kReadingEntry = "reading";
inline constexpr const char* kTypedEntry = "typed";
inline constexpr const char* kChangeEntry = "change";
inline constexpr const char* kStatusEntry = "status";

// Writes the first entry of a receipt just stored (`kind` kReadingEntry or kTypedEntry): its
// row as it now stands on `db` without id, report_id and created_at, items decoded, and its
// row of receipt_fiscal without receipt_id (null when it has none). Within the caller's
// transaction, once both rows are written.
void record_first_entry(Connection& db, const std::string& receipt_id, const char* kind);

// Writes one change entry for each column whose value differs between `before` and `after`, two
// rows of receipts as read before and after one write (items_json named `items`, its values
// decoded). Within the caller's transaction.
void record_receipt_changes(Connection& db, const Json& before, const Json& after);

// Writes a status entry for the report when `old_status` and `new_status` differ. Within the
// caller's transaction.
void record_status_change(Connection& db, const Json& report_id, const Json& old_status,
                          const Json& new_status);

// The receipt's entries oldest first, each {kind, field, old_value, new_value, changed_at}: its
// own, and its report's status changes since it was first stored (all of them for a receipt
// stored before histories were kept). The first entry's new_value is {receipt, fiscal}. Null
// when no receipt has that identifier.
Json db_get_receipt_history(const RecordId& receipt_id);

}  // namespace avans::store
