// The database file receipts.db: its schema, the in-place upgrade run at every start, and the
// connection rules every store operation follows (own connection, bound parameters only, one
// BEGIN IMMEDIATE transaction per writing operation committed once, 5-second busy wait,
// foreign keys never enforced). Rows travel as ordered maps keyed by column name in table order.
#pragma once

#include "common/json_text.h"

namespace avans::store {

// Creates the missing tables (the four and the program's own receipt_fiscal, receipt_keys and
// receipt_history) and runs the seven column additions, passing over the engine's operational
// refusals (an existing column above all) and raising every other failure. Each start also sets the
// write-ahead log, writes the duplicate keys that receipts lack (store/receipt_keys.h) and
// counts again a report total that an earlier version left infinite.
void init_db();

}  // namespace avans::store
