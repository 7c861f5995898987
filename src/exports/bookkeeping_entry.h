// The bookkeeping entry of an advance report ("Бухгалтерская запись" of form АО-1) and the sums
// accepted for the books. A receipt counts with its accepted sum (accepted_amount; null means
// the reported total_amount, 0 refuses the receipt) on its debit account, or on the
// organisation's default_debit_account when it has none; a receipt with neither stays out of
// the entry and its sum is left unposted. The entry has one line per debit account in the order
// of the account's first receipt, each with the sum of its accepted amounts; its credit side is
// the organisation's credit_account (71.01 when it is empty) with the entry's total. Sums are
// counted in whole kopecks, each receipt's amount rounded as the form's ruble and kopeck cells
// round it, so the lines always add up to the total.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/json_text.h"
#include "common/record_id.h"

namespace avans::exports {

// The credit account when the organisation names none: settlements with accountable persons.
inline constexpr const char kDefaultCreditAccount[] = "71.01";
// The account of the block's last line when there are more accounts than lines.
inline constexpr const char kOtherAccounts[] = "прочие";

struct EntryLine {
  std::string debit_account;
  std::int64_t kopecks = 0;
};

struct BookkeepingEntry {
  std::vector<EntryLine> lines;
  std::string credit_account;
  std::int64_t posted_kopecks = 0;    // the entry's total
  std::int64_t unposted_kopecks = 0;  // accepted, but on no account
  std::int64_t reported_kopecks = 0;  // the receipts' totals
  std::int64_t accepted_kopecks = 0;  // their accepted sums, posted or not
  std::int64_t not_accepted_kopecks() const { return reported_kopecks - accepted_kopecks; }
};

// Whole kopecks of an amount, rounded as split_amount rounds it.
std::int64_t kopecks_of(double amount);

// The receipt's accepted sum: accepted_amount when it is set, else total_amount (0 when the
// record has neither). Throws std::runtime_error naming `what` for a value that is no amount.
double accepted_amount(const Json& receipt, const std::string& what);

// The receipt's debit account as the entry posts it: its own (blanks trimmed) when set, else
// `default_account` (trimmed); empty when neither is set.
std::string posting_account(const Json& receipt, const std::string& default_account);

// The company record's text field with blanks trimmed; empty when missing, null or not text.
std::string company_text(const Json& company, const char* key);

// The entry of `receipts` (records with total_amount, accepted_amount, debit_account) under
// `company` (null when none is saved). Throws std::runtime_error for an amount that is no
// number, naming the receipt.
BookkeepingEntry bookkeeping_entry(const Json& receipts, const Json& company);

// The entry's lines as a block of `capacity` lines shows them: all of them when they fit, else
// the first capacity - 1 and a last line "прочие" with the rest. No lines for a capacity of 0.
std::vector<EntryLine> lines_within(const BookkeepingEntry& entry, std::size_t capacity);

// The entry of a stored report for the report page: {"lines": [{"debit_account", "amount"}],
// "credit_account", "total", "unposted", "reported", "accepted", "not_accepted"}, amounts as
// numbers of rubles rounded to kopecks. Throws std::runtime_error "Отчет не найден" for a report
// that does not exist, and the store's failures.
Json report_entry(const RecordId& report_id);

}  // namespace avans::exports
