// The fiscal data read from a receipt's QR code, kept in the program's own table receipt_fiscal
// beside the receipt (one row per receipt, removed with it): the fiscal drive, document and
// sign that name the fiscal document for certain, and its time and total to hold a reading
// against.
#pragma once

#include <string>

#include "common/json_text.h"
#include "common/record_id.h"

namespace avans::store {

class Connection;

struct ReceiptFiscal {
  std::string fn;
  std::string fd;
  std::string fp;
  std::string time;  // "YYYY-MM-DDTHH:MM:SS"
  double sum = 0;    // rubles
  int operation = 0;
  std::string raw_text;
};

// Writes the row of `receipt_id` on `db`, within the caller's transaction.
void insert_receipt_fiscal(Connection& db, const std::string& receipt_id,
                           const ReceiptFiscal& fiscal);

// The row of `receipt_id` as a map in column order, or null when the receipt has none.
Json db_get_receipt_fiscal(const RecordId& receipt_id);

}  // namespace avans::store
