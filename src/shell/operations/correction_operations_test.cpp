/*
 * Checks how receipts corrected or typed by hand change the stored receipt and the report that
 * holds it. The fixture creates a report for each test; the test sends data through the page's
 * operations and then reads the result back through the store, so the answer and what was kept are
 * both compared. The thread common to the tests is the report's stored sum and count, which must
 * follow an accepted change exactly and stay put on a refused one. The later tests add photos, the
 * lock of an approved report, and many threads writing at once.
 */
#include "shell/operations/correction_operations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "common/base64.h"
#include "common/record_id.h"
#include "platform/environment.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/receipt_images.h"
#include "store/report_checks.h"
#include "store/reports.h"
#include "testing/picture_fixtures.h"
#include "testing/scratch_user.h"

namespace avans::shell {
namespace {

// Prepares the database and one empty report before each test; the tests add their own receipts to
// it.
class ReceiptEdit : public testing::ScratchUser {
 protected:
  // The order matters: the report is a stored row, so it can be created only after init_db has
  // run, and init_db comes after the base class has done its own set-up.
  void SetUp() override {
    ScratchUser::SetUp();
    store::init_db();
    report_ = store::db_create_report("АО-1", "01.03.2024");
  }
  // Reads the sum and the count the report itself stores and does not add up its receipts, so a
  // correction that changes a receipt but forgets its report shows up here as a wrong number.
  Json totals() const {
    const Json r = store::db_get_report(RecordId(report_));
    return Json::array({r["total_amount"], r["total_count"]});
  }
  // Identifier of the report in use; the first test replaces it for each of its cases, so totals()
  // follows along.
  std::string report_;
};

// A correction must add new minus counted old to the report. With 1000 beside it, 100.5 corrected
// to "250,50" gives 1250.5; an old "abc" counted as 0, so correcting it to 7 gives 1007.
TEST_F(ReceiptEdit, ANewTotalMovesTheReportByTheDifferenceWhateverTheOldOneWas) {
  // The report also holds a receipt of 1000; the old total counts as addition counted it.
  const std::vector<std::tuple<Json, Json, double>> cases = {
      // old stored total, new total as sent, new total as stored
      {100.5, 200, 200.0}, {100.5, "250,50", 250.5}, {"12.5", "1 234.5", 1234.5},
      {"abc", 7, 7.0},     {nullptr, "0,25", 0.25},  {0, -3, -3.0},
      {-3, 0, 0.0},        {100.5, 100.5, 100.5},    {"1e999", "5", 5.0},
  };
  for (const auto& [old_total, sent, stored] : cases) {
    SCOPED_TRACE(old_total.dump() + " -> " + sent.dump());
    // A new report per case keeps the sums independent: each starts at exactly 1000 with one
    // receipt.
    report_ = store::db_create_report("1", "d");
    store::db_add_receipt(RecordId(report_), {{"total_amount", 1000}});
    std::string id;
    if (old_total == "1e999") {
      // Infinity, as an earlier version stored this text and counted it: as nothing.
      id = new_record_id();
      // The row is written directly, past db_add_receipt, so nothing updates the report for it.
      // The connection lives only in this branch and is gone before the correction below opens its
      // own work on the database.
      store::Connection db;
      store::Statement(db,
                       "INSERT INTO receipts (id, report_id, total_amount, items_json, created_at) "
                       "VALUES (?, ?, ?, '[]', '2099')")
          .bind(1, id)
          .bind(2, report_)
          .bind(3, old_total)
          .run();
      // Only the count is raised by hand: the infinite total counted as nothing, so the sum stays
      // 1000 and correcting it to 5 must give 1005 with two receipts.
      store::Statement(db, "UPDATE reports SET total_count = total_count + 1 WHERE id = ?")
          .bind(1, report_)
          .run();
    } else {
      id = store::db_add_receipt(RecordId(report_), {{"total_amount", old_total}});
    }
    const Json result = py_update_receipt(id, {{"total_amount", sent}});
    ASSERT_EQ(result["success"], true) << result;
    EXPECT_EQ(result["receipt"]["total_amount"], stored);
    EXPECT_EQ(totals(), Json::array({1000.0 + stored, 2}));
    // Deleting the corrected receipt must take away exactly what the correction left counted; any
    // remainder of the old total would keep the sum off 1000.
    store::db_delete_receipt(RecordId(id));
    EXPECT_EQ(totals(), Json::array({1000.0, 1}));
  }
}

// The bad total travels with a valid new supplier name, so the comparison at the end also proves
// that a refusal is whole: the good field is not stored either.
TEST_F(ReceiptEdit, ATotalThatIsNoFiniteNumberIsRefusedAndNothingChanges) {
  const std::string id = store::db_add_receipt(
      RecordId(report_), {{"total_amount", 10}, {"supplier_name", "ООО Ромашка"}});
  const Json before = store::db_get_receipt(RecordId(id));
  for (const Json& total : {Json(""), Json(" "), Json(nullptr), Json("abc"), Json("1e999"),
                            Json(true), Json("12.5.1"), Json("1,2,3"), Json::array({1})}) {
    const Json result =
        py_update_receipt(id, {{"supplier_name", "другое"}, {"total_amount", total}});
    // Two keys mean the answer holds the flag and the message and no receipt.
    EXPECT_EQ(result["success"], false) << total.dump();
    EXPECT_EQ(result.size(), 2u);
  }
  EXPECT_EQ(py_update_receipt(id, {{"total_amount", "abc"}})["error"],
            "Сумма чека должна быть числом, а не «abc»");
  // An empty total has its own message asking for the sum, unlike text that cannot be read as a
  // number.
  EXPECT_EQ(py_update_receipt(id, {{"total_amount", ""}})["error"], "Укажите сумму чека");
  EXPECT_EQ(store::db_get_receipt(RecordId(id)), before);
  EXPECT_EQ(totals(), Json::array({10.0, 1}));
}

// A total near the largest double swallowed the others (1.7e308 + 5 is 1.7e308), and the report
// kept the loss for good once the receipts were set right again. No such total is stored; up
// to a trillion rubles the report's total comes back exactly.
TEST_F(ReceiptEdit, TotalsBeyondATrillionAreRefusedSoTheReportsTotalComesBackExactly) {
  const std::string one = store::db_add_receipt(RecordId(report_), {{"total_amount", 1}});
  const std::string two = store::db_add_receipt(RecordId(report_), {{"total_amount", 2}});
  store::db_add_receipt(RecordId(report_), {{"total_amount", 3}});
  const Json too_large = {{"success", false},
                          {"error", "Сумма чека слишком велика: больше 1 000 000 000 000 руб."}};
  // The bound applies to the size of the number whatever its sign, and to text and numbers alike.
  EXPECT_EQ(py_update_receipt(one, {{"total_amount", "1.7e308"}}), too_large);
  EXPECT_EQ(py_update_receipt(two, {{"total_amount", "-1.7e308"}}), too_large);
  // One kopeck above the bound is refused, while the bound itself is accepted further down, so the
  // limit is inclusive. The spaces group digits and the comma is the decimal mark.
  EXPECT_EQ(py_update_receipt(two, {{"total_amount", "1 000 000 000 000,01"}}), too_large);
  // An item's amount is held to the same bound, and the message counts positions from 1.
  EXPECT_EQ(py_update_receipt(two, {{"items", Json::array({{{"amount", "2e12"}}})}})["error"],
            "Позиция 1 чека: сумма слишком велика: больше 1 000 000 000 000 руб.");
  EXPECT_EQ(py_add_manual_receipt(report_, {{"total_amount", 1e13}}), too_large);
  EXPECT_EQ(totals(), Json::array({6.0, 3}));
  EXPECT_EQ(store::db_get_receipt(RecordId(one))["total_amount"], 1.0);

  // Both bounds are stored at once beside the receipt of 3, giving 1000000000005 and then 3.
  // Doubles hold whole numbers of this size exactly, so setting the receipts back to 1 and 2 must
  // return precisely 6.
  ASSERT_EQ(py_update_receipt(one, {{"total_amount", "1 000 000 000 000"}})["success"], true);
  ASSERT_EQ(py_update_receipt(two, {{"total_amount", -1e12}})["success"], true);
  py_update_receipt(one, {{"total_amount", 1}});
  py_update_receipt(two, {{"total_amount", "2,00"}});
  EXPECT_EQ(totals(), Json::array({6.0, 3}));
}

// The sum accepted for the books: null (or blank) as reported, 0 refuses the receipt, read by
// the total's number rules, never below zero nor above the total as it stands after the call.
TEST_F(ReceiptEdit, AnAcceptedSumIsReadAsTheTotalAndNeverAboveIt) {
  const std::string id = store::db_add_receipt(RecordId(report_), {{"total_amount", 150}});
  // The cases run in order on one receipt, and each starts from what the last accepted one left.
  // The total stays 150 until the case with 90 and 100 succeeds, and that stored 90 is what makes
  // the lone total of 80 fail. Reordering them changes the expected results. The value 150.004
  // passes against 150 and is kept unrounded, while 150,01 does not: an excess smaller than a
  // kopeck is tolerated.
  const struct {
    Json data;
    Json accepted;  // stored after the call; a text: the refusal's message
  } cases[] = {
      {{{"accepted_amount", "100,50"}}, 100.5},
      {{{"accepted_amount", "149.99"}}, 149.99},
      {{{"accepted_amount", 0}}, 0.0},
      {{{"accepted_amount", " "}}, nullptr},
      {{{"accepted_amount", 150.004}}, 150.004},
      {{{"accepted_amount", "150,01"}}, "Принятая к учёту сумма не может быть больше суммы чека"},
      {{{"accepted_amount", -1}}, "Принятая к учёту сумма не может быть отрицательной"},
      {{{"accepted_amount", 1e300}}, "Принятая к учёту сумма не может быть больше суммы чека"},
      {{{"accepted_amount", -1e300}}, "Принятая к учёту сумма не может быть отрицательной"},
      {{{"accepted_amount", "abc"}}, "Принятая к учёту сумма должна быть числом, а не «abc»"},
      {{{"accepted_amount", 120}, {"total_amount", 100}},
       "Принятая к учёту сумма не может быть больше суммы чека"},
      {{{"accepted_amount", 90}, {"total_amount", 100}}, 90.0},
      // A lower total alone cannot leave the earlier accepted sum above it.
      {{{"total_amount", 80}}, "Принятая к учёту сумма не может быть больше суммы чека"},
      {{{"accepted_amount", nullptr}, {"total_amount", 80}}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data.dump());
    const Json before = store::db_get_receipt(RecordId(id));
    const Json result = py_update_receipt(id, c.data);
    // A text in `accepted` marks a refusal: the whole envelope must match, and the record must
    // equal the one read just before the call.
    if (c.accepted.is_string()) {
      EXPECT_EQ(result, (Json{{"success", false}, {"error", c.accepted}}));
      EXPECT_EQ(store::db_get_receipt(RecordId(id)), before);
    } else {
      ASSERT_EQ(result["success"], true) << result;
      EXPECT_EQ(result["receipt"]["accepted_amount"], c.accepted);
    }
  }
  // The last case set the total to 80; the refused totals before it must not have reached the
  // report.
  EXPECT_EQ(totals(), Json::array({80.0, 1}));
}

// The same two fields are read when a receipt is typed: text with a comma or without becomes a
// number.
TEST_F(ReceiptEdit, ATypedReceiptTakesItsAcceptedSumAndVat) {
  const Json stored = py_add_manual_receipt(
      report_, {{"total_amount", "120"}, {"accepted_amount", "100"}, {"vat_amount", "20,00"}});
  ASSERT_EQ(stored["success"], true) << stored;
  EXPECT_EQ(stored["receipt"]["accepted_amount"], 100.0);
  EXPECT_EQ(stored["receipt"]["vat_amount"], 20.0);
  const Json receipt = stored["receipt"];
  // An emptied VAT sum becomes null, not 0, so "not stated" stays distinct from a tax of zero.
  EXPECT_EQ(py_update_receipt(receipt["id"], {{"vat_amount", ""}})["receipt"]["vat_amount"],
            nullptr);
  EXPECT_EQ(py_update_receipt(receipt["id"], {{"vat_amount", "x"}})["error"],
            "Сумма НДС должна быть числом, а не «x»");

  EXPECT_EQ(py_add_manual_receipt(report_, {{"total_amount", 10}, {"accepted_amount", 11}}),
            (Json{{"success", false},
                  {"error", "Принятая к учёту сумма не может быть больше суммы чека"}}));
  // The refused second receipt left no row: one receipt and the sum of 120 remain.
  EXPECT_EQ(store::db_get_receipts(RecordId(report_)).size(), 1u);
  EXPECT_EQ(totals(), Json::array({120.0, 1}));
}

// A receipt typed by hand is compared with the others as one the intake stored.
TEST_F(ReceiptEdit, AReceiptTypedByHandIsComparedForDuplicates) {
  const Json typed = {{"inn", "7707083893"},
                      {"receipt_number", "42"},
                      {"receipt_date", "05.03.2024"},
                      {"total_amount", "1 500,25"}};
  const std::string first = py_add_manual_receipt(report_, typed)["receipt"]["id"];
  const std::string second = py_add_manual_receipt(report_, typed)["receipt"]["id"];
  // Runs the report's check anew at each call and keeps only the duplicate findings, as pairs of
  // the receipt and the one it repeats.
  const auto duplicates = [&] {
    Json pairs = Json::array();
    const Json findings = store::db_check_report(RecordId(report_)).value().checks;
    for (const Json& f : findings) {
      if (f["kind"] == "duplicate") pairs.push_back({f["receipt_id"], f["other_receipt_id"]});
    }
    return pairs;
  };
  // A duplicate is reported from both sides, once for each receipt. Json::array is spelled out
  // because a plain braced list of pairs starting with text would be read as an object.
  EXPECT_EQ(duplicates(), Json::array({{first, second}, {second, first}}));
  // The tax number, date and sum stay equal, so a different receipt number alone is enough to end
  // the match.
  py_update_receipt(second, {{"receipt_number", "43"}});
  EXPECT_EQ(duplicates(), Json::array());
}

// Sends every value in a loose form together with keys a correction may not set. "77 07-083893"
// must lose its space and hyphen, the number 17 must become text, and "91,50" must become 91.5;
// the identifiers, creation time, items_json and currency_amount are passed over without an error.
TEST_F(ReceiptEdit, FieldsAreMadeUniformAsAModelsReadingAndOtherKeysIgnored) {
  const std::string id =
      store::db_add_receipt(RecordId(report_), {{"total_amount", 10}, {"inn", "1"}});
  const Json result = py_update_receipt(
      id, {{"inn", "77 07-083893"},
           {"receipt_date", "02.03.2024"},
           {"receipt_number", 17},
           {"supplier_name", "ИП Иванов"},
           {"debit_account", "26"},
           {"document_number", "Д-5"},
           {"total_amount", "91,50"},
           {"items", Json::array({{{"name", "Хлеб"},
                                   {"quantity", "2"},
                                   {"unit", "шт"},
                                   {"price", "45,75"},
                                   {"amount", 91.5}},
                                  {{"name", "Пакет"}, {"quantity", ""}, {"price", nullptr}}})},
           {"id", "other"},
           {"report_id", "other"},
           {"created_at", "x"},
           {"items_json", "[]"},
           {"currency_amount", 5}});
  ASSERT_EQ(result["success"], true) << result;
  const Json& r = result["receipt"];
  EXPECT_EQ(r, store::db_get_receipts(RecordId(report_))[0]);  // the receipt as the report lists it
  EXPECT_EQ(r["id"], id);
  EXPECT_EQ(r["report_id"], report_);
  EXPECT_EQ(r["inn"], "7707083893");
  EXPECT_EQ(r["receipt_number"], "17");
  EXPECT_EQ(r["debit_account"], "26");
  EXPECT_EQ(r["document_number"], "Д-5");
  EXPECT_EQ(r["currency_amount"], 0.0);
  EXPECT_EQ(r["total_amount"], 91.5);
  // An empty quantity becomes null, while keys the second item never had, its unit and amount, are
  // not added.
  EXPECT_EQ(r["items"], Json::parse(R"([
      {"name": "Хлеб", "quantity": 2.0, "unit": "шт", "price": 45.75, "amount": 91.5},
      {"name": "Пакет", "quantity": null, "price": null}])"));
  EXPECT_EQ(totals(), Json::array({91.5, 1}));

  // Items emptied become the generic item of the total: the new one, or the stored one.
  EXPECT_EQ(py_update_receipt(id, {{"items", Json::array()}})["receipt"]["items"],
            Json::parse(R"([{"name": "Товары/услуги", "quantity": 1, "unit": "шт",
                             "price": 91.5, "amount": 91.5}])"));
  // The new total of 3 comes in the same call, and the generic item must take it and not the 91.5
  // stored until then.
  EXPECT_EQ(py_update_receipt(id, {{"items", Json::array()},
                                   {"total_amount", 3}})["receipt"]["items"][0]["amount"],
            3.0);

  // A map with no key it knows changes nothing and answers the receipt.
  const Json same = py_update_receipt(id, {{"note", "x"}});
  EXPECT_EQ(same, (Json{{"success", true}, {"receipt", store::db_get_receipt(RecordId(id))}}));
}

// Surrounding spaces are trimmed when the receipt is typed, so " Акт " is stored as "Акт".
TEST_F(ReceiptEdit, TheDocumentKindIsTakenByACorrectionAndByAReceiptTypedByHand) {
  const Json typed =
      py_add_manual_receipt(report_, {{"total_amount", 5}, {"document_kind", " Акт "}});
  ASSERT_EQ(typed["success"], true) << typed;
  EXPECT_EQ(typed["receipt"]["document_kind"], "Акт");
  const std::string id = typed["receipt"]["id"];
  // Free text is kept; a kind emptied is the usual one again; a number is refused.
  const std::vector<std::pair<Json, Json>> cases = {
      {"Посадочный талон", "Посадочный талон"},
      {"Путевой лист", "Путевой лист"},
      {"  ", "Кассовый чек"},
      {nullptr, "Кассовый чек"},
  };
  // Each case overwrites the kind the last one left, so the blank and the null both follow a
  // stored kind: null runs over the default already restored, the blank over a real one.
  for (const auto& [sent, stored] : cases) {
    const Json result = py_update_receipt(id, {{"document_kind", sent}});
    ASSERT_EQ(result["success"], true) << result;
    EXPECT_EQ(store::db_get_receipt(RecordId(id))["document_kind"], stored) << sent;
  }
  // Unlike the receipt number, where 17 is turned into text, a number is not converted here.
  EXPECT_EQ(py_update_receipt(id, {{"document_kind", 7}})["error"],
            "Вид документа должен быть текстом");
  EXPECT_EQ(store::db_get_receipt(RecordId(id))["document_kind"], "Кассовый чек");
}

// Tries an unknown receipt, then wrong shapes of the items, the data, a text field and the
// identifier. A single comparison at the end covers them all, because one refusal that wrote
// anything would leave the record different.
TEST_F(ReceiptEdit, RefusalsNameWhatIsWrong) {
  const std::string id = store::db_add_receipt(RecordId(report_), {{"total_amount", 10}});
  const Json before = store::db_get_receipt(RecordId(id));
  const Json not_found = {{"success", false}, {"error", "Чек не найден"}};
  EXPECT_EQ(py_update_receipt("no-such-receipt", {{"supplier_name", "x"}}), not_found);
  EXPECT_EQ(py_update_receipt("no-such-receipt", {{"items", Json::array()}}), not_found);
  EXPECT_EQ(py_update_receipt(id, {{"items", "Хлеб"}})["error"],
            "Позиции чека должны быть списком");
  EXPECT_EQ(py_update_receipt(id, {{"items", Json::array({1})}})["error"],
            "Позиция 1 чека должна быть объектом");
  // The first item is valid and the second is not; the message must name position 2, and the good
  // item must not be stored alone.
  EXPECT_EQ(py_update_receipt(
                id, {{"items", Json::array({{{"price", 1}}, {{"price", "дорого"}}})}})["error"],
            "Позиция 2: «Цена» должна быть числом, а не «дорого»");
  EXPECT_EQ(py_update_receipt(id, Json::array())["success"], false);
  EXPECT_EQ(py_update_receipt(id, {{"supplier_name", Json::object()}})["success"], false);
  EXPECT_EQ(py_update_receipt(Json::array(), {{"supplier_name", "x"}})["success"], false);
  EXPECT_EQ(store::db_get_receipt(RecordId(id)), before);
  EXPECT_EQ(totals(), Json::array({10.0, 1}));
}

// The caller's identifier and currency_amount are ignored: the store gives the receipt its own
// identifier and creation time, and the currency sum stays 0. With no items sent, one generic item
// carries the whole 1500.25.
TEST_F(ReceiptEdit, AReceiptTypedByHandIsStoredAsTheIntakeStoresOne) {
  const Json result = py_add_manual_receipt(report_, {{"supplier_name", "ООО Ромашка"},
                                                      {"inn", "7707-083893"},
                                                      {"receipt_number", "42"},
                                                      {"receipt_date", "05.03.2024"},
                                                      {"total_amount", "1 500,25"},
                                                      {"debit_account", "26"},
                                                      {"document_number", "Д-1"},
                                                      {"id", "chosen"},
                                                      {"currency_amount", 3}});
  ASSERT_EQ(result["success"], true) << result;
  const Json& r = result["receipt"];
  const Json listed = store::db_get_receipts(RecordId(report_));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(r, listed[0]);
  EXPECT_TRUE(is_record_id(r["id"].get<std::string>()));
  EXPECT_FALSE(r["created_at"].get<std::string>().empty());
  EXPECT_EQ(r["inn"], "7707083893");
  EXPECT_EQ(r["total_amount"], 1500.25);
  EXPECT_EQ(r["debit_account"], "26");
  EXPECT_EQ(r["document_number"], "Д-1");
  EXPECT_EQ(r["document_kind"], "Кассовый чек");  // not sent: the receipt's usual kind
  EXPECT_EQ(r["currency_amount"], 0.0);
  EXPECT_EQ(r["items"], Json::parse(R"([{"name": "Товары/услуги", "quantity": 1, "unit": "шт",
                                         "price": 1500.25, "amount": 1500.25}])"));
  EXPECT_EQ(totals(), Json::array({1500.25, 1}));
  EXPECT_FALSE(store::find_receipt_image(RecordId(r["id"])).has_value());

  // Nothing but a map: the intake's defaults, and the generic item of no total.
  const Json bare = py_add_manual_receipt(report_, Json::object());
  ASSERT_EQ(bare["success"], true) << bare;
  EXPECT_EQ(bare["receipt"]["inn"], "");
  EXPECT_EQ(bare["receipt"]["total_amount"], 0.0);
  EXPECT_TRUE(bare["receipt"]["debit_account"].is_null());
  EXPECT_EQ(bare["receipt"]["items"][0]["amount"], 0);
  EXPECT_EQ(totals(), Json::array({1500.25, 2}));
}

TEST_F(ReceiptEdit, APhotoAttachedToAReceiptTypedByHandIsKeptWithoutAskingTheModel) {
  // No settings and no model: a receipt typed by hand never asks one.
  const std::string bytes("\x89PNG\r\n", 6);
  // The six bytes are only the start of a PNG, yet they must come back unchanged: a photo sent
  // with a typed receipt is stored without being opened as a picture.
  const Json result = py_add_manual_receipt(
      report_,
      {{"total_amount", 10}, {"image_base64", base64_encode(bytes)}, {"file_name", "чек.PNG"}});
  ASSERT_EQ(result["success"], true) << result;
  const std::optional<store::ReceiptPhoto> photo =
      store::find_receipt_image(RecordId(result["receipt"]["id"]));
  ASSERT_TRUE(photo.has_value());
  EXPECT_EQ(photo->bytes, bytes);
  EXPECT_EQ(photo->mime_type, "image/png");
  EXPECT_FALSE(result["receipt"].contains("image_base64"));

  // A photo that does not decode, or a field that is wrong, stores nothing.
  for (const Json& data : {Json{{"total_amount", 1}, {"image_base64", "YQ"}},
                           Json{{"total_amount", 1}, {"image_base64", 5}},
                           Json{{"total_amount", "много"}, {"image_base64", base64_encode("x")}},
                           Json{{"items", "Хлеб"}}, Json::array()}) {
    EXPECT_EQ(py_add_manual_receipt(report_, data)["success"], false) << data.dump();
  }
  EXPECT_EQ(store::db_get_receipts(RecordId(report_)).size(), 1u);
  // Counts the files in the picture folder: a refused receipt must leave no picture behind, so
  // only the photo of the first one is there.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(platform::program_paths().image_dir),
                          std::filesystem::directory_iterator()),
            1);
  EXPECT_EQ(totals(), Json::array({10.0, 1}));
}

// A receipt stored without a photo gets one later: a JPEG is kept as it came, a TIFF as a JPEG
// the page can show; a document, bytes that are no picture, a receipt that has a photo and one
// that does not exist are refused and keep what they had.
TEST_F(ReceiptEdit, APhotoIsAttachedToAStoredReceiptThatHasNone) {
  const std::string jpeg = testing::jpeg_bytes(testing::paper(60, 90));
  const std::string typed = py_add_manual_receipt(report_, {{"total_amount", 10}})["receipt"]["id"];
  const std::string scanned =
      py_add_manual_receipt(report_, {{"total_amount", 20}})["receipt"]["id"];

  EXPECT_EQ(py_attach_receipt_photo(typed, base64_encode(jpeg), "чек.jpg"),
            (Json{{"success", true}}));
  // The bytes are compared whole, which proves the JPEG was not encoded again.
  EXPECT_EQ(store::find_receipt_image(RecordId(typed))->bytes, jpeg);
  EXPECT_EQ(store::find_receipt_image(RecordId(typed))->mime_type, "image/jpeg");
  EXPECT_TRUE(py_attach_receipt_photo(
      scanned, base64_encode(testing::tiff_bytes(testing::paper(60, 90))), "скан.tiff")["success"]);
  EXPECT_EQ(store::find_receipt_image(RecordId(scanned))->mime_type, "image/jpeg");
  // FF D8 FF are the bytes a JPEG starts with, so the content was really converted and not just
  // relabelled.
  EXPECT_EQ(store::find_receipt_image(RecordId(scanned))->bytes.substr(0, 3), "\xFF\xD8\xFF");

  const std::string bare = py_add_manual_receipt(report_, {{"total_amount", 30}})["receipt"]["id"];
  // The first case fails because a photo exists and the second because the receipt does not. The
  // rest use a receipt without a photo, so only the content can be at fault: a ZIP signature as in
  // a docx, plain text, nothing at all, and a value that is not text.
  const struct {
    std::string receipt;
    Json base64;
    const char* error;
  } refused[] = {
      {typed, base64_encode(jpeg), "У чека уже есть фото"},
      {new_record_id(), base64_encode(jpeg), "Чек не найден"},
      {bare, base64_encode(std::string("PK\x03\x04") + "docx"),
       "Это не фото и не PDF: файл «ф.jpg» не прикреплён"},
      {bare, base64_encode("просто текст"), "Файл «ф.jpg» не открывается как фото"},
      {bare, "", "Файл «ф.jpg» пуст"},
      {bare, 5, "Содержимое файла должно быть текстом"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(py_attach_receipt_photo(c.receipt, c.base64, "ф.jpg"),
              (Json{{"success", false}, {"error", c.error}}))
        << c.error;
  }
  EXPECT_FALSE(store::find_receipt_image(RecordId(bare)));
  EXPECT_EQ(store::find_receipt_image(RecordId(typed))->bytes, jpeg);

  // An approved report keeps its receipts as approved, photos too.
  store::db_update_report(RecordId(report_), {{"status", "approved"}});
  // The same JPEG was accepted before and this receipt still has no photo, so the report's status
  // is the only reason left to refuse.
  const Json locked = py_attach_receipt_photo(bare, base64_encode(jpeg), "ф.jpg");
  EXPECT_EQ(locked["success"], false);
  EXPECT_NE(locked.value("error", "").find("верните отчёт в работу"), std::string::npos) << locked;
  EXPECT_FALSE(store::find_receipt_image(RecordId(bare)));
}

// Sixteen threads correct the totals of the same receipts and delete some of them at the same
// time; the report's totals must end equal to the sum and count of the receipts left.
TEST_F(ReceiptEdit, ConcurrentCorrectionsAndDeletionsKeepTheTotalsExact) {
  constexpr int kThreads = 16;
  constexpr int kRounds = 12;
  // The sums are multiples of 0.25, which doubles add without rounding, so the final comparison
  // can demand equality whatever order the threads ran in.
  std::vector<std::string> receipts;
  for (int i = 0; i < kThreads; ++i) {
    receipts.push_back(
        store::db_add_receipt(RecordId(report_), {{"total_amount", 0.25 * (i + 1)}}));
  }
  // As in the store's own test: a writer that waits out the 5-second lock on a loaded machine
  // fails with the busy error and stops; whatever the interleaving, the totals must hold.
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop goes on changing it; the shared
    // vectors are captured by reference and outlive the threads.
    threads.emplace_back([&, t] {
      try {
        for (int j = 0; j < kRounds; ++j) {
          // Neighbouring threads meet on the same receipts: thread 3 in round 5 and thread 8 in
          // round 0 both take receipt 8.
          const std::string& id = receipts[(t + j) % kThreads];
          const Json result = py_update_receipt(id, {{"total_amount", 0.5 * (t + j + 1)}});
          // Another thread may have deleted the receipt already, so "not found" is expected here.
          // Any other failure is thrown on to stop this thread and be recorded.
          if (result["success"] != true && result["error"] != "Чек не найден") {
            throw std::runtime_error(result["error"].get<std::string>());
          }
          // Each thread deletes once, in round t % 12. Threads 0 and 2 both pick receipt 0, so
          // deleting a receipt that is already gone is part of the run.
          if (j == t % kRounds)
            store::db_delete_receipt(RecordId(receipts[(t * 7 + j) % kThreads]));
        }
      } catch (const std::exception& e) {
        // An exception leaving a thread would end the whole program, so its message is kept
        // instead. Each thread writes only its own slot and needs no lock.
        failures[t] = e.what();
      }
    });
  }
  // All threads must be joined before the messages and the database are read.
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    if (!failures[t].empty()) {
      EXPECT_EQ(failures[t], store::kBusyMessage) << "thread " << t;
    }
  }
  const Json left = store::db_get_receipts(RecordId(report_));
  double sum = 0;
  for (const Json& r : left) sum += r["total_amount"].get<double>();
  // At least one deletion must have gone through, or the test would have proved corrections only.
  EXPECT_LT(left.size(), static_cast<std::size_t>(kThreads));
  EXPECT_EQ(totals(), Json::array({sum, left.size()}));
}

}  // namespace
}  // namespace avans::shell
