/*
 * Checks the grouping of receipts by account and the folding of surplus lines on records built in
 * memory, without a store.
 */
#include "exports/bookkeeping_entry.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace avans::exports {
namespace {

// Flattens the lines into pairs, which compare with ==, whereas EntryLine defines no such
// operator.
std::vector<std::pair<std::string, std::int64_t>> lines_of(const std::vector<EntryLine>& lines) {
  std::vector<std::pair<std::string, std::int64_t>> out;
  for (const EntryLine& line : lines) out.emplace_back(line.debit_account, line.kopecks);
  return out;
}

// Lines in the order of each account's first receipt, kopecks summed exactly (0.1 + 0.2 is no
// 0.30000000000000004 here), refused receipts opening no line, and the receipts with no account
// left unposted unless the organisation names a default one.
TEST(BookkeepingEntry, LinesTotalsAndWhatIsLeftUnposted) {
  const Json receipts = Json::parse(R"([
    {"total_amount": 0.1, "accepted_amount": null, "debit_account": "44"},
    {"total_amount": "100.50", "accepted_amount": 0, "debit_account": "20"},
    {"total_amount": 60, "accepted_amount": 40.25, "debit_account": null},
    {"total_amount": 0.2, "debit_account": "44 "},
    {"total_amount": 15, "debit_account": "26"}
  ])");
  const BookkeepingEntry bare = bookkeeping_entry(receipts, nullptr);
  // The "44 " of the fourth receipt is trimmed and joins the first: 10 + 20 = 30 kopecks. decltype
  // only names the vector type and calls nothing.
  EXPECT_EQ(lines_of(bare.lines), (decltype(lines_of({})){{"44", 30}, {"26", 1500}}));
  EXPECT_EQ(bare.credit_account, "71.01");
  EXPECT_EQ(bare.posted_kopecks, 1530);
  EXPECT_EQ(bare.unposted_kopecks, 4025);
  // 10 + 10050 + 6000 + 20 + 1500: the refused receipt counts here, though not in the accepted
  // 5555.
  EXPECT_EQ(bare.reported_kopecks, 17580);
  EXPECT_EQ(bare.accepted_kopecks, 5555);
  EXPECT_EQ(bare.not_accepted_kopecks(), 12025);

  const BookkeepingEntry with_defaults =
      bookkeeping_entry(receipts, {{"credit_account", " 71.02 "}, {"default_debit_account", "26"}});
  EXPECT_EQ(lines_of(with_defaults.lines), (decltype(lines_of({})){{"44", 30}, {"26", 5525}}));
  EXPECT_EQ(with_defaults.credit_account, "71.02");
  EXPECT_EQ(with_defaults.unposted_kopecks, 0);
  EXPECT_EQ(with_defaults.posted_kopecks, 5555);

  // total_amount is a valid number here, so the throw has to come from accepted_amount.
  EXPECT_THROW(
      bookkeeping_entry(Json::parse(R"([{"total_amount": 1, "accepted_amount": "x"}])"), nullptr),
      std::runtime_error);
}

TEST(BookkeepingEntry, MoreAccountsThanLinesEndInOthers) {
  BookkeepingEntry entry;
  entry.lines = {{"20", 100}, {"26", 200}, {"44", 300}, {"91.02", 400}};
  const struct {
    std::size_t capacity;
    std::vector<std::pair<std::string, std::int64_t>> lines;
  } cases[] = {
      {8, {{"20", 100}, {"26", 200}, {"44", 300}, {"91.02", 400}}},
      {4, {{"20", 100}, {"26", 200}, {"44", 300}, {"91.02", 400}}},
      {3, {{"20", 100}, {"26", 200}, {"прочие", 700}}},
      {1, {{"прочие", 1000}}},
      {0, {}},
  };
  // A capacity equal to the number of lines folds nothing; one below it gives up two lines, 300 +
  // 400, to make room for the last.
  for (const auto& c : cases) {
    EXPECT_EQ(lines_of(lines_within(entry, c.capacity)), c.lines) << c.capacity;
  }
}

}  // namespace
}  // namespace avans::exports
