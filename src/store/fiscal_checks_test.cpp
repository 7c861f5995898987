/*
 * Checks the fiscal part of a report's review through db_check_report, from receipts written to a
 * test database together with their QR data. The tests cover the date and total comparison with
 * its exact messages, duplicates recognised by fiscal document, and the per-receipt data handed to
 * the page. Receipts and QR codes come from two small builders whose defaults agree with each
 * other, so a test spells out only what it wants to differ.
 */
#include "store/fiscal_checks.h"

#include "store/database.h"
#include "store/database_fixture.h"
#include "store/report_checks.h"
#include "store/reports.h"

namespace avans::store {
namespace {

// A fixed day, later than every date used here, keeps the checks that take it independent of the
// clock.
constexpr CalendarDate kToday{2024, 3, 15};

// A receipt that passes every other check against a report dated 10.03.2024.
Json receipt(const Json& date, const Json& total, const std::string& number = "1") {
  // The single item carries the whole total, so the items add up to it whatever total a case
  // passes.
  return Json{{"inn", "7707083893"},
              {"receipt_date", date},
              {"receipt_number", number},
              {"total_amount", total},
              {"items", Json::array({{{"name", "a"}, {"amount", total}}})}};
}

// The drive and the time are the same in every code, so `fd` and `fp` alone decide whether two
// codes name the same document, and the QR date is 05.03.2024 throughout.
ReceiptFiscal qr(const std::string& fd, double sum = 2000.0, const std::string& fp = "77") {
  return {"9960440300000000", fd, fp, "2024-03-05T14:30:00", sum, 1, "t=..."};
}

// The base set-up and init_db must run before the report is created, as that already writes to the
// database. Each test starts with `report_` empty.
class FiscalChecks : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    init_db();
    report_ = db_create_report("АО-7", "10.03.2024");
  }
  std::string add(const std::string& report, const Json& data, const ReceiptFiscal& fiscal) {
    return db_add_receipt(RecordId(report), data, ReceiptPhoto{}, &fiscal);
  }
  std::string report_;
};

TEST_F(FiscalChecks, TheQrCodesDateAndTotalAreHeldAgainstTheStoredOnes) {
  // The cases sit on both sides of the one-kopeck tolerance: 2000.01 is 1 kopeck away and agrees,
  // 1999.98 is 2 away and does not. "5 марта" cannot be read as a date, so it differs and is shown
  // as it was written.
  const struct {
    const char* what;
    Json date;
    Json total;
    const char* message;  // nullptr: the receipt agrees with its code
  } cases[] = {
      {"the same", "05.03.2024", 2000, nullptr},
      {"the same date written otherwise, a kopeck off", "2024-03-05", 2000.01, nullptr},
      {"the total as text", "05.03.2024", "2000.00", nullptr},
      {"two kopecks off", "05.03.2024", 1999.98,
       "По QR-коду сумма чека 2\u00A0000,00, а записана 1\u00A0999,98"},
      {"another day", "06.03.2024", 2000, "По QR-коду дата чека 05.03.2024, а записана 06.03.2024"},
      {"no date", "", 2000, "По QR-коду дата чека 05.03.2024, а записана не указана"},
      {"both", "5 марта", 200,
       "По QR-коду дата чека 05.03.2024 и сумма 2\u00A0000,00, а записаны 5 марта и 200,00"},
  };
  int document = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string report = db_create_report("1", "10.03.2024");
    // The same new number serves as receipt number and fiscal document, so no case is a duplicate
    // of an earlier one; a report of its own leaves one entry in `fiscal`.
    const std::string number = std::to_string(++document);
    const std::string id = add(report, receipt(c.date, c.total, number), qr(number));
    const std::optional<ReportReview> review = db_check_report(RecordId(report), kToday);
    ASSERT_TRUE(review);
    Json found = Json::array();
    for (const Json& check : review->checks) {
      if (check["kind"] == "fiscal_mismatch") found.push_back(check);
    }
    // The entry is there whether or not the receipt agrees; only `agrees` changes.
    EXPECT_EQ(review->fiscal, (Json{{id,
                                     {{"qr_date", "05.03.2024"},
                                      {"qr_total", 2000.0},
                                      {"agrees", c.message == nullptr}}}}));
    if (c.message == nullptr) {
      EXPECT_TRUE(found.empty()) << found;
      continue;
    }
    // The date and total come back as they were stored, so the case without a date expects "" here
    // while its message says "не указана".
    EXPECT_EQ(found, Json::array({{{"receipt_id", id},
                                   {"kind", "fiscal_mismatch"},
                                   {"message", c.message},
                                   {"qr_date", "05.03.2024"},
                                   {"qr_total", 2000.0},
                                   {"receipt_date", c.date},
                                   {"total_amount", c.total}}}));
  }
}

// The fiscal drive, document and sign name one receipt whatever the model read from it.
TEST_F(FiscalChecks, TheSameFiscalDocumentIsADuplicateForCertain) {
  const std::string other_report = db_create_report("АО-3", "01.03.2024");
  const std::string first = add(report_, receipt("05.03.2024", 2000), qr("1"));
  // Read differently by the model, in another report: the fields alone would not tell.
  const std::string misread = add(other_report, receipt("03.05.2024", 20, "l"), qr("1"));
  // The same fields and the same document in this report: one finding for the pair, certain.
  const std::string again = add(report_, receipt("05.03.2024", 2000), qr("1"));
  // The same fields but another document: two receipts alike, not one receipt twice.
  add(report_, receipt("05.03.2024", 2000), qr("2"));
  // Drive and document number match the first receipt's, but the sign is 78 instead of 77. All
  // three must match, so this is another document and no pair.
  add(report_, receipt("05.03.2024", 2000), qr("1", 2000, "78"));

  Json duplicates = Json::array();
  // The checks get a variable of their own because the returned optional is a temporary: before
  // C++23, a loop straight over its member would read it after its destruction.
  const Json checks = db_check_report(RecordId(report_), kToday).value().checks;
  for (const Json& check : checks) {
    // The pair is also reported from the other side, under the other receipts, so only the
    // findings of `first` are kept.
    if (check["kind"] == "duplicate" && check["receipt_id"] == first) duplicates.push_back(check);
  }
  // Leaves `receipt_id` blank and the report number null; both are filled in below, before the
  // comparison.
  const auto certain = [](const std::string& other, const Json& report, int row, const char* date,
                          const std::string& message) {
    return Json{
        {"receipt_id", ""},          {"kind", "duplicate"},        {"message", message},
        {"other_receipt_id", other}, {"other_report_id", report},  {"other_report_number", nullptr},
        {"other_row", row},          {"other_receipt_date", date}, {"certain", true}};
  };
  const std::string same = "Тот же чек по QR-коду (ФН 9960440300000000, ФД 1) уже есть в ";
  // The pair the fields found too keeps its place; the one only the QR code shows follows.
  Json expected = Json::array({certain(again, report_, 2, "05.03.2024",
                                       same + "этом отчёте: строка № 2, чек от 05.03.2024"),
                               certain(misread, other_report, 1, "03.05.2024",
                                       same + "отчёте № АО-3: строка № 1, чек от 03.05.2024")});
  expected[0]["receipt_id"] = expected[1]["receipt_id"] = first;
  // The number is expected even for a receipt of the same report, although the message then says
  // "этом отчёте" instead of naming it.
  expected[0]["other_report_number"] = "АО-7";
  expected[1]["other_report_number"] = "АО-3";
  EXPECT_EQ(duplicates, expected);
}

// The second receipt has no QR data and must be absent from `fiscal`, not present with `agrees`
// false: the page can then tell "not read" from "does not match".
TEST_F(FiscalChecks, TheReviewGivesThePageTheFiscalDataOfEachReceipt) {
  const std::string read = add(report_, receipt("05.03.2024", 2000), qr("1"));
  db_add_receipt(RecordId(report_), receipt("05.03.2024", 2000, "2"));
  EXPECT_EQ(db_check_report(RecordId(report_)).value().fiscal,
            (Json{{read, {{"qr_date", "05.03.2024"}, {"qr_total", 2000.0}, {"agrees", true}}}}));
}

}  // namespace
}  // namespace avans::store
