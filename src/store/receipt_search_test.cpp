/*
 * Checks the text search, the sum parser and the upkeep of the search table against a database.
 * Receipts are stored through the store's own functions and found again through search_receipts,
 * so the triggers are tested along with the queries. Results are mostly compared as lists of ids,
 * where order counts too: the latest stored comes first. Two tests also run raw SQL, to reach
 * states the store's calls are not used for here.
 */
#include "store/receipt_search.h"

#include <string>
#include <vector>

#include "store/database.h"
#include "store/database_fixture.h"
#include "store/reports.h"

namespace avans::store {
namespace {

class ReceiptSearch : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    // Makes the search table and its triggers before any receipt is stored, so each later addition
    // reaches the table through the insert trigger.
    init_db();
    report_ = db_create_report("АО-15", "05.03.2024");
  }

  std::string add(const std::string& supplier, const std::string& inn, const std::string& number,
                  double total) {
    return db_add_receipt(RecordId(report_), {{"supplier_name", supplier},
                                              {"inn", inn},
                                              {"receipt_number", number},
                                              {"receipt_date", "01.03.2024"},
                                              {"total_amount", total}});
  }

  // Keeps the order of the results and drops `truncated`; the test of the limit calls
  // search_receipts itself.
  static std::vector<std::string> found(const std::string& query) {
    std::vector<std::string> ids;
    const Json result = search_receipts(query);
    for (const Json& r : result["receipts"]) ids.push_back(r["id"]);
    return ids;
  }

  std::string report_;
};

using Ids = std::vector<std::string>;

TEST_F(ReceiptSearch, FindsPiecesOfSupplierInnAndNumberWhateverTheCase) {
  const std::string romashka = add("ООО \"Ромашка\"", "7701234567", "ФД-0042", 640);
  const std::string lenta = add("АО Лента", "7812345678", "1183", 1234.5);
  const std::string odd = add("ИП 100%_скидка* OR x", "500100732259", "NEAR(a b)", 10);
  struct Case {
    const char* query;
    Ids expected;
  };
  // "012345" and "78123" also read as sums, but no total here equals them, so the match comes from
  // the ИНН alone. "ромашка лента" finds nothing because the query is one phrase, not two words to
  // look up separately.
  const Case cases[] = {
      {"ромаш", {romashka}},
      {"  РОМАШКА  ", {romashka}},
      {"\"Ромашка\"", {romashka}},  // the user's quotes are text, not the query language
      {"012345", {romashka}},       // inside an ИНН
      {"фд-00", {romashka}},        // inside a receipt number
      {"78123", {lenta}},
      {"лент", {lenta}},
      {"%_с", {odd}},  // wildcards and operators of other languages stand for themselves
      {"* OR", {odd}},
      {"NEAR(a", {odd}},
      {"ромашка лента", {}},
      {"", {}},
      {"   ", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(found(c.query), c.expected) << c.query;
}

TEST_F(ReceiptSearch, ASumMatchesTotalsToTheKopeck) {
  const std::string a = add("ООО Альфа", "7701234567", "1", 1234.5);
  // One kopeck above the first total, so a range wider than half a kopeck either way would let the
  // two sums find each other's receipts.
  const std::string b = add("ООО Бета", "7701234567", "2", 1234.51);
  const std::string c = add("ООО Гамма", "7701234567", "3", 640);
  EXPECT_EQ(found("1 234,50"), Ids({a}));
  EXPECT_EQ(found("1234.5"), Ids({a}));
  EXPECT_EQ(found("1 234,51 ₽"), Ids({b}));
  EXPECT_EQ(found("640"), Ids({c}));
  EXPECT_EQ(found("640,00"), Ids({c}));
}

TEST_F(ReceiptSearch, QueriesThatReadAsSums) {
  struct Case {
    const char* query;
    std::optional<std::int64_t> kopecks;
  };
  // The no-break space literal is split in two because the digits after \xA0 would otherwise be
  // read as part of the hex escape. The refused cases cover wrong grouping, a fraction of none or
  // three digits, a missing whole part, foreign characters and more than thirteen digits.
  const Case cases[] = {
      {"1 234,50", 123450},
      {"1\xC2\xA0"
       "234,5",
       123450},  // a no-break space, as a copy from a table brings
      {"12 345 678.09", 1234567809},
      {"640", 64000},
      {"0,07", 7},
      {"99 ₽", 9900},
      {"12 34", std::nullopt},
      {"1 2345", std::nullopt},
      {"1,234", std::nullopt},
      {"1,", std::nullopt},
      {",5", std::nullopt},
      {"12a", std::nullopt},
      {"-5", std::nullopt},
      {"99999999999999", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(query_kopecks(c.query), c.kopecks) << c.query;
}

TEST_F(ReceiptSearch, AShortQueryMatchesWholeReceiptNumbers) {
  const std::string twelve = add("ООО Альфа", "7701234567", "12", 1);
  // The number contains "12" without equalling it. The totals 1 and 2 keep the sum lookup for 12
  // rubles from adding a match.
  add("ООО Бета", "7701234567", "112", 2);
  EXPECT_EQ(found("12"), Ids({twelve}));
  // Both suppliers' names contain these two letters, yet a query this short is compared with
  // receipt numbers only.
  EXPECT_EQ(found("ОО"), Ids());
}

TEST_F(ReceiptSearch, GivesTheLatest200WithTheirReports) {
  std::vector<std::string> ids;
  // Five more than the limit, so the cut drops ids[0] to ids[4] and ids[5] is the oldest one
  // given.
  for (int i = 0; i < 205; ++i) ids.push_back(add("ООО Сеть " + std::to_string(i), "", "", 5));
  const Json result = search_receipts("сеть");
  ASSERT_EQ(result["receipts"].size(), 200u);
  EXPECT_EQ(result["truncated"], true);
  EXPECT_EQ(result["receipts"][0]["id"], ids[204]);
  EXPECT_EQ(result["receipts"][199]["id"], ids[5]);
  const Json& first = result["receipts"][0];
  EXPECT_EQ(first["report_id"], report_);
  EXPECT_EQ(first["report_number"], "АО-15");
  EXPECT_EQ(first["report_date"], "05.03.2024");
  EXPECT_EQ(first["supplier_name"], "ООО Сеть 204");
  EXPECT_EQ(first["total_amount"], 5.0);

  // Matches number 20 and numbers 200 to 204, six receipts in all, so nothing is cut.
  EXPECT_EQ(search_receipts("сеть 20")["truncated"], false);
}

TEST_F(ReceiptSearch, FollowsCorrectionsAndDeletionsAndOrphans) {
  const std::string id = add("ООО Старое", "7701234567", "7", 10);
  db_update_receipt(RecordId(id), {{"supplier_name", "ООО Новое"}});
  EXPECT_EQ(found("старое"), Ids());
  EXPECT_EQ(found("новое"), Ids({id}));

  // A receipt whose report is gone is found without report fields.
  execute(("DELETE FROM reports WHERE id = '" + report_ + "'").c_str());
  // The raw delete removed only the report; the receipt still comes back, with nulls from the
  // join.
  const Json orphan = search_receipts("новое")["receipts"].at(0);
  EXPECT_TRUE(orphan["report_number"].is_null());

  db_delete_receipt(RecordId(id));
  EXPECT_EQ(found("новое"), Ids());
  // The empty result above would not prove the delete trigger ran, since the search leaves out
  // rowids whose receipt is gone. Counting the table's own rows does.
  EXPECT_EQ(query("SELECT count(*) AS n FROM receipt_search")[0]["n"], 0);
}

TEST_F(ReceiptSearch, ATableMissingATriggerIsMadeAgainFromTheReceipts) {
  const std::string kept = add("ООО Прежнее", "7701234567", "7", 10);
  // Another writer's rows while the trigger was missing: the table would not know them.
  execute("DROP TRIGGER receipt_search_on_insert");
  // Stored with no insert trigger, so only a refill from receipts can make it findable.
  const std::string unseen = add("ООО Прежнее 2", "7701234567", "8", 10);
  // Finds three of the four expected names, so the table and all its triggers are dropped and made
  // again.
  init_db();
  EXPECT_EQ(found("прежнее"), Ids({unseen, kept}));
  // A receipt added after the repair shows that the insert trigger is back, not just that the
  // table was refilled.
  const std::string later = add("ООО Прежнее 3", "7701234567", "9", 10);
  EXPECT_EQ(found("прежнее").front(), later);
}

}  // namespace
}  // namespace avans::store
