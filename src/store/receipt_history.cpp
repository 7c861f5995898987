#include "store/receipt_history.h"

#include <string_view>

#include "common/json_parse.h"
#include "common/local_time.h"
#include "store/connection.h"

namespace avans::store {

const char* const kCreateReceiptHistory[5] = {
    // seq gives the order the entries were written in: writes are one at a time (BEGIN
    // IMMEDIATE), and a new row's number is above every row there is. A report's status change
    // has no receipt_id.
    "CREATE TABLE IF NOT EXISTS receipt_history ("
    "seq INTEGER PRIMARY KEY, "
    "receipt_id TEXT, "
    "report_id TEXT, "
    "kind TEXT, "
    "field TEXT, "
    "old_value TEXT, "
    "new_value TEXT, "
    "changed_at TEXT)",

    "CREATE INDEX IF NOT EXISTS idx_receipt_history_receipt ON receipt_history (receipt_id, seq)",

    "CREATE INDEX IF NOT EXISTS idx_receipt_history_report ON receipt_history (report_id, seq)",

    // Whatever deletes a receipt or a report (the program's own deletions, another writer) takes
    // its history along in the same transaction.
    "CREATE TRIGGER IF NOT EXISTS receipt_history_follows_receipt AFTER DELETE ON receipts "
    "BEGIN DELETE FROM receipt_history WHERE receipt_id = OLD.id; END",

    "CREATE TRIGGER IF NOT EXISTS receipt_history_follows_report AFTER DELETE ON reports "
    "BEGIN DELETE FROM receipt_history WHERE report_id = OLD.id; END",
};

namespace {

// A value as kept in the table; null stays SQL NULL only where there is no value at all (the
// first entry's old value), so a value that was null reads back as null too.
Json kept(const Json& value) { return to_json_line(value); }

// A kept text back as its value; a text that is no JSON (written by another tool) as itself.
Json unkept(const Json& text) {
  if (!text.is_string()) return text;
  Json value = parse_json_text(text.get_ref<const std::string&>());
  return value.is_discarded() ? text : value;
}

// The items_json column under the name receipts carry it by on the page, its text decoded.
std::string field_name(const std::string& column) {
  return column == "items_json" ? "items" : column;
}

Json field_value(const std::string& column, const Json& value) {
  return column == "items_json" ? unkept(value) : value;
}

void insert_entry(Connection& db, const Json& receipt_id, const Json& report_id, const char* kind,
                  const Json& field, const Json& old_value, const Json& new_value,
                  const std::string& when) {
  Statement(db,
            "INSERT INTO receipt_history (receipt_id, report_id, kind, field, old_value, "
            "new_value, changed_at) VALUES (?, ?, ?, ?, ?, ?, ?)")
      .bind(1, receipt_id, "receipt_id")
      .bind(2, report_id, "report_id")
      .bind(3, kind)
      .bind(4, field)
      .bind(5, old_value)
      .bind(6, new_value)
      .bind(7, when)
      .run();
}

Json row_of(Connection& db, const char* sql, const std::string& id) {
  Statement select(db, sql);
  select.bind(1, id);
  return select.step() ? select.row() : Json();
}

}  // namespace

void record_first_entry(Connection& db, const std::string& receipt_id, const char* kind) {
  const Json row = row_of(db, "SELECT * FROM receipts WHERE id = ?", receipt_id);
  if (row.is_null()) return;
  Json receipt = Json::object();
  for (auto it = row.begin(); it != row.end(); ++it) {
    const std::string& column = it.key();
    if (column == "id" || column == "report_id" || column == "created_at") continue;
    receipt[field_name(column)] = field_value(column, it.value());
  }
  Json fiscal = row_of(db, "SELECT * FROM receipt_fiscal WHERE receipt_id = ?", receipt_id);
  if (fiscal.is_object()) fiscal.erase("receipt_id");
  const Json reading = {{"receipt", std::move(receipt)}, {"fiscal", std::move(fiscal)}};
  insert_entry(db, receipt_id, row.value("report_id", Json()), kind, nullptr, nullptr,
               kept(reading), local_timestamp());
}

void record_receipt_changes(Connection& db, const Json& before, const Json& after) {
  const std::string when = local_timestamp();
  const Json receipt_id = after.value("id", Json());
  const Json report_id = after.value("report_id", Json());
  for (auto it = after.begin(); it != after.end(); ++it) {
    const auto old = before.find(it.key());
    const Json old_value = old == before.end() ? Json() : *old;
    if (old_value == it.value()) continue;
    insert_entry(db, receipt_id, report_id, kChangeEntry, field_name(it.key()),
                 kept(field_value(it.key(), old_value)), kept(field_value(it.key(), it.value())),
                 when);
  }
}

void record_status_change(Connection& db, const Json& report_id, const Json& old_status,
                          const Json& new_status) {
  if (old_status == new_status) return;
  insert_entry(db, nullptr, report_id, kStatusEntry, "status", kept(old_status), kept(new_status),
               local_timestamp());
}

Json db_get_receipt_history(const RecordId& receipt_id) {
  Connection db;
  {
    Statement exists(db, "SELECT 1 FROM receipts WHERE id = ?");
    exists.bind(1, receipt_id.value(), "receipt_id");
    if (!exists.step()) return nullptr;
  }
  // One statement, so the receipt's entries and its report's are read from one state of the
  // file. The report's status changes count from the receipt's first entry on.
  Statement select(db,
                   "SELECT kind, field, old_value, new_value, changed_at FROM receipt_history "
                   "WHERE receipt_id = ?1 OR (receipt_id IS NULL "
                   "AND report_id = (SELECT report_id FROM receipts WHERE id = ?1) "
                   "AND seq > coalesce((SELECT min(seq) FROM receipt_history "
                   "WHERE receipt_id = ?1), 0)) "
                   "ORDER BY seq");
  select.bind(1, receipt_id.value(), "receipt_id");
  Json history = Json::array();
  while (select.step()) {
    Json entry = Json::object();
    entry["kind"] = select.column(0);
    entry["field"] = select.column(1);
    entry["old_value"] = unkept(select.column(2));
    entry["new_value"] = unkept(select.column(3));
    entry["changed_at"] = select.column(4);
    history.push_back(std::move(entry));
  }
  return history;
}

}  // namespace avans::store
