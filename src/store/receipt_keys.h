// The key by which receipts are taken for duplicates of one another, stored in the program's own
// table receipt_keys (one row per receipt) and indexed, so that a report's duplicates are found
// by looking keys up rather than by comparing every receipt with every other. The key is the
// comparison itself, stored: the ИНН, date and number each without the spaces around them (null
// as empty), and the total in whole kopecks as the running totals count it
// (store/receipt_total.h). Two receipts are alike when their keys are equal; a receipt whose
// ИНН, date and number are all empty is compared with none.
// The store's receipt writes (addition and correction) write the key in the same transaction.
// Triggers drop the key of a receipt that is deleted, or whose fields another writer (an earlier
// version of the program, a tool) changes; init_db writes the keys that are missing, so after a
// start every receipt has its key.
#pragma once

#include "common/json_text.h"
#include "common/record_id.h"

struct sqlite3;

namespace avans::store {

class Connection;

// The statements that make receipt_keys, its index and its triggers, in order.
extern const char* const kCreateReceiptKeys[5];

// Makes the function receipt_kopecks(total) known to `db`: the stored total in whole kopecks
// as the running totals count it. Every connection of the program has it.
void register_receipt_key_function(sqlite3* db);

// Writes the key of `receipt_id` from its row as it now stands, within the caller's transaction.
void write_receipt_key(Connection& db, const RecordId& receipt_id);

// Writes the key of every receipt that has none, in one transaction.
void write_missing_receipt_keys(Connection& db);

}  // namespace avans::store
