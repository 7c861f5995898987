// The "duplicate" findings of a report's receipts (store/report_checks.h), found through the
// stored keys (store/receipt_keys.h) and the fiscal documents of the QR codes
// (store/receipt_fiscal.h), so that the search looks keys up instead of pairing every receipt
// with every other:
//  - another receipt, in any report, with the same key (ИНН, date, number, total to the
//    kopeck), unless the QR codes of the two name different fiscal documents;
//  - another receipt with the same fiscal drive, document and sign, whatever was read from it:
//    a duplicate for certain, marked `certain` and told by its message; where the key found the
//    same pair, this finding takes its place.
// Each finding carries `other_receipt_id`, `other_report_id`, `other_report_number`, and where
// the other receipt stands: `other_row`, its row in its report's list (oldest first, from 1),
// and `other_receipt_date`, both of which its message names; those
// of the key come first, oldest other receipt first, then the certain ones the key did not
// find, oldest first. At most kShownDuplicates are listed for a receipt: when there are more,
// the last one listed carries `more_duplicates`, the number of those left out, and says so in
// its message. So the answer grows with the report's receipts, not with how alike they are.
#pragma once

#include <cstddef>
#include <string>

#include "common/json_text.h"
#include "common/record_id.h"

namespace avans::store {

class Connection;

inline constexpr std::size_t kShownDuplicates = 10;

// The words after "уже есть в …" that name the other receipt's row and its date
// (": строка № 2, чек от 02.12.2026"); a date that is blank is left out.
std::string duplicate_place_words(const Json& row, const Json& receipt_date);

// The findings by receipt identifier (text), each receipt's list in order, for the receipts of
// `report_id` that have any; read on the caller's connection, within its reading.
Json find_duplicates(Connection& db, const RecordId& report_id);

}  // namespace avans::store
