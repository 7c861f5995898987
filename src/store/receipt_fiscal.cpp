/*
 * Stores a receipt's fiscal data as one row on the caller's connection, and looks it up by
 * receipt_id on a Connection of its own.
 */
#include "store/receipt_fiscal.h"

#include "store/connection.h"

namespace avans::store {

void insert_receipt_fiscal(Connection& db, const std::string& receipt_id,
                           const ReceiptFiscal& fiscal) {
  Statement insert(db,
                   "INSERT INTO receipt_fiscal (receipt_id, fn, fd, fp, time, sum, operation, "
                   "raw_text) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  // The places follow the column list above, receipt_id at 1 to raw_text at 8; a column put in
  // between shifts those after it.
  insert.bind(1, receipt_id)
      .bind(2, fiscal.fn)
      .bind(3, fiscal.fd)
      .bind(4, fiscal.fp)
      .bind(5, fiscal.time)
      .bind(6, fiscal.sum)
      .bind(7, fiscal.operation)
      .bind(8, fiscal.raw_text)
      .run();
}

Json db_get_receipt_fiscal(const RecordId& receipt_id) {
  Connection db;
  Statement select(db, "SELECT * FROM receipt_fiscal WHERE receipt_id = ?");
  select.bind(1, receipt_id.value(), "receipt_id");
  return select.step() ? select.row() : Json(nullptr);
}

}  // namespace avans::store
