/*
 * Adds up receipt records into sums per debit account and shapes the result for its two uses.
 * bookkeeping_entry walks the receipts once, turning each amount into kopecks before it is added,
 * so rounding happens per receipt and not on the totals. lines_within folds surplus lines for a
 * block of limited height, while report_entry loads the records from the store and goes back to
 * rubles only when it fills the JSON.
 */
#include "exports/bookkeeping_entry.h"

#include <stdexcept>
#include <string_view>
#include <utility>

#include "exports/amount_in_words.h"
#include "exports/amount_value.h"
#include "store/company.h"
#include "store/reports.h"

namespace avans::exports {
namespace {

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // Text of blanks alone ends here; past this check the search from the end must find something,
  // so last cannot be npos.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

std::string text_field(const Json& record, const char* key) {
  if (!record.is_object()) return {};
  const auto it = record.find(key);
  if (it == record.end() || !it->is_string()) return {};
  return trimmed(it->get_ref<const std::string&>());
}

double rubles(std::int64_t kopecks) { return static_cast<double>(kopecks) / 100.0; }

}  // namespace

std::int64_t kopecks_of(double amount) {
  const RublesKopecks parts = split_amount(amount);
  return parts.rubles * 100 + parts.kopecks;
}

double accepted_amount(const Json& receipt, const std::string& what) {
  const auto accepted = receipt.find("accepted_amount");
  // The test is for null, not for zero: null falls through to total_amount, while 0 is returned as
  // it is.
  if (accepted != receipt.end() && !accepted->is_null()) return amount_value(*accepted, what);
  return amount_value(receipt.value("total_amount", Json(0)), what);
}

std::string posting_account(const Json& receipt, const std::string& default_account) {
  const std::string own = text_field(receipt, "debit_account");
  return own.empty() ? trimmed(default_account) : own;
}

std::string company_text(const Json& company, const char* key) { return text_field(company, key); }

BookkeepingEntry bookkeeping_entry(const Json& receipts, const Json& company) {
  BookkeepingEntry entry;
  entry.credit_account = company_text(company, "credit_account");
  if (entry.credit_account.empty()) entry.credit_account = kDefaultCreditAccount;
  const std::string default_debit = company_text(company, "default_debit_account");
  int i = 0;
  for (const Json& receipt : receipts) {
    ++i;
    const std::string what = "сумма чека " + std::to_string(i);
    // Added before the refusal check below, so a refused receipt still raises the reported sum and
    // shows up in not_accepted_kopecks.
    entry.reported_kopecks +=
        kopecks_of(amount_value(receipt.value("total_amount", Json(0)), what));
    const std::int64_t accepted = kopecks_of(accepted_amount(receipt, what));
    entry.accepted_kopecks += accepted;
    // A refused receipt posts nothing and opens no line.
    if (accepted == 0) continue;
    const std::string account = posting_account(receipt, default_debit);
    // From here an accepted sum goes either to unposted or to posted, which keeps posted_kopecks +
    // unposted_kopecks equal to accepted_kopecks.
    if (account.empty()) {
      entry.unposted_kopecks += accepted;
      continue;
    }
    entry.posted_kopecks += accepted;
    bool found = false;
    // A linear search over the vector keeps the lines in order of first use, which a sorted map
    // would lose.
    for (EntryLine& line : entry.lines) {
      if (line.debit_account != account) continue;
      line.kopecks += accepted;
      found = true;
      break;
    }
    if (!found) entry.lines.push_back({account, accepted});
  }
  return entry;
}

std::vector<EntryLine> lines_within(const BookkeepingEntry& entry, std::size_t capacity) {
  if (entry.lines.size() <= capacity) return entry.lines;
  // Must come before capacity - 1 below, which would wrap round to a huge value for an unsigned 0.
  if (capacity == 0) return {};
  // With sums 100, 200, 300, 400 and capacity 3, the first two lines stay and the rest becomes 300
  // + 400 = 700.
  std::vector<EntryLine> lines(entry.lines.begin(), entry.lines.begin() + (capacity - 1));
  EntryLine rest{kOtherAccounts, 0};
  for (std::size_t k = capacity - 1; k < entry.lines.size(); ++k) {
    rest.kopecks += entry.lines[k].kopecks;
  }
  lines.push_back(std::move(rest));
  return lines;
}

Json report_entry(const RecordId& report_id) {
  if (store::db_get_report(report_id).is_null()) throw std::runtime_error("Отчет не найден");
  const BookkeepingEntry entry =
      bookkeeping_entry(store::db_get_receipts(report_id), store::db_get_company());
  Json lines = Json::array();
  for (const EntryLine& line : entry.lines) {
    lines.push_back({{"debit_account", line.debit_account}, {"amount", rubles(line.kopecks)}});
  }
  Json out = Json::object();
  out["lines"] = std::move(lines);
  out["credit_account"] = entry.credit_account;
  out["total"] = rubles(entry.posted_kopecks);
  out["unposted"] = rubles(entry.unposted_kopecks);
  out["reported"] = rubles(entry.reported_kopecks);
  out["accepted"] = rubles(entry.accepted_kopecks);
  out["not_accepted"] = rubles(entry.not_accepted_kopecks());
  return out;
}

}  // namespace avans::exports
