// The receipts of a report for a reader that takes a few fields of many items (the reverse-side
// sheet of ten thousand lines): the values db_get_receipts would give for those fields, read
// without parsing whole items or building whole records, one receipt at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/json_text.h"
#include "common/record_id.h"

namespace avans::store {

// One receipt as the narrow read gives it.
class NarrowReceipt {
 public:
  // The value of the k-th asked-for column, or null when the table has no such column.
  const Json* column(std::size_t k) const { return columns_[k] ? &*columns_[k] : nullptr; }
  std::size_t item_count() const { return items_; }
  // The value of the k-th asked-for member of item i, or null when the item has none.
  const Json* member(std::size_t i, std::size_t k) const {
    const std::optional<Json>& value = members_[i * member_count_ + k];
    return value ? &*value : nullptr;
  }

 private:
  friend bool db_each_narrow_receipt(const RecordId&, std::span<const std::string_view>,
                                     std::span<const std::string_view>,
                                     const std::function<bool(const NarrowReceipt&)>&);
  std::vector<std::optional<Json>> columns_;
  std::vector<std::optional<Json>> members_;
  std::size_t member_count_ = 0;
  std::size_t items_ = 0;
};

// Calls `visit` with each receipt of the report, in db_get_receipts' order, holding the values
// of `columns` and of each item's `item_members` (a list of at least one name), until `visit`
// returns false. Returns whether every receipt was visited: false too when one's items_json
// is not text of the plain shape (see plain_items): NULL, a number, other JSON, no JSON. The
// caller reads the report with db_get_receipts then, which words the failure if there is one.
bool db_each_narrow_receipt(const RecordId& report_id, std::span<const std::string_view> columns,
                            std::span<const std::string_view> item_members,
                            const std::function<bool(const NarrowReceipt&)>& visit);

}  // namespace avans::store
