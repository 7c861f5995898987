// The search across every report's receipts: which receipts a seller, an ИНН, a receipt number
// or a sum was claimed in. Text is looked for inside the seller's name, the ИНН and the receipt
// number, whatever the case (Cyrillic too), through the program's own full-text table
// receipt_search (SQLite's FTS5 with its trigram tokenizer: every three characters of the three
// fields are indexed, so a piece of a name is found without reading every receipt). The table
// is filled from the receipts in the transaction that creates it and kept in step by triggers
// on the receipts table, so every writer's change (the program's, a tool's) is in it within the
// change's own transaction. A query that reads as a sum ("1 234,50", "640", "99.9") also finds
// the receipts of that total to the kopeck, through an index on the totals.
// A piece shorter than three characters cannot be looked up by its trigrams; such a query
// matches receipt numbers equal to it (and sums), never a scan of every receipt.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/json_text.h"

namespace avans::store {

class Connection;

// The table, its triggers and the index on totals, created and filled in one transaction when
// missing (init_db runs it at every start).
void create_receipt_search(Connection& db);

// The most results a search gives.
inline constexpr int kSearchLimit = 200;

// The total a query stands for in whole kopecks, when the whole query reads as a sum: digits
// in groups parted by spaces (any Unicode space the keyboard or a copy may bring), then
// optionally a comma or a point and one or two digits, with an optional "₽" after it.
std::optional<std::int64_t> query_kopecks(std::string_view query);

// {"receipts": [...], "truncated": bool}: at most kSearchLimit receipts matching `query`
// (blanks around it ignored; an empty query finds nothing), the latest stored first. Each is
// {id, report_id, receipt_number, receipt_date, supplier_name, inn, total_amount, created_at,
// report_number, report_date}, the last two null for a receipt whose report is gone.
// `truncated` says more receipts matched than are given.
Json search_receipts(std::string_view query);

}  // namespace avans::store
