#include "store/reports.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json_parse.h"
#include "common/json_recompact.h"
#include "common/local_time.h"
#include "common/record_id.h"
#include "store/connection.h"
#include "store/receipt_fiscal.h"
#include "store/receipt_history.h"
#include "store/receipt_images.h"
#include "store/receipt_keys.h"
#include "store/receipt_total.h"
#include "store/report_lock.h"
#include "store/reports_sql.h"

namespace avans::store {
namespace {

// The report columns an update may set; `id` and `created_at` are never among them.
constexpr std::array<std::string_view, 10> kAllowedFields = {
    "report_number", "report_date", "status",          "total_amount",   "total_count",
    "notes",         "employee_id", "expense_purpose", "advance_amount", "currency"};

// The receipt columns copied from a recognised receipt, with the value stored when the key is
// absent (a key present with null stores null).
const std::array<std::pair<const char*, Json>, 5> kReceiptFields = {{
    {"receipt_number", ""},
    {"receipt_date", ""},
    {"supplier_name", ""},
    {"inn", ""},
    {"total_amount", 0},
}};

// The receipt columns a correction may set; `items` is stored as items_json.
constexpr std::array<std::string_view, 11> kEditableReceiptFields = {
    "receipt_number", "receipt_date",    "supplier_name",   "inn",        "total_amount", "items",
    "debit_account",  "document_number", "accepted_amount", "vat_amount", "document_kind"};

// The accounting fields of a receipt typed by hand, stored beside the fields of a reading (null
// when absent).
constexpr std::array<const char*, 4> kTypedReceiptFields = {"debit_account", "document_number",
                                                            "accepted_amount", "vat_amount"};

// The allowed column that `key` names exactly (case included), or empty.
std::string_view allowed_field(const std::string& key) {
  for (std::string_view f : kAllowedFields) {
    if (key == f) return f;
  }
  return {};
}

const Json& value_or(const Json& data, const char* key, const Json& fallback) {
  const auto it = data.find(key);
  return it == data.end() ? fallback : *it;
}

// Moves the running totals of one report by one receipt: its counted total and one receipt.
// A single statement, so the pair of totals moves together or not at all.
void move_totals(Connection& db, const Json& report_id, double amount, int count) {
  Statement update(db,
                   "UPDATE reports SET total_amount = total_amount + ?, "
                   "total_count = total_count + ? WHERE id = ?");
  update.bind(1, amount).bind(2, count).bind(3, report_id).run();
}

Json stored_receipt_total(Connection& db, const std::string& receipt_id) {
  Statement select(db, "SELECT total_amount FROM receipts WHERE id = ?");
  select.bind(1, receipt_id);
  return select.step() ? select.column(0) : Json();
}

// False when the report's running total has become infinite (or not a number).
bool report_total_is_finite(Connection& db, const Json& report_id) {
  Statement select(db, "SELECT total_amount FROM reports WHERE id = ?");
  select.bind(1, report_id, "report_id");
  if (!select.step()) return true;
  const Json total = select.column(0);
  return !total.is_number_float() || std::isfinite(total.get<double>());
}

constexpr const char* kTotalNotFinite =
    "Сумма чека слишком велика: итог отчёта перестал бы быть числом";

// Refuses a receipt total, or an item amount, beyond the limit of an amount
// (store/receipt_total.h), before anything is written. `total` and `items` may be null: not
// among the fields written.
void require_amounts_within_limit(const Json* total, const Json* items) {
  if (total != nullptr && beyond_amount_limit(*total)) {
    throw std::runtime_error("Сумма чека слишком велика: больше 1 000 000 000 000 руб.");
  }
  if (items == nullptr || !items->is_array()) return;
  std::size_t row = 0;
  for (const Json& item : *items) {
    ++row;
    if (!item.is_object()) continue;
    const auto amount = item.find("amount");
    if (amount != item.end() && beyond_amount_limit(*amount)) {
      throw std::runtime_error("Позиция " + std::to_string(row) +
                               " чека: сумма слишком велика: больше 1 000 000 000 000 руб.");
    }
  }
}

// Refuses a receipt whose accepted sum (null: as reported) is below zero or above its reported
// total, compared in whole kopecks, or whose VAT is beyond the limit of an amount.
void require_accepted_within_total(const Json& accepted, const Json& total, const Json& vat) {
  if (beyond_amount_limit(vat)) {
    throw std::runtime_error("НДС чека слишком велик: больше 1 000 000 000 000 руб.");
  }
  if (accepted.is_null()) return;
  const double sum = counted_total(accepted);
  // Beyond the limit no total can be as large, and kopecks would not fit a whole number.
  const bool within = std::fabs(sum) <= kAmountLimit;
  if (within ? std::llround(sum * 100) < 0 : sum < 0) {
    throw std::runtime_error("Принятая к учёту сумма не может быть отрицательной");
  }
  if (!within || std::llround(sum * 100) > std::llround(counted_total(total) * 100)) {
    throw std::runtime_error("Принятая к учёту сумма не может быть больше суммы чека");
  }
}

// The report's total counted afresh from its receipts, oldest first, by the rule of addition;
// a total beyond the limit, which only an earlier version could store, counts nothing, so the
// sum is always finite.
double recounted_total(Connection& db, const Json& report_id) {
  Statement select(db, "SELECT total_amount FROM receipts WHERE report_id = ? ORDER BY created_at");
  select.bind(1, report_id, "report_id");
  double sum = 0;
  while (select.step()) {
    const Json total = select.column(0);
    if (!beyond_amount_limit(total)) sum += counted_total(total);
  }
  return sum;
}

void set_total(Connection& db, const Json& report_id, double total) {
  Statement(db, "UPDATE reports SET total_amount = ? WHERE id = ?")
      .bind(1, total)
      .bind(2, report_id, "report_id")
      .run();
}

struct StoredReceipt {
  Json total;
  Json report_id;
};

std::optional<StoredReceipt> find_receipt(Connection& db, const Json& receipt_id) {
  Statement select(db, "SELECT total_amount, report_id FROM receipts WHERE id = ?");
  select.bind(1, receipt_id, "receipt_id");
  if (!select.step()) return std::nullopt;
  return StoredReceipt{select.column(0), select.column(1)};
}

// Replaces the row's items_json text with its decoded `items`, placed last.
void decode_items(Json& receipt) {
  const auto stored = receipt.find("items_json");
  const Json text = stored == receipt.end() ? Json() : *stored;
  receipt.erase("items_json");
  const std::string id = to_json_line(receipt.value("id", Json()));
  if (text.is_null()) {
    throw std::runtime_error("Позиции чека " + id + " не прочитаны: items_json пуст (NULL)");
  }
  if (!text.is_string()) {
    receipt["items"] = text;  // a bare number is its own JSON text
    return;
  }
  const std::string& json = text.get_ref<const std::string&>();
  // Checked before parsing: such items would overflow the stack when copied or written out.
  if (!json_nesting_within(json)) {
    throw std::runtime_error("Позиции чека " + id +
                             " не прочитаны: items_json не является корректным JSON (вложенность "
                             "глубже " +
                             std::to_string(kMaxJsonDepth) + " уровней)");
  }
  try {
    receipt["items"] = Json::parse(json);
  } catch (const Json::parse_error& e) {
    throw std::runtime_error("Позиции чека " + id +
                             " не прочитаны: items_json не является корректным JSON (" + e.what() +
                             ")");
  }
}

// Who made a receipt: the intake stores the fields of a model's reading only; a receipt typed
// by hand carries its accounting fields too.
enum class ReceiptSource { kRecognised, kTypedByHand };

void insert_receipt(const std::string& id, const Json& report_id, const Json& receipt_data,
                    const std::string& items, ReceiptSource source, const ReceiptFiscal* fiscal) {
  Connection db;
  Transaction tx(db);
  require_receipts_open(db, report_id);
  Statement insert(db,
                   "INSERT INTO receipts (id, report_id, receipt_number, receipt_date, "
                   "supplier_name, inn, total_amount, items_json, created_at) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  insert.bind(1, id).bind(2, report_id, "report_id");
  int index = 3;
  for (const auto& [field, fallback] : kReceiptFields) {
    insert.bind(index++, value_or(receipt_data, field, fallback), field);
  }
  insert.bind(8, items).bind(9, local_timestamp()).run();
  if (source == ReceiptSource::kTypedByHand) {
    Statement update(db,
                     "UPDATE receipts SET debit_account = ?, document_number = ?, "
                     "accepted_amount = ?, vat_amount = ? WHERE id = ?");
    int column = 1;
    for (const char* field : kTypedReceiptFields) {
      update.bind(column++, value_or(receipt_data, field, nullptr), field);
    }
    update.bind(column, id).run();
    // Absent, the column's default stands.
    if (const auto kind = receipt_data.find("document_kind"); kind != receipt_data.end()) {
      Statement(db, "UPDATE receipts SET document_kind = ? WHERE id = ?")
          .bind(1, *kind, "document_kind")
          .bind(2, id)
          .run();
    }
  }
  if (fiscal != nullptr) insert_receipt_fiscal(db, id, *fiscal);
  write_receipt_key(db, RecordId(id));
  // The total counts as the column holds it after the engine's conversion, the same value a
  // later deletion reads, so the two always move the totals by the same amount. The engine
  // reads some texts as numbers of its own ("1e999" as infinity): the limit holds for them too.
  const Json stored = stored_receipt_total(db, id);
  require_amounts_within_limit(&stored, nullptr);
  if (source == ReceiptSource::kTypedByHand) {
    require_accepted_within_total(value_or(receipt_data, "accepted_amount", nullptr), stored,
                                  value_or(receipt_data, "vat_amount", nullptr));
  }
  move_totals(db, report_id, counted_total(stored), 1);
  // A report total overwritten by an update could still be pushed to infinity, and it would
  // stay so (null on the page) even after the receipt is deleted: such a receipt is refused.
  if (!report_total_is_finite(db, report_id)) throw std::runtime_error(kTotalNotFinite);
  record_first_entry(db, id, source == ReceiptSource::kTypedByHand ? kTypedEntry : kReadingEntry);
  tx.commit();
}

// Stores one receipt row and moves its report's running totals, in one transaction. A photo
// is kept under the new identifier first (by `keep_photo`, which tells whether there was one),
// so a stored receipt always has the photo it was read from; when storing fails the photo goes
// again.
template <typename KeepPhoto>
std::string store_receipt_as(const std::string& id, const Json& report_id, const Json& receipt_data,
                             KeepPhoto keep_photo, ReceiptSource source,
                             const ReceiptFiscal* fiscal = nullptr) {
  require_map(receipt_data, "Данные чека");
  static const Json kNoItems = Json::array();
  const Json& items_value = value_or(receipt_data, "items", kNoItems);
  require_amounts_within_limit(&value_or(receipt_data, "total_amount", 0), &items_value);
  const std::string items = to_json_line(items_value);
  const bool with_photo = keep_photo();
  try {
    insert_receipt(id, report_id, receipt_data, items, source, fiscal);
  } catch (...) {
    if (with_photo) remove_receipt_images({id});
    throw;
  }
  return id;
}

std::string store_receipt(const Json& report_id, const Json& receipt_data,
                          const ReceiptPhoto* photo, ReceiptSource source,
                          const ReceiptFiscal* fiscal = nullptr) {
  const std::string id = new_record_id();
  const auto keep = [&] {
    const bool with_photo = photo != nullptr && !photo->bytes.empty();
    if (with_photo) keep_receipt_image(id, *photo);
    return with_photo;
  };
  return store_receipt_as(id, report_id, receipt_data, keep, source, fiscal);
}

}  // namespace

std::string db_create_report(const Json& report_number, const Json& report_date,
                             const RecordId& employee_id, const Json& expense_purpose,
                             const Json& advance_amount) {
  const std::string id = new_record_id();
  Connection db;
  Transaction tx(db);
  Statement insert(db,
                   "INSERT INTO reports (id, report_number, report_date, created_at, status, "
                   "total_amount, total_count, employee_id, expense_purpose, advance_amount) "
                   "VALUES (?, ?, ?, ?, 'draft', 0, 0, ?, ?, ?)");
  insert.bind(1, id)
      .bind(2, report_number, "report_number")
      .bind(3, report_date, "report_date")
      .bind(4, local_timestamp())
      .bind(5, employee_id.value(), "employee_id")
      .bind(6, expense_purpose, "expense_purpose")
      .bind(7, advance_amount, "advance_amount")
      .run();
  tx.commit();
  return id;
}

Json db_get_report(const RecordId& report_id) {
  Connection db;
  Statement select(db, "SELECT * FROM reports WHERE id = ?");
  select.bind(1, report_id.value(), "report_id");
  return select.step() ? select.row() : Json();
}

Json db_get_all_reports() {
  Connection db;
  Statement select(db, reports_sql::kSelectAllReports);
  return select.all_rows();
}

void db_update_report(const RecordId& report_id, const Json& data) {
  require_map(data, "Данные отчета");
  std::string sql = "UPDATE reports SET ";
  std::vector<std::pair<std::string, const Json*>> taken;
  for (auto it = data.begin(); it != data.end(); ++it) {
    const std::string_view column = allowed_field(it.key());
    if (column.empty()) continue;
    require_storable(it.value(), column);
    sql += taken.empty() ? "" : ", ";
    sql += column;
    sql += " = ?";
    taken.emplace_back(column, &it.value());
  }
  if (taken.empty()) return;
  sql += " WHERE id = ?";

  Connection db;
  Transaction tx(db);
  const bool more_than_status = std::any_of(
      taken.begin(), taken.end(), [](const auto& field) { return field.first != "status"; });
  require_status_change_only(db, report_id.value(), more_than_status);
  const std::optional<Json> old_status = report_status(db, report_id.value());
  Statement update(db, sql);
  int index = 1;
  for (const auto& [field, value] : taken) update.bind(index++, *value, field);
  update.bind(index, report_id.value(), "report_id").run();
  if (old_status) {
    record_status_change(db, report_id.value(), *old_status,
                         report_status(db, report_id.value()).value_or(Json()));
  }
  // A text such as "1e999" the engine keeps as infinity, which no receipt could ever take
  // off again.
  if (!report_total_is_finite(db, report_id.value())) {
    throw std::runtime_error("Итог отчёта должен быть конечным числом");
  }
  tx.commit();
}

void db_delete_report(const RecordId& report_id) {
  std::vector<std::string> receipt_ids;
  {
    Connection db;
    Transaction tx(db);
    Statement select(db, "SELECT id FROM receipts WHERE report_id = ?");
    select.bind(1, report_id.value(), "report_id");
    while (select.step()) {
      const Json id = select.column(0);
      if (id.is_string()) receipt_ids.push_back(id.get<std::string>());
    }
    // Foreign keys are not enforced, so the receipts go by an explicit statement first.
    Statement(db, "DELETE FROM receipts WHERE report_id = ?")
        .bind(1, report_id.value(), "report_id")
        .run();
    Statement(db, "DELETE FROM reports WHERE id = ?").bind(1, report_id.value(), "report_id").run();
    tx.commit();
  }
  // Only once the deletion is committed: a failed one keeps its receipts, with their photos.
  remove_receipt_images(receipt_ids);
}

std::string db_add_receipt(const RecordId& report_id, const Json& receipt_data) {
  return store_receipt(report_id.value(), receipt_data, nullptr, ReceiptSource::kRecognised);
}

std::string db_add_receipt(const RecordId& report_id, const Json& receipt_data,
                           const ReceiptPhoto& photo, const ReceiptFiscal* fiscal) {
  return store_receipt(report_id.value(), receipt_data, &photo, ReceiptSource::kRecognised, fiscal);
}

std::string db_add_receipt(const RecordId& report_id, const Json& receipt_data,
                           ReceiptImageSave& photo, const ReceiptFiscal* fiscal) {
  const auto keep = [&] {
    photo.commit();
    return true;
  };
  return store_receipt_as(photo.receipt_id(), report_id.value(), receipt_data, keep,
                          ReceiptSource::kRecognised, fiscal);
}

std::string db_add_typed_receipt(const RecordId& report_id, const Json& receipt_data,
                                 const ReceiptPhoto& photo) {
  return store_receipt(report_id.value(), receipt_data, &photo, ReceiptSource::kTypedByHand);
}

Json db_get_receipts(const RecordId& report_id) {
  Connection db;
  Statement select(db, reports_sql::kSelectReceiptsOfReport);
  select.bind(1, report_id.value(), "report_id");
  Json receipts = select.all_rows();
  for (Json& receipt : receipts) decode_items(receipt);
  return receipts;
}

std::optional<std::string> db_get_report_text(const RecordId& report_id) {
  Connection db;
  Statement select(db, "SELECT * FROM reports WHERE id = ?");
  select.bind(1, report_id.value(), "report_id");
  if (!select.step()) return std::nullopt;
  std::string out = "{";
  std::vector<std::string> keys;
  select.append_members_json(out, keys);
  out += '}';
  return out;
}

namespace {

// The list's text, appended to `out` (db_append_receipts_text puts `out` back on a failure).
void append_receipts_text(std::string& out, const Json& report_id) {
  Connection db;
  Statement select(db, reports_sql::kSelectReceiptsOfReport);
  select.bind(1, report_id, "report_id");
  out += '[';
  bool first = true;
  std::exception_ptr failed;
  // The row is written as it stands, its items spliced in place of items_json, when the table
  // has the usual items_json and no column of its own called items (which the decoded items
  // would replace where it stands). The columns are known once the first row is there: a
  // statement prepared earlier is prepared again by its first step when the schema changed.
  int items_json = -1;
  bool plain = true;
  std::vector<std::string> keys;
  while (select.step()) {
    if (first) {
      for (int i = 0; i < select.column_count(); ++i) {
        const std::string_view name = select.column_name(i);
        if (name == "items_json" && items_json < 0) {
          items_json = i;
        } else if (name == "items" || name == "items_json") {
          plain = false;
        }
      }
      plain = plain && items_json >= 0;
    } else {
      out += ',';
    }
    first = false;
    if (plain && select.column_type(items_json) == SQLITE_TEXT) {
      const std::size_t mark = out.size();
      out += '{';
      if (select.append_members_json(out, keys, items_json)) out += ',';
      out += "\"items\":";
      if (append_recompacted_json(out, select.column_text(items_json))) {
        out += '}';
        continue;
      }
      out.resize(mark);
    }
    // Anything else is read as db_get_receipts reads it, with its failures; like there, a row
    // that cannot be read fails the call before any row's items do.
    Json receipt = select.row();
    if (failed) continue;
    try {
      decode_items(receipt);
    } catch (...) {
      failed = std::current_exception();
      continue;
    }
    append_json_compact(out, receipt);
  }
  if (failed) std::rethrow_exception(failed);
  out += ']';
}

}  // namespace

void db_append_receipts_text(std::string& out, const RecordId& report_id) {
  const std::size_t start = out.size();
  try {
    append_receipts_text(out, report_id.value());
  } catch (...) {
    out.resize(start);
    throw;
  }
}

Json db_get_receipt(const RecordId& receipt_id) {
  Connection db;
  Statement select(db, "SELECT * FROM receipts WHERE id = ?");
  select.bind(1, receipt_id.value(), "receipt_id");
  if (!select.step()) return nullptr;
  Json receipt = select.row();
  decode_items(receipt);
  return receipt;
}

Json db_update_receipt(const RecordId& receipt_id, const Json& fields) {
  require_map(fields, "Данные чека");
  std::string sql = "UPDATE receipts SET ";
  std::vector<std::pair<std::string, Json>> taken;
  for (std::string_view field : kEditableReceiptFields) {
    const auto it = fields.find(std::string(field));
    if (it == fields.end()) continue;
    const bool items = field == "items";
    Json value = items ? Json(to_json_line(*it)) : *it;
    require_storable(value, field);
    sql += taken.empty() ? "" : ", ";
    sql += items ? "items_json" : std::string(field);
    sql += " = ?";
    taken.emplace_back(field, std::move(value));
  }
  sql += " WHERE id = ?";
  const auto total = fields.find("total_amount");
  const auto items = fields.find("items");
  require_amounts_within_limit(total == fields.end() ? nullptr : &*total,
                               items == fields.end() ? nullptr : &*items);

  Connection db;
  // The old total is read under the write lock, so two corrections (or a correction and a
  // deletion) of one receipt never both move the report by the same old total.
  Transaction tx(db);
  Json before_row;
  {
    Statement select(db, "SELECT * FROM receipts WHERE id = ?");
    select.bind(1, receipt_id.value(), "receipt_id");
    if (!select.step()) return nullptr;
    before_row = select.row();
  }
  const StoredReceipt before{before_row["total_amount"], before_row["report_id"]};
  require_receipts_open(db, before.report_id);
  if (!taken.empty()) {
    Statement update(db, sql);
    int index = 1;
    for (const auto& [field, value] : taken) update.bind(index++, value, field);
    update.bind(index, receipt_id.value(), "receipt_id").run();
  }
  Statement select(db, "SELECT * FROM receipts WHERE id = ?");
  select.bind(1, receipt_id.value(), "receipt_id");
  select.step();
  Json receipt = select.row();
  if (fields.contains("total_amount")) {
    require_amounts_within_limit(&receipt["total_amount"], nullptr);
    const double change = counted_total(receipt["total_amount"]) - counted_total(before.total);
    if (change != 0) move_totals(db, before.report_id, change, 0);
    if (!report_total_is_finite(db, before.report_id)) {
      throw std::runtime_error(kTotalNotFinite);
    }
  }
  // Checked on the row as it now stands: a lower total may leave an earlier accepted sum above
  // it, which is refused as an accepted sum above the total is.
  if (fields.contains("total_amount") || fields.contains("accepted_amount") ||
      fields.contains("vat_amount")) {
    require_accepted_within_total(receipt.value("accepted_amount", Json()),
                                  receipt.value("total_amount", Json()),
                                  receipt.value("vat_amount", Json()));
  }
  write_receipt_key(db, RecordId(receipt["id"]));
  record_receipt_changes(db, before_row, receipt);
  decode_items(receipt);
  tx.commit();
  return receipt;
}

void db_delete_receipt(const RecordId& receipt_id) {
  Connection db;
  // The receipt is read under the write lock: two deletions of one receipt (a double click)
  // then find it once, and its total is taken off once.
  Transaction tx(db);
  const std::optional<StoredReceipt> receipt = find_receipt(db, receipt_id.value());
  if (!receipt) return;  // no such receipt: nothing to change, the rollback is empty
  require_receipts_open(db, receipt->report_id);

  Statement(db, "DELETE FROM receipts WHERE id = ?")
      .bind(1, receipt_id.value(), "receipt_id")
      .run();
  move_totals(db, receipt->report_id, -counted_total(receipt->total), -1);
  // Only totals an earlier version stored (near the largest double) can get here: the total
  // is counted again rather than left infinite, and the receipt goes all the same.
  if (!report_total_is_finite(db, receipt->report_id)) {
    set_total(db, receipt->report_id, recounted_total(db, receipt->report_id));
  }
  tx.commit();
  // Only once the deletion is committed: a failed one keeps the receipt, with its photo.
  if (receipt_id.value().is_string())
    remove_receipt_images({receipt_id.value().get<std::string>()});
}

void recount_infinite_report_totals(Connection& db) {
  std::vector<Json> reports;
  {
    // 9e999 is how the engine's SQL writes infinity.
    Statement select(db, "SELECT id FROM reports WHERE total_amount IN (9e999, -9e999)");
    while (select.step()) reports.push_back(select.column(0));
  }
  if (reports.empty()) return;
  Transaction tx(db);
  for (const Json& id : reports) set_total(db, id, recounted_total(db, id));
  tx.commit();
}

}  // namespace avans::store
