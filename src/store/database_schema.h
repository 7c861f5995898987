// The schema of receipts.db as statements, in the order init_db runs them, and the rule that
// decides which failures of the upgrade steps are passed over. Kept apart from init_db so that
// tests can build old layouts and check the rule code by code.
#pragma once

#include <array>

namespace avans::store::schema {

// Creation columns of the four tables, in the order reports, receipts, company, employees.
extern const std::array<const char*, 4> kCreateTables;

// The seven column additions of the in-place upgrade, in their order.
extern const std::array<const char*, 7> kColumnAdditions;

// The program's own columns beside those, added the same way: the organisation's settlement
// account with accountable persons and its default debit account; the sum of a receipt accepted
// for the books and its VAT.
extern const std::array<const char*, 4> kOwnColumnAdditions;

// The program's own table beside the four, receipt_fiscal (the fiscal data read from a receipt's
// QR code, one row per receipt), with its index by fiscal document and the trigger that removes
// a receipt's row with the receipt.
extern const std::array<const char*, 3> kCreateOwnTables;

// Indexes for the two orderings the program reads by: a report's receipts by creation time,
// and all reports by creation time.
extern const std::array<const char*, 2> kCreateIndexes;

// True for the engine's operational refusals (an existing column, a busy, locked, read-only,
// full or unreadable database, ...), which an upgrade step passes over; false for the faults
// (corrupt file, not a database, constraint, type mismatch, misuse, memory, ...) it raises.
bool is_operational_refusal(int primary_code);

}  // namespace avans::store::schema
