/*
 * Tests db_check_report against a real test database. Most cases start from clean_receipt, which
 * passes every check, and change one or two fields through `with`, so a finding can be traced to
 * that change. Table tests give each case to check_one, which stores it in a new report and
 * returns the findings with the receipt's identifier. Tests about several receipts or odd report
 * dates build their reports by hand. The day of the review is fixed by kToday, except in the last
 * test.
 */
#include "store/report_checks.h"

#include "store/database.h"
#include "store/database_fixture.h"
#include "store/reports.h"

namespace avans::store {
namespace {

// Five days after the usual report date of 10.03.2024, which leaves room for dates that are later
// than the report and yet not in the future.
constexpr CalendarDate kToday{2024, 3, 15};

// A receipt that passes every check against a report dated 10.03.2024, checked on 15.03.2024.
Json clean_receipt() {
  // The values depend on one another: the items add up to the total (60 + 40 = 100), the date
  // precedes the report's, and the ИНН has the right check digit. A test that changes the total
  // must change the items too, or it gets an items_mismatch as well.
  return Json{
      {"inn", "7707083893"},
      {"receipt_date", "05.03.2024"},
      {"receipt_number", "1"},
      {"total_amount", 100},
      {"items", Json::array({{{"name", "a"}, {"amount", 60}}, {{"name", "b"}, {"amount", 40}}})}};
}

// Takes the receipt by value and returns the changed copy, so calls can be nested to change
// several fields.
Json with(Json receipt, const std::string& key, const Json& value) {
  receipt[key] = value;
  return receipt;
}

class ReportChecks : public DatabaseFixture {
 protected:
  void SetUp() override {
    // The fixture's own setup runs first, then the tables are made, and only then can a report be
    // created.
    DatabaseFixture::SetUp();
    init_db();
    report_ = db_create_report("АО-7", "10.03.2024");
  }
  // The findings of a report that holds only `receipt` (under a number of its own, so the
  // receipts of earlier cases are no duplicates of it), with the receipt's identifier.
  std::pair<Json, std::string> check_one(const Json& receipt) {
    const std::string report = db_create_report("1", "10.03.2024");
    // Overwrites the receipt number of the case, so a case run through check_one cannot choose its
    // own. The first call uses "101", the next "102", clear of the "1" and "2" that other receipts
    // here carry.
    const std::string id =
        db_add_receipt(RecordId(report), with(receipt, "receipt_number", std::to_string(++cases_)));
    return {db_check_report(RecordId(report), kToday).value().checks, id};
  }
  int cases_ = 100;
  // Reduces findings to their kinds in order, for tests where the messages do not matter.
  static Json kinds(const Json& checks) {
    Json out = Json::array();
    for (const Json& c : checks) out.push_back(c["kind"]);
    return out;
  }
  std::string report_;
};

TEST_F(ReportChecks, ACleanReceiptAndAnEmptyReportHaveNoFindingsAndAnUnknownReportIsNotFound) {
  EXPECT_EQ(db_check_report(RecordId(report_), kToday).value().checks, Json::array());
  db_add_receipt(RecordId(report_), clean_receipt());
  EXPECT_EQ(db_check_report(RecordId(report_), kToday).value().checks, Json::array());
  EXPECT_EQ(db_check_report(RecordId(report_), kToday).value().fiscal, Json::object());
  EXPECT_FALSE(db_check_report(RecordId("no-such-report"), kToday));
  // An identifier that is a JSON array raises an error, unlike an unknown identifier, which gives
  // an empty result.
  EXPECT_THROW(db_check_report(RecordId(Json::array()), kToday), std::runtime_error);
}

TEST_F(ReportChecks, InnOfBothLengthsWithTheirCheckDigits) {
  // The wrong numbers differ from the valid ones in a single check digit. A twelve-digit ИНН has
  // two of them, so one case changes the last digit (250 for 259) and another the one before it
  // (269 for 259).
  const struct {
    Json inn;
    const char* message;  // null: no finding
  } cases[] = {
      {"7707083893", nullptr},
      {"500100732259", nullptr},
      {"7707083894", "ИНН 7707083894 неверен: не сходятся контрольные цифры"},
      {"500100732250", "ИНН 500100732250 неверен: не сходятся контрольные цифры"},
      {"500100732269", "ИНН 500100732269 неверен: не сходятся контрольные цифры"},
      {"77070838", "ИНН «77070838» должен состоять из 10 или 12 цифр"},
      {"77070838931", "ИНН «77070838931» должен состоять из 10 или 12 цифр"},
      {"", "ИНН продавца не указан"},
      {nullptr, "ИНН продавца не указан"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inn.dump());
    const auto [checks, id] = check_one(with(clean_receipt(), "inn", c.inn));
    if (!c.message) {
      EXPECT_EQ(checks, Json::array());
      continue;
    }
    // The whole list is compared, so an additional finding of another kind would fail the case
    // too. `inn` is expected as it was given: null stays null and does not become empty text.
    EXPECT_EQ(checks, Json::array({{{"receipt_id", id},
                                    {"kind", "inn_invalid"},
                                    {"message", c.message},
                                    {"inn", c.inn}}}));
  }
}

TEST_F(ReportChecks, ADuplicateInThisOrAnotherReportNamesTheOtherReceiptAndItsReport) {
  const std::string other_report = db_create_report("АО-3", "01.03.2024");
  const std::string first = db_add_receipt(RecordId(report_), clean_receipt());
  // The total is given as the text "100.00" while the first receipt has the number 100; both count
  // as 10000 kopecks, so they still match.
  const std::string second =
      db_add_receipt(RecordId(report_), with(clean_receipt(), "total_amount", "100.00"));
  const std::string elsewhere = db_add_receipt(RecordId(other_report), clean_receipt());
  // This receipt names a report that does not exist. It must still be found as a duplicate, with a
  // null report number and a message that speaks of another report without naming it.
  const std::string orphan = db_add_receipt(RecordId("no-such-report"), clean_receipt());
  // Not the same receipt: a kopeck apart, another number, another date, another seller.
  db_add_receipt(RecordId(report_), with(with(clean_receipt(), "total_amount", 100.01), "items",
                                         Json::array({{{"amount", 100.01}}})));
  // These three go to the other report, so findings about them would not appear in the list
  // checked below; what matters is that they are not named as duplicates of its receipts.
  db_add_receipt(RecordId(other_report), with(clean_receipt(), "receipt_number", "2"));
  db_add_receipt(RecordId(other_report), with(clean_receipt(), "receipt_date", "06.03.2024"));
  db_add_receipt(RecordId(other_report), with(clean_receipt(), "inn", "500100732259"));

  const Json checks = db_check_report(RecordId(report_), kToday).value().checks;
  // Builds a complete expected finding. The row is the receipt's place within its own report, so
  // `elsewhere` and `orphan` are both row 1 while `second` is row 2.
  const auto dup = [](const std::string& of, const std::string& other, const Json& report,
                      const Json& number, int row, const std::string& message) {
    return Json{{"receipt_id", of},          {"kind", "duplicate"},
                {"message", message},        {"other_receipt_id", other},
                {"other_report_id", report}, {"other_report_number", number},
                {"other_row", row},          {"other_receipt_date", "05.03.2024"}};
  };
  const std::string same = "Такой же чек уже есть в ";
  const std::string dated = ", чек от 05.03.2024";
  // Two receipts with three matches each make six findings. The receipt of 100.01, also in this
  // report, adds none, neither as a duplicate nor for its items.
  EXPECT_EQ(
      checks,
      Json::array({dup(first, second, report_, "АО-7", 2, same + "этом отчёте: строка № 2" + dated),
                   dup(first, elsewhere, other_report, "АО-3", 1,
                       same + "отчёте № АО-3: строка № 1" + dated),
                   dup(first, orphan, "no-such-report", nullptr, 1,
                       same + "другом отчёте: строка № 1" + dated),
                   dup(second, first, report_, "АО-7", 1, same + "этом отчёте: строка № 1" + dated),
                   dup(second, elsewhere, other_report, "АО-3", 1,
                       same + "отчёте № АО-3: строка № 1" + dated),
                   dup(second, orphan, "no-such-report", nullptr, 1,
                       same + "другом отчёте: строка № 1" + dated)}));

  // Receipts that say nothing about themselves are not taken for one another.
  const std::string blank = db_create_report("2", "10.03.2024");
  // Has no receipt number, and both receipts below blank out its ИНН and date. The equal total of
  // 5 is then all they share, which must not make them duplicates.
  const Json nameless = {{"total_amount", 5},
                         {"items", Json::array({{{"amount", 5}}})},
                         {"inn", "7707083893"},
                         {"receipt_date", "05.03.2024"}};
  db_add_receipt(RecordId(blank), with(with(nameless, "inn", " "), "receipt_date", ""));
  db_add_receipt(RecordId(blank), with(with(nameless, "inn", ""), "receipt_date", nullptr));
  // Two findings for each receipt, for the missing ИНН and date. The single item of 5 equals the
  // total, so no items_mismatch joins them.
  EXPECT_EQ(kinds(db_check_report(RecordId(blank), kToday).value().checks),
            Json::parse(R"(["inn_invalid", "date_out_of_range", "inn_invalid",
                            "date_out_of_range"])"));
}

TEST_F(ReportChecks, ItemsThatDoNotAddUpToTheTotalByMoreThanAKopeck) {
  const auto items = [](std::initializer_list<Json> amounts) {
    Json list = Json::array();
    for (const Json& a : amounts) list.push_back({{"name", "x"}, {"amount", a}});
    return list;
  };
  // An empty `found` means no finding is expected. "50,00" has a comma, is no decimal number and
  // counts 0, which leaves 50 of 100. An empty list and an item without an amount both sum to 0
  // and are reported, while plain text or a single object is no list and is not compared at all.
  const struct {
    Json items;
    Json total;
    std::optional<std::pair<double, double>> found;  // items_total, total_amount
  } cases[] = {
      {items({60, 40}), 100, std::nullopt},
      {items({60, 40.01}), 100, std::nullopt},
      {items({"50", "50,00"}), 100, std::make_pair(50.0, 100.0)},  // text counts as stored
      {items({"50", 50}), 100, std::nullopt},
      {items({60, 40.02}), 100, std::make_pair(100.02, 100.0)},
      {items({0.1, 0.2}), 0.3, std::nullopt},
      {items({}), 100, std::make_pair(0.0, 100.0)},
      {Json::array({{{"name", "без суммы"}}}), 100, std::make_pair(0.0, 100.0)},
      {"Хлеб", 100, std::nullopt},
      {Json{{"amount", 5}}, 100, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.items.dump());
    const auto [checks, id] =
        check_one(with(with(clean_receipt(), "items", c.items), "total_amount", c.total));
    if (!c.found) {
      EXPECT_EQ(checks, Json::array());
      continue;
    }
    // ASSERT leaves the test when the count is wrong; going on would index an element that may not
    // exist.
    ASSERT_EQ(checks.size(), 1u) << checks;
    EXPECT_EQ(checks[0]["kind"], "items_mismatch");
    EXPECT_EQ(checks[0]["receipt_id"], id);
    // Exact equality holds for these doubles because the value is whole kopecks divided by 100:
    // 10002 / 100.0 is the same double as the literal 100.02.
    EXPECT_EQ(checks[0]["items_total"], c.found->first);
    EXPECT_EQ(checks[0]["total_amount"], c.found->second);
  }
}

TEST_F(ReportChecks, DatesThatAreNoDatesInTheFutureOrAfterTheReport) {
  // The limits are inclusive: 10.03.2024 equals the report date and passes, and 15.03.2024 equals
  // today, so it is not "future" but is later than the report. 31.02.2024 has the form of a date
  // but names no day.
  const struct {
    Json date;
    const char* reason;  // null: no finding
  } cases[] = {
      {"05.03.2024", nullptr},
      {"2024-03-10", nullptr},
      {"10.03.24", nullptr},
      {" 05.03.2024\t", nullptr},  // typed dates are read between blanks
      {" 16.03.2024 ", "future"},
      {"11.03.2024", "after_report_date"},
      {"15.03.2024", "after_report_date"},
      {"16.03.2024", "future"},
      {"31.02.2024", "not_a_date"},
      {"вчера", "not_a_date"},
      {"", "not_a_date"},
      {nullptr, "not_a_date"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date.dump());
    const auto [checks, id] = check_one(with(clean_receipt(), "receipt_date", c.date));
    if (!c.reason) {
      EXPECT_EQ(checks, Json::array());
      continue;
    }
    ASSERT_EQ(checks.size(), 1u) << checks;
    EXPECT_EQ(checks[0]["kind"], "date_out_of_range");
    EXPECT_EQ(checks[0]["receipt_id"], id);
    // The finding keeps the date as it was stored, blanks included, although the comparison reads
    // it trimmed.
    EXPECT_EQ(checks[0]["receipt_date"], c.date);
    EXPECT_EQ(checks[0]["reason"], c.reason);
    EXPECT_EQ(checks[0].contains("report_date"), std::string(c.reason) == "after_report_date");
  }
  const auto [after, id] = check_one(with(clean_receipt(), "receipt_date", "12.03.2024"));
  EXPECT_EQ(after[0]["message"], "Дата чека 12.03.2024 позже даты отчёта 10.03.2024");
  // Both dates are written ДД.ММ.ГГГГ, whatever form they were typed in.
  const std::string iso = db_create_report("5", "2024-03-10");
  // The message shows both dates in one form, while the finding's fields keep the stored text.
  db_add_receipt(RecordId(iso), with(clean_receipt(), "receipt_date", "2024-03-12"));
  EXPECT_EQ(db_check_report(RecordId(iso), kToday).value().checks[0]["message"],
            "Дата чека 12.03.2024 позже даты отчёта 10.03.2024");
  EXPECT_EQ(after[0]["report_date"], "10.03.2024");

  // A report date that is no date leaves only the receipt's own date to be checked.
  const std::string loose = db_create_report("3", "в марте");
  // 12.03.2024 would be too late for a report of 10.03.2024, but it lies before today, so nothing
  // is left to report once the report date is unreadable.
  db_add_receipt(RecordId(loose), with(clean_receipt(), "receipt_date", "12.03.2024"));
  EXPECT_EQ(db_check_report(RecordId(loose), kToday).value().checks, Json::array());

  // A report date between blanks is still compared (the receipt is the same as the one above).
  const std::string padded = db_create_report("4", " 10.03.2024\n");
  db_add_receipt(RecordId(padded), with(clean_receipt(), "receipt_date", "12.03.2024"));
  // The duplicate is expected because the receipt under the unreadable report date has the same
  // ИНН, date, number and total. The second finding shows that the padded date was read.
  EXPECT_EQ(kinds(db_check_report(RecordId(padded), kToday).value().checks),
            Json::array({"duplicate", "date_out_of_range"}));
}

TEST_F(ReportChecks, TotalsThatAreMissingZeroOrNegative) {
  // One kopeck is the smallest total that passes. Null, zero, text and negative amounts each have
  // their own message under the same kind.
  const struct {
    Json total;
    const char* message;  // null: no finding
  } cases[] = {
      {0.01, nullptr},
      {nullptr, "Сумма чека не указана"},
      {0, "Сумма чека равна нулю"},
      {"abc", "Сумма чека «abc» не число"},
      {-5, "Сумма чека отрицательна: -5,00"},
      {-1140, "Сумма чека отрицательна: -1\u00A0140,00"},  // grouped, never wrapped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.total.dump());
    // The items follow the total, so only the total is at fault.
    const Json items = Json::array({{{"amount", c.total.is_number() ? c.total : Json(0)}}});
    const auto [checks, id] =
        check_one(with(with(clean_receipt(), "total_amount", c.total), "items", items));
    if (!c.message) {
      EXPECT_EQ(checks, Json::array());
      continue;
    }
    EXPECT_EQ(checks,
              Json::array({{{"receipt_id", id},
                            {"kind", "total_missing"},
                            {"message", c.message},
                            {"total_amount",
                             c.total.is_number() ? Json(c.total.get<double>()) : c.total}}}));
  }
}

TEST_F(ReportChecks, FindingsComeByReceiptThenInTheOrderOfTheirKinds) {
  const std::string first =
      db_add_receipt(RecordId(report_), {{"inn", "1"},
                                         {"receipt_date", "01.01.2099"},
                                         {"total_amount", 0},
                                         {"items", Json::array({{{"amount", 3}}})}});
  const std::string second = db_add_receipt(RecordId(report_), clean_receipt());
  db_add_receipt(RecordId(report_), clean_receipt());
  // Uses the default `today`, the local date, so the receipt date of 2099 has to lie ahead of the
  // clock on which the test runs.
  const Json checks = db_check_report(RecordId(report_)).value().checks;
  Json pairs = Json::array();
  for (const Json& c : checks) pairs.push_back({c["receipt_id"], c["kind"]});
  // Four findings for the first receipt and one duplicate each for the two equal ones after it.
  EXPECT_EQ(pairs.size(), 6u);
  EXPECT_EQ(pairs[0], Json::array({first, "inn_invalid"}));
  EXPECT_EQ(pairs[1], Json::array({first, "items_mismatch"}));
  EXPECT_EQ(pairs[2], Json::array({first, "date_out_of_range"}));
  EXPECT_EQ(pairs[3], Json::array({first, "total_missing"}));
  EXPECT_EQ(pairs[4], Json::array({second, "duplicate"}));
}

}  // namespace
}  // namespace avans::store
