/*
 * Exercises the report and receipt operations against a real database and compares what is read
 * back with exact values. A test typically creates a report, changes it through db_add_receipt,
 * db_update_report or the delete operations, then looks at it through db_get_report,
 * db_get_receipts or plain SQL. The state most tests turn on is the running pair total_amount and
 * total_count, stored in the report's row and moved as receipts come and go. Where a test needs
 * data the operations refuse, it writes the rows by SQL first and then calls the operation on
 * them.
 */
#include "store/reports.h"

#include <regex>
#include <thread>

#include "store/database.h"
#include "store/database_fixture.h"

namespace avans::store {
namespace {

class Reports : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    init_db();
  }

  // Reads the pair stored in the report's row; it does not add up the receipts. The report must
  // exist, because db_get_report gives null for an unknown id and null has no keys to read.
  static Json totals(const std::string& report_id) {
    const Json r = db_get_report(RecordId(report_id));
    return Json::array({r["total_amount"], r["total_count"]});
  }
  // Bypasses db_get_receipts to show the columns as stored, items_json included. A missing receipt
  // makes at(0) throw, which fails the test at that point.
  static Json raw_receipt(const std::string& receipt_id) {
    return query("SELECT * FROM receipts WHERE id = ?", receipt_id).at(0);
  }
};

// Keeps the record's own order, so comparing the result with a list checks the order of the keys
// as well as their names.
std::vector<std::string> keys_of(const Json& record) {
  std::vector<std::string> keys;
  for (auto it = record.begin(); it != record.end(); ++it) keys.push_back(it.key());
  return keys;
}

TEST_F(Reports, NewReportHasItsDefaultsInColumnOrder) {
  const std::string id = db_create_report("АО-7", "01.03.2024");
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}")));
  const Json r = db_get_report(RecordId(id));
  EXPECT_EQ(keys_of(r), columns("reports"));
  EXPECT_EQ(r["id"], id);
  EXPECT_EQ(r["report_number"], "АО-7");
  EXPECT_EQ(r["report_date"], "01.03.2024");
  // The fraction of a second may be absent, but when present it must have six digits.
  EXPECT_TRUE(std::regex_match(r["created_at"].get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{6})?)")));
  EXPECT_EQ(r["status"], "draft");
  // JSON numbers compare by value, so 0 would equal 0.0; the type needs a check of its own here
  // and for the count below.
  EXPECT_TRUE(r["total_amount"].is_number_float());
  EXPECT_EQ(r["total_amount"], 0.0);
  EXPECT_TRUE(r["total_count"].is_number_integer());
  EXPECT_EQ(r["total_count"], 0);
  EXPECT_EQ(r["currency"], "RUB");
  EXPECT_TRUE(r["advance_amount"].is_number_float());
  EXPECT_EQ(r["advance_amount"], 0.0);
  EXPECT_TRUE(r["notes"].is_null());
  EXPECT_TRUE(r["employee_id"].is_null());
  EXPECT_TRUE(r["expense_purpose"].is_null());
}

TEST_F(Reports, ArgumentsAreStoredByColumnAffinity) {
  const std::string id =
      db_create_report(42, "01.03.2024", RecordId("emp1"), "Командировка", "1500.5");
  const Json r = db_get_report(RecordId(id));
  // The number 42 comes back as text and, below, the text "1500.5" comes back as a number: the
  // column decides the type, not the caller.
  EXPECT_EQ(r["report_number"], "42");
  EXPECT_EQ(r["employee_id"], "emp1");
  EXPECT_EQ(r["expense_purpose"], "Командировка");
  EXPECT_EQ(r["advance_amount"], 1500.5);
  EXPECT_TRUE(db_get_report(RecordId("no-such-report")).is_null());
}

TEST_F(Reports, RunningTotalsFollowAdditionAndDeletion) {
  const std::string id = db_create_report("1", "d");
  const std::string first = db_add_receipt(RecordId(id), {{"total_amount", 100.5}});
  db_add_receipt(RecordId(id), {{"total_amount", 200}});
  // 100.5 + 200 gives 300.5 over two receipts; taking the first one off leaves 200 and 1.
  EXPECT_EQ(totals(id), Json::parse("[300.5, 2]"));
  db_delete_receipt(RecordId(first));
  EXPECT_EQ(totals(id), Json::parse("[200.0, 1]"));
  db_delete_receipt(RecordId(first));  // a second click on the same receipt takes nothing more off
  EXPECT_EQ(totals(id), Json::parse("[200.0, 1]"));
  db_delete_receipt(RecordId("no-such-receipt"));
  EXPECT_EQ(totals(id), Json::parse("[200.0, 1]"));
}

TEST_F(Reports, AReceiptTotalCountsOnlyWhenItIsANumber) {
  // Each receipt joins a report already holding 1000; deleting it must bring back exactly 1000.
  const std::vector<std::pair<Json, double>> cases = {
      {Json{{"total_amount", 12.5}}, 12.5},   {Json{{"total_amount", "12.5"}}, 12.5},
      {Json{{"total_amount", " 7 "}}, 7.0},   {Json{{"total_amount", "12abc"}}, 0.0},
      {Json{{"total_amount", "abc"}}, 0.0},   {Json{{"total_amount", ""}}, 0.0},
      {Json{{"total_amount", nullptr}}, 0.0}, {Json::object(), 0.0},
      {Json{{"total_amount", true}}, 1.0},    {Json{{"total_amount", -3}}, -3.0},
  };
  for (const auto& [receipt, counted] : cases) {
    SCOPED_TRACE(receipt.dump());
    const std::string id = db_create_report("1", "d");
    db_add_receipt(RecordId(id), {{"total_amount", 1000}});
    const std::string rid = db_add_receipt(RecordId(id), receipt);
    // The count goes up to 2 even for a receipt whose total is worth nothing, such as "12abc",
    // which leaves the amount at 1000.
    EXPECT_EQ(totals(id), Json::array({1000.0 + counted, 2}));
    db_delete_receipt(RecordId(rid));
    // Deletion must take off what addition put on. If "12abc" were read as 0 when added but as 12
    // when deleted, the report would end at 988.
    EXPECT_EQ(totals(id), Json::array({1000.0, 1}));
  }
}

// A total or item amount beyond a trillion rubles is no receipt's: beside such a total a real
// one is lost to rounding, and two of them make the report's total infinite for good.
TEST_F(Reports, AmountsBeyondATrillionRublesAreRefusedAndNothingIsStored) {
  const std::string id = db_create_report("1", "d");
  db_add_receipt(RecordId(id), {{"total_amount", 5}});
  const char* const too_large = "Сумма чека слишком велика: больше 1 000 000 000 000 руб.";
  // The limit itself is still accepted: 1e12 is stored, while 1e12 + 0.01 is refused. Text is
  // judged by its numeric value, spaces around it included, and the position in an item's message
  // counts from 1.
  const struct {
    Json receipt;
    const char* refusal;  // null: stored
  } cases[] = {
      {{{"total_amount", 1e12}}, nullptr},
      {{{"total_amount", "-1000000000000"}}, nullptr},
      {{{"total_amount", 1e12 + 0.01}}, too_large},
      {{{"total_amount", -1.7e308}}, too_large},
      {{{"total_amount", "1.7e308"}}, too_large},
      {{{"total_amount", " -2e12 "}}, too_large},
      // The engine keeps this text as infinity; a text of more digits than a double holds.
      {{{"total_amount", "1e999"}}, too_large},
      {{{"total_amount", "1" + std::string(400, '0')}}, too_large},
      {{{"total_amount", 1}, {"items", Json::array({{{"amount", 1}}, {{"amount", 2e12}}})}},
       "Позиция 2 чека: сумма слишком велика: больше 1 000 000 000 000 руб."},
      {{{"total_amount", 1}, {"items", Json::array({{{"amount", "-1e13"}}})}},
       "Позиция 1 чека: сумма слишком велика: больше 1 000 000 000 000 руб."},
      // Not amounts at all, judged by the checks of a report as before.
      {{{"total_amount", "1e-999"}}, nullptr},
      {{{"total_amount", "abc"}}, nullptr},
      {{{"total_amount", 1}, {"items", Json::array({{{"price", 2e12}}, {{"amount", "x"}}})}},
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.receipt.dump());
    const Json before = totals(id);
    const std::size_t stored = db_get_receipts(RecordId(id)).size();
    // The photo goes along so that a refusal can be seen to leave no file behind either.
    const ReceiptPhoto photo{"photo bytes", "image/jpeg"};
    if (c.refusal == nullptr) {
      const std::string rid = db_add_receipt(RecordId(id), c.receipt, photo);
      // Taking the accepted receipt off again returns the report to 5 and 1, the state from which
      // the next case starts.
      db_delete_receipt(RecordId(rid));
      EXPECT_EQ(totals(id), before);
      continue;
    }
    try {
      db_add_receipt(RecordId(id), c.receipt, photo);
      ADD_FAILURE() << "stored";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.refusal);
    }
    EXPECT_EQ(totals(id), before);
    EXPECT_EQ(db_get_receipts(RecordId(id)).size(), stored);
    const std::filesystem::path photos = folder() / "receipt_images";
    // The folder may not exist yet. As accepted cases run before the refused ones, a photo that
    // db_delete_receipt left in it would fail this check too.
    EXPECT_TRUE(!std::filesystem::exists(photos) || std::filesystem::is_empty(photos));
  }
  EXPECT_EQ(totals(id), Json::array({5.0, 1}));
}

// An earlier version stored such totals: deleting them leaves the report's total a number,
// the sum of the receipts that stay, and a total it left infinite is counted again at start.
TEST_F(Reports, TotalsOfAnEarlierVersionNeverLeaveTheReportsTotalInfinite) {
  const std::string id = db_create_report("1", "d");
  db_add_receipt(RecordId(id), {{"total_amount", 5}});
  // Inserts the receipt and moves the totals by hand, since db_add_receipt refuses amounts of this
  // size. Both statements are needed: the deletions below start from the stored total, not just
  // from the receipts.
  const auto stored_earlier = [&](const char* rid, double total, const char* created) {
    Connection db;
    Statement(db,
              "INSERT INTO receipts (id, report_id, total_amount, items_json, created_at) "
              "VALUES (?, ?, ?, '[]', ?)")
        .bind(1, rid)
        .bind(2, id)
        .bind(3, total)
        .bind(4, created)
        .run();
    Statement(db,
              "UPDATE reports SET total_amount = total_amount + ?, total_count = "
              "total_count + 1 WHERE id = ?")
        .bind(1, total)
        .bind(2, id)
        .run();
  };
  // In doubles the stored total goes 5, 1e308 (the 5 is lost to rounding), 0, -1e308 and stays
  // -1e308 after the 7, with a count of 5.
  stored_earlier("a", 1e308, "2099-01-01T00:00:01");
  stored_earlier("b", -1e308, "2099-01-01T00:00:02");
  stored_earlier("c", -1e308, "2099-01-01T00:00:03");
  stored_earlier("d", 7, "2099-01-01T00:00:04");
  db_delete_receipt(RecordId("a"));  // -1e308 - 1e308 would be -infinity
  // The expected 12 is 5 + 7: the two receipts of -1e308 that remain add nothing to the amount,
  // yet they are still in the count of 4.
  EXPECT_EQ(totals(id), Json::array({12.0, 4}));
  db_delete_receipt(RecordId("b"));
  // Here 12 - (-1e308) is finite, so the ordinary subtraction stands, although the result is huge.
  EXPECT_EQ(totals(id), Json::array({12.0 + 1e308, 3}));

  // SQLite reads a literal this large as minus infinity. Calling init_db again on the filled
  // database must then restore 5 + 7 = 12 and leave the count at 3.
  execute("UPDATE reports SET total_amount = -9e999");
  init_db();
  EXPECT_EQ(totals(id), Json::array({12.0, 3}));
  // Nor can an update of the report set it so.
  EXPECT_THROW(db_update_report(RecordId(id), {{"total_amount", "1e999"}}), std::runtime_error);
  EXPECT_EQ(totals(id), Json::array({12.0, 3}));
}

TEST_F(Reports, UpdateSetsOnlyTheAllowedKeys) {
  const std::string id = db_create_report("1", "d");
  const Json before = db_get_report(RecordId(id));
  // SQLite ignores case in column names, so "Notes" would reach the same column as "notes" if keys
  // were not matched exactly; the value must stay "заметка", not become "y".
  db_update_report(RecordId(id),
                   {{"notes", "заметка"}, {"id", "other"}, {"created_at", "x"}, {"Notes", "y"}});
  Json expected = before;
  expected["notes"] = "заметка";
  EXPECT_EQ(db_get_report(RecordId(id)), expected);

  // With no allowed key left there is nothing to set, and the call must still succeed and change
  // nothing.
  db_update_report(RecordId(id), {{"unknown", 1}, {"ID", "x"}});
  EXPECT_EQ(db_get_report(RecordId(id)), expected);
  // Updating an unknown id neither throws nor creates a row, hence the count of 1 below.
  db_update_report(RecordId("no-such-report"), {{"notes", "x"}});
  EXPECT_EQ(query("SELECT count(*) AS n FROM reports")[0]["n"], 1);

  db_update_report(RecordId(id), {{"report_number", "2"},
                                  {"report_date", "e"},
                                  {"status", "closed"},
                                  {"employee_id", "emp"},
                                  {"expense_purpose", "p"},
                                  {"advance_amount", 10},
                                  {"currency", "USD"},
                                  {"total_count", true}});
  const Json r = db_get_report(RecordId(id));
  EXPECT_EQ(r["report_number"], "2");
  EXPECT_EQ(r["status"], "closed");
  EXPECT_EQ(r["advance_amount"], 10.0);
  EXPECT_EQ(r["currency"], "USD");
  // The value sent was true, which the integer column gives back as 1.
  EXPECT_EQ(r["total_count"], 1);
  EXPECT_EQ(r["employee_id"], "emp");
}

TEST_F(Reports, OverwrittenTotalIsTheBaseForLaterReceipts) {
  const std::string id = db_create_report("1", "d");
  db_add_receipt(RecordId(id), {{"total_amount", 50}});
  db_update_report(RecordId(id), {{"total_amount", 10}, {"total_count", 5}});
  db_add_receipt(RecordId(id), {{"total_amount", 2.5}});
  // 10 + 2.5 and 5 + 1: a receipt moves the stored totals. Counting the receipts afresh would give
  // 52.5 and 2 and lose the values set by the update.
  EXPECT_EQ(totals(id), Json::parse("[12.5, 6]"));
}

TEST_F(Reports, BadUpdateDataFailsAndChangesNothing) {
  const std::string id = db_create_report("1", "d");
  const Json before = db_get_report(RecordId(id));
  // The first four are not objects. The last two start with a valid "notes", so the failure on the
  // later key must not leave the note already written.
  const std::vector<Json> bad = {
      Json::array({"notes", "x"}),
      Json("notes"),
      Json(),
      Json(5),
      Json{{"notes", "x"}, {"status", Json::array({1})}},
      Json{{"notes", "x"}, {"currency", Json{{"a", 1}}}},
  };
  for (const Json& data : bad) {
    EXPECT_THROW(db_update_report(RecordId(id), data), std::runtime_error) << data.dump();
  }
  EXPECT_EQ(db_get_report(RecordId(id)), before);
}

TEST_F(Reports, DeletingAReportTakesItsReceiptsOnly) {
  const std::string gone = db_create_report("1", "d");
  const std::string kept = db_create_report("2", "d");
  db_add_receipt(RecordId(gone), {{"total_amount", 1}});
  db_add_receipt(RecordId(gone), {{"total_amount", 2}});
  db_add_receipt(RecordId(kept), {{"total_amount", 3}});
  db_delete_report(RecordId(gone));
  EXPECT_TRUE(db_get_report(RecordId(gone)).is_null());
  // Looks at the table itself, so receipts left behind without their report would show up.
  EXPECT_TRUE(query("SELECT id FROM receipts WHERE report_id = ?", gone).empty());
  EXPECT_EQ(db_get_receipts(RecordId(kept)).size(), 1u);
  EXPECT_EQ(totals(kept), Json::parse("[3.0, 1]"));
  db_delete_report(RecordId("no-such-report"));
}

TEST_F(Reports, AReceiptForAnUnknownReportIsStoredAndMovesNoTotals) {
  const std::string other = db_create_report("1", "d");
  // A receipt does not need an existing report: it is stored with the id as given, and no report's
  // totals move. Deleting it below must work just as quietly.
  const std::string rid = db_add_receipt(RecordId("no-such-report"), {{"total_amount", 99}});
  EXPECT_EQ(raw_receipt(rid)["report_id"], "no-such-report");
  EXPECT_EQ(totals(other), Json::parse("[0.0, 0]"));
  db_delete_receipt(RecordId(rid));
  EXPECT_TRUE(query("SELECT id FROM receipts").empty());
  EXPECT_EQ(totals(other), Json::parse("[0.0, 0]"));
}

TEST_F(Reports, ReceiptRecordDefaultsAndKeyOrder) {
  const std::string id = db_create_report("1", "d");
  // Three cases in one record: an explicit null stays null, an unknown key is dropped, and absent
  // keys get their defaults, which are "" for the receipt's number and date but null for
  // document_number.
  const std::string rid = db_add_receipt(
      RecordId(id), {{"inn", nullptr}, {"extra", "ignored"}, {"supplier_name", "ООО Ромашка"}});
  const Json receipts = db_get_receipts(RecordId(id));
  ASSERT_EQ(receipts.size(), 1u);
  const Json& r = receipts[0];
  // The parsed "items" stands last, and the raw items_json column is not among the keys.
  EXPECT_EQ(keys_of(r),
            (std::vector<std::string>{"id", "report_id", "receipt_number", "receipt_date",
                                      "supplier_name", "inn", "total_amount", "created_at",
                                      "document_number", "currency_amount", "debit_account",
                                      "accepted_amount", "vat_amount", "document_kind", "items"}));
  EXPECT_EQ(r["id"], rid);
  EXPECT_EQ(r["receipt_number"], "");
  EXPECT_EQ(r["receipt_date"], "");
  EXPECT_EQ(r["supplier_name"], "ООО Ромашка");
  EXPECT_TRUE(r["inn"].is_null());
  EXPECT_TRUE(r["total_amount"].is_number_float());
  EXPECT_EQ(r["total_amount"], 0.0);
  EXPECT_TRUE(r["document_number"].is_null());
  EXPECT_TRUE(r["currency_amount"].is_number_float());
  EXPECT_EQ(r["currency_amount"], 0.0);
  EXPECT_TRUE(r["debit_account"].is_null());
  EXPECT_TRUE(r["accepted_amount"].is_null());  // as reported
  EXPECT_TRUE(r["vat_amount"].is_null());
  EXPECT_EQ(r["items"], Json::array());
  EXPECT_EQ(raw_receipt(rid)["items_json"], "[]");
}

TEST_F(Reports, CyrillicItemsAreStoredReadableAndReadBackUnchanged) {
  const std::string id = db_create_report("1", "d");
  const Json items = Json::parse(
      R"([{"name": "Хлеб «Бородинский»", "quantity": 2, "unit": "шт", "price": 45.5,
           "amount": 91.0}, {"name": "Молоко", "extra": [1, {"x": null}]}])");
  const std::string rid = db_add_receipt(RecordId(id), {{"items", items}, {"total_amount", 91}});
  // The text keeps Cyrillic letters unescaped, a space after each comma and colon, the order of
  // the keys, and the difference between the integer 2 and the float 91.0.
  EXPECT_EQ(raw_receipt(rid)["items_json"],
            "[{\"name\": \"Хлеб «Бородинский»\", \"quantity\": 2, \"unit\": \"шт\", "
            "\"price\": 45.5, \"amount\": 91.0}, {\"name\": \"Молоко\", \"extra\": [1, {\"x\": "
            "null}]}]");
  EXPECT_EQ(db_get_receipts(RecordId(id))[0]["items"], items);
}

TEST_F(Reports, BrokenItemsFailTheReadOfThatReportsReceipts) {
  const std::string id = db_create_report("1", "d");
  const std::string rid = db_add_receipt(RecordId(id), {{"total_amount", 1}});
  // Nested deeper than the program reads: copying the items would overflow the stack.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // Three kinds of damage: text cut short, no text at all, and brackets nested 100000 deep. Each
  // must end in an exception that names items_json, not in a crash or an empty list.
  for (const Json& items_json : {Json("[{\"name\": "), Json(nullptr), Json(deep)}) {
    Connection db;
    Statement(db, "UPDATE receipts SET items_json = ? WHERE id = ?")
        .bind(1, items_json)
        .bind(2, rid)
        .run();
    try {
      db_get_receipts(RecordId(id));
      ADD_FAILURE() << "read succeeded after items_json " << items_json.dump().substr(0, 40);
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("items_json"), std::string::npos) << e.what();
    }
  }
  // The damage stays with its own report: reading another report's receipts still succeeds.
  EXPECT_TRUE(db_get_receipts(RecordId("other-report")).empty());
}

TEST_F(Reports, BadReceiptDataFailsAndStoresNothing) {
  const std::string id = db_create_report("1", "d");
  // Two values that are not objects, then two objects holding an array or object where a plain
  // value belongs. Neither a receipt nor a change of totals may remain.
  for (const Json& data : {Json::array(), Json("x"), Json{{"inn", Json::array({1})}},
                           Json{{"total_amount", Json{{"rub", 1}}}}}) {
    EXPECT_THROW(db_add_receipt(RecordId(id), data), std::runtime_error) << data.dump();
  }
  EXPECT_TRUE(query("SELECT id FROM receipts").empty());
  EXPECT_EQ(totals(id), Json::parse("[0.0, 0]"));
}

TEST_F(Reports, ListsComeNewestReportFirstAndOldestReceiptFirst) {
  EXPECT_EQ(db_get_all_reports(), Json::array());
  const std::string a = db_create_report("a", "d");
  const std::string b = db_create_report("b", "d");
  const std::string c = db_create_report("c", "d");
  Json ids = Json::array();
  for (const Json& r : db_get_all_reports()) ids.push_back(r["id"]);
  // The reports are made moments apart, so created_at in whole seconds could not put them in
  // order.
  EXPECT_EQ(ids, Json::array({c, b, a}));

  std::vector<std::string> added;
  for (int i = 0; i < 4; ++i) added.push_back(db_add_receipt(RecordId(b), {{"total_amount", i}}));
  // A receipt of another report, which must not turn up in the list read for b.
  db_add_receipt(RecordId(a), Json::object());
  std::vector<std::string> read;
  for (const Json& r : db_get_receipts(RecordId(b))) read.push_back(r["id"]);
  EXPECT_EQ(read, added);
}

// Sixteen threads add receipts to one report, delete their own and all race to delete the
// same shared receipts; the running totals must end equal to the receipts that are left.
TEST_F(Reports, ConcurrentAdditionsAndDeletionsKeepTheTotalsExact) {
  const std::string id = db_create_report("1", "d");
  constexpr int kThreads = 16;
  constexpr int kOwn = 8;
  std::vector<std::string> shared;
  for (int i = 0; i < kThreads; ++i) {
    // All amounts in this test are multiples of 0.25, which doubles hold exactly, so the sums come
    // out the same in any order and can be compared for equality at the end.
    shared.push_back(db_add_receipt(RecordId(id), {{"total_amount", 0.25 * (i + 1)}}));
  }

  // On a loaded machine a writer may wait out the 5-second lock wait and fail with the
  // engine's busy error; that is the store's promised behaviour, so a thread that meets it
  // stops. What must hold whatever the interleaving: every failure is that busy error, and the
  // totals equal the sum and count of the receipts that are left.
  std::vector<std::string> failures(kThreads);
  std::vector<int> kept(kThreads, 0);       // own receipts each thread added and left in place
  std::vector<char> finished(kThreads, 0);  // not vector<bool>: its bits share bytes
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread writes just its own element of failures, kept and finished, so these need no
    // lock; they are read after the joins.
    threads.emplace_back([&, t] {
      try {
        for (int j = 0; j < kOwn; ++j) {
          const std::string rid =
              db_add_receipt(RecordId(id), {{"total_amount", 1.5 + t + 0.25 * j}});
          ++kept[t];
          // Even values of j delete the receipt just added, so a thread that finishes keeps four
          // of its eight.
          if (j % 2 == 0) {
            db_delete_receipt(RecordId(rid));
            --kept[t];
          }
          // Thread t walks the shared receipts from t to t + 7, wrapping at 16, so eight threads
          // go for each one: shared[7] is tried by threads 0 to 7. The amount must come off once,
          // whoever wins.
          db_delete_receipt(RecordId(shared[(t + j) % kThreads]));
        }
        finished[t] = 1;
      } catch (const std::exception& e) {
        // An exception leaving a thread's function would end the whole test program, so its
        // message is kept for the check after the joins.
        failures[t] = e.what();
      }
    });
  }
  for (auto& th : threads) th.join();
  bool all_finished = true;
  for (int t = 0; t < kThreads; ++t) {
    if (!finished[t]) {
      EXPECT_EQ(failures[t], kBusyMessage) << "thread " << t;
      all_finished = false;
    }
  }

  const Json left = db_get_receipts(RecordId(id));
  double sum = 0;
  for (const Json& r : left) sum += r["total_amount"].get<double>();
  EXPECT_EQ(totals(id), Json::array({sum, left.size()}));
  // The exact numbers hold only if no thread stopped early: 16 * 8 / 2 = 64 own receipts, and no
  // shared ones.
  if (all_finished) {
    int own_left = 0;
    for (int k : kept) own_left += k;
    EXPECT_EQ(own_left, kThreads * kOwn / 2);
    EXPECT_EQ(left.size(), static_cast<std::size_t>(own_left));  // every shared one deleted
  }
}

}  // namespace
}  // namespace avans::store
