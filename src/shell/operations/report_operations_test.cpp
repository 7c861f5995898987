/*
 * Drives the report operations over a real store and checks the envelopes the page receives,
 * including the order of their members. Reports and receipts are created through the operations or
 * the store, then some rows are rewritten with plain SQL to reach states the program's own writers
 * would not leave. The answer built as a value serves as the reference for the one written
 * directly as text. The last test replaces the database to tell the operation that throws from
 * those that answer with a failure.
 */
#include "shell/operations/report_operations.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/record_id.h"
#include "shell/operations/employee_operations.h"
#include "store/company.h"
#include "store/database.h"
#include "store/database_fixture.h"
#include "store/report_checks.h"
#include "store/reports.h"

namespace avans::shell {
namespace {

class ReportOperations : public store::DatabaseFixture {
 protected:
  void SetUp() override {
    store::DatabaseFixture::SetUp();
    store::init_db();
  }
};

const Json kOk = Json{{"success", true}};

TEST_F(ReportOperations, ReportRoundTripThroughTheEnvelopes) {
  const Json created = py_create_report("12", "05.04.2024", nullptr, "Командировка", 5000);
  ASSERT_EQ(created.size(), 2u);
  // begin() gives the first member, so this pins the order: "success" leads although "report_id"
  // sorts before it.
  EXPECT_EQ(created.begin().key(), "success");
  EXPECT_EQ(created["success"], true);
  const std::string id = created["report_id"];

  const std::string rid =
      store::db_add_receipt(RecordId(id), {{"total_amount", 10}, {"items", Json::array({1})}});
  EXPECT_EQ(py_update_report(id, {{"notes", "n"}}), kOk);

  const Json opened = py_get_report(id);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened.begin().key(), "success");
  EXPECT_EQ(opened["success"], true);
  Json expected = store::db_get_report(RecordId(id));
  expected["receipts"] = store::db_get_receipts(RecordId(id));
  EXPECT_EQ(opened["data"], expected);
  // The receipts are assigned after the report is read, so they stand last; the text answer, which
  // writes the list after the report's members, relies on the same order.
  EXPECT_EQ((--opened["data"].end()).key(), "receipts");
  EXPECT_EQ(opened["data"]["receipts"][0]["id"], rid);
  EXPECT_EQ(opened["data"]["notes"], "n");
  EXPECT_EQ(opened["data"]["advance_amount"], 5000.0);

  EXPECT_EQ(py_get_reports(), Json::array({store::db_get_report(RecordId(id))}));
  EXPECT_EQ(py_delete_report(id), kOk);
  EXPECT_EQ(py_get_report(id), (Json{{"success", false}, {"error", "Отчет не найден"}}));
  EXPECT_EQ(py_get_reports(), Json::array());
}

TEST_F(ReportOperations, FailuresBecomeTheFailureEnvelope) {
  const std::string id = py_create_report("1", "d")["report_id"];
  // Each call is wrong in its own way: a list in place of the changes, a list as a column's value,
  // a list as the number, and maps or lists as identifiers. All must come back as envelopes, with
  // nothing thrown.
  const std::vector<Json> results = {
      py_update_report(id, Json::array()),     py_update_report(id, {{"notes", Json::array()}}),
      py_create_report(Json::array({1}), "d"), py_get_report(Json{{"id", id}}),
      py_delete_report(Json::array()),         py_check_report(Json::array()),
  };
  for (const Json& r : results) {
    ASSERT_EQ(r.size(), 2u) << r.dump();
    EXPECT_EQ(r.begin().key(), "success");
    EXPECT_EQ(r["success"], false);
    EXPECT_FALSE(r["error"].get<std::string>().empty());
  }
  // Only the report made at the start is there: the refused creation left no row and the refused
  // deletion removed none.
  EXPECT_EQ(py_get_reports().size(), 1u);
}

TEST_F(ReportOperations, BrokenReceiptsFailOpeningEvenAnUnknownReport) {
  // The store accepts a receipt whose report does not exist, which gives an unknown identifier a
  // receipt list that can be broken.
  store::db_add_receipt(RecordId("ghost"), {{"total_amount", 1}});
  execute("UPDATE receipts SET items_json = 'not json'");
  const Json r = py_get_report("ghost");
  EXPECT_EQ(r["success"], false);
  // Any other message shows that the receipts were read before the missing report was noticed.
  EXPECT_NE(r["error"], "Отчет не найден");
}

// The answer written from the rows is the value's answer text byte for byte, whatever the
// rows hold: items the program wrote, items written by others that read back otherwise than
// they stand, items that fail the read, and text that is not UTF-8.
TEST_F(ReportOperations, ReportTextIsTheValuesAnswerWhateverTheRowsHold) {
  const std::string id =
      py_create_report("АО-1", "05.04.2024", nullptr, "Командировка", 5000)["report_id"];
  const Json items = Json::parse(
      R"([{"name": "Хлеб \"Бородинский\"", "quantity": 2, "unit": "шт", "price": 45.5,
          "amount": 91.0}, {"x": [1e16, -0, 0.1, {"y": null}], "z": "a\nb\u0001"}])");
  // This receipt keeps its items through the loop below, so the altered row always shares the list
  // with a well-formed one.
  store::db_add_receipt(
      RecordId(id), {{"total_amount", 91}, {"items", items}, {"supplier_name", "ООО «Ромашка»"}});
  const std::string rid = store::db_add_receipt(RecordId(id), {{"total_amount", "12,5"}});
  // Failures are compared too: when the read fails, both ways must give the same message, not
  // merely both fail.
  const auto same = [&](const Json& report_id, const std::string& label) {
    EXPECT_EQ(py_get_report_text(report_id), to_json_compact(py_get_report(report_id))) << label;
  };
  same(id, "as stored");
  same("no such report", "missing report");
  same(Json::array({1}), "identifier that cannot be bound");
  const Json stored_otherwise[] = {
      R"([{"name": "\/\u0041", "n": 1}])",  // escapes the parse reads as other characters
      R"({"a": 1, "a": 2})",                // a repeated key
      "[18446744073709551616, 1e400]",      // numbers beyond the writer's forms
      "\xEF\xBB\xBF[1]",                    // a byte-order mark
      "\"\xC3\x28\"",                       // malformed UTF-8: the read fails
      "[{\"name\": ",                       // not JSON: the read fails
      nullptr,                              // no items: the read fails
      42,                                   // a number stored in place of text
  };
  for (const Json& items_json : stored_otherwise) {
    store::Connection db;
    // Binding lets a null or a number reach the column as such, which quoted SQL text would not.
    // The statement is a temporary that ends with this expression, so it is finished before the
    // answers are read.
    store::Statement(db, "UPDATE receipts SET items_json = ? WHERE id = ?")
        .bind(1, items_json)
        .bind(2, rid)
        .run();
    // The label needs the replacing handler: the default one throws on malformed UTF-8, and the
    // bytes C3 28 would end the test here.
    same(id, items_json.dump(-1, ' ', false, Json::error_handler_t::replace));
  }
  // Valid items are put back in both receipts, leaving the supplier name as the only bad text. C3
  // opens a two-byte sequence and 28 cannot continue it.
  execute("UPDATE receipts SET items_json = '[]', supplier_name = CAST(X'C328' AS TEXT)");
  same(id, "supplier name not UTF-8");
  // Assigning "receipts" in the value overwrites a column of that name where it stands, so
  // appending a second member to the text would not match.
  execute("ALTER TABLE reports ADD COLUMN receipts TEXT");
  same(id, "a report column named receipts");
  execute("ALTER TABLE receipts ADD COLUMN items TEXT");
  same(id, "a receipt column named items");
}

TEST_F(ReportOperations, ReviewOfAReportOrItsAbsence) {
  const std::string id = py_create_report("1", "01.03.2024")["report_id"];
  // A report without receipts still answers with all four members, the last three empty, so the
  // page need not test for their presence.
  EXPECT_EQ(py_check_report(id), (Json{{"success", true},
                                       {"checks", Json::array()},
                                       {"fiscal", Json::object()},
                                       {"fiscal_verified", Json::object()}}));
  store::db_add_receipt(RecordId(id), {{"total_amount", 0}});
  const Json review = py_check_report(id);
  ASSERT_EQ(review["success"], true);
  EXPECT_FALSE(review["checks"].empty());  // no ИНН, no date, no total
  EXPECT_EQ(review["checks"], store::db_check_report(RecordId(id)).value().checks);
  EXPECT_EQ(py_check_report("no-such-report"),
            (Json{{"success", false}, {"error", "Отчет не найден"}}));
}

TEST_F(ReportOperations, ANewReportIsProposedTheNextNumberOfItsYear) {
  py_create_report("АО-12", "2024-03-05");
  // Both dates fall in 2024 though written differently, so АО-12 is followed by АО-13 with its
  // prefix kept.
  EXPECT_EQ(py_propose_report_number("20.12.24"),
            (Json{{"success", true}, {"report_number", "АО-13"}}));
  // No report is dated 2023, so the numbering starts at 1 and borrows no prefix from 2024.
  EXPECT_EQ(py_propose_report_number("2023-01-01")["report_number"], "1");
  // A store that cannot be read answers the failure envelope.
  replace_with_no_database();
  const Json failed = py_propose_report_number("2024-03-05");
  EXPECT_EQ(failed["success"], false);
  EXPECT_FALSE(failed["error"].get<std::string>().empty());
}

TEST_F(ReportOperations, PlainReadsLetFailuresPass) {
  replace_with_no_database();
  // The list is returned bare, with no envelope to carry a message, so the store's exception
  // reaches the caller.
  EXPECT_THROW(py_get_reports(), store::StoreError);
  EXPECT_EQ(py_get_report("r")["error"], "file is not a database");
  // The text answer catches exceptions itself instead of going through enveloped, so its failure
  // form is checked separately.
  EXPECT_EQ(py_get_report_text("r"), to_json_compact(py_get_report("r")));
}

}  // namespace
}  // namespace avans::shell
