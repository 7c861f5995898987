/*
 * Reads a report's receipts row by row: the first row fixes where the asked-for columns stand,
 * then each row refills the same NarrowReceipt and is handed to `visit`. Pointers got from the
 * receipt therefore hold only during that call. A refusal can come after earlier receipts were
 * visited, so a caller that falls back must drop what it gathered.
 */
#include "store/narrow_receipts.h"

#include <sqlite3.h>

#include "store/connection.h"
#include "store/plain_items.h"
#include "store/reports_sql.h"

namespace avans::store {

bool db_each_narrow_receipt(const RecordId& report_id, std::span<const std::string_view> columns,
                            std::span<const std::string_view> item_members,
                            const std::function<bool(const NarrowReceipt&)>& visit) {
  Connection db;
  Statement select(db, reports_sql::kSelectReceiptsOfReport);
  select.bind(1, report_id.value(), "report_id");
  // The asked-for columns and items_json by place, known once the first row is there (a
  // statement prepared earlier is prepared again by its first step when the schema changed).
  std::vector<int> places(columns.size(), -1);
  int items_json = -1;
  bool first = true;
  NarrowReceipt receipt;
  receipt.columns_.resize(columns.size());
  receipt.member_count_ = item_members.size();
  while (select.step()) {
    if (first) {
      for (int i = 0; i < select.column_count(); ++i) {
        const std::string_view name = select.column_name(i);
        if (name == "items_json") items_json = i;
        for (std::size_t k = 0; k < columns.size(); ++k) {
          if (name == columns[k] && places[k] < 0) places[k] = i;
        }
      }
      first = false;
    }
    if (items_json < 0 || select.column_type(items_json) != SQLITE_TEXT) return false;
    // plain_items appends, while member(i, k) counts from the start of the list: with two members,
    // item 1's second is at 1 * 2 + 1 = 3. Values left from the last receipt would be read as this
    // one's.
    receipt.members_.clear();
    const std::optional<std::size_t> items =
        plain_items(select.column_text(items_json), item_members, receipt.members_);
    if (!items) return false;
    receipt.items_ = *items;
    for (std::size_t k = 0; k < columns.size(); ++k) {
      if (places[k] < 0) {
        receipt.columns_[k].reset();
      } else {
        receipt.columns_[k] = select.column(places[k]);
      }
    }
    if (!visit(receipt)) return false;
  }
  return true;
}

}  // namespace avans::store
