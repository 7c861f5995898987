/*
 * Checks the numbering in two stages. A table of plain texts goes through counting_number and
 * next_number without a database; the fixture tests then store reports and ask
 * db_propose_report_number for the next number. They pass a fixed today, so fallback to the
 * current year does not depend on the clock.
 */
#include "store/report_numbering.h"

#include "store/database.h"
#include "store/database_fixture.h"
#include "store/reports.h"

namespace avans::store {
namespace {

TEST(ReportNumbering, TheCountingNumberIsFoundAndFollowedKeepingWhatStandsAroundIt) {
  const struct {
    const char* number;
    const char* next;  // null: no counting number
  } cases[] = {
      {"12", "13"},
      {"АО-12", "АО-13"},
      {"АО-1/12", "АО-1/13"},
      {"007", "008"},
      {"009", "010"},
      {"99", "100"},
      {"АО-99-к", "АО-100-к"},
      {"12/2024", "13/2024"},  // the year stands last: the number before it counts
      {"2024-12", "2024-13"},
      {"2024", "2025"},
      {"без номера", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    const auto parts = counting_number(c.number, 2024);
    if (c.next == nullptr) {
      EXPECT_FALSE(parts) << c.number;
    } else {
      // Stops the test here on an empty result, before the next line dereferences it.
      ASSERT_TRUE(parts) << c.number;
      EXPECT_EQ(next_number(*parts), c.next) << c.number;
    }
  }
}

class ReportNumberProposal : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    init_db();
  }
  static constexpr CalendarDate kToday{2026, 12, 15};
};

TEST_F(ReportNumberProposal, TheLargestNumberOfTheYearPlusOne) {
  EXPECT_EQ(db_propose_report_number("2026-12-15", kToday), "1");  // the first of the year
  // As text "АО-9" sorts after "АО-12"; expecting "АО-13" below requires comparing 9 and 12 as
  // numbers.
  db_create_report("АО-9", "2026-02-01");
  db_create_report("АО-12", "15.11.2026");
  // Dated and stored after "АО-12", yet smaller: the largest number decides, not the latest
  // report.
  db_create_report("АО-10", "2026-12-01");
  db_create_report("АО-40", "2025-12-30");  // last year's numbers do not count
  db_create_report("без номера", "2026-12-02");
  db_create_report(nullptr, "2026-12-03");
  EXPECT_EQ(db_propose_report_number("2026-12-15", kToday), "АО-13");
  EXPECT_EQ(db_propose_report_number("15.12.26", kToday), "АО-13");
  EXPECT_EQ(db_propose_report_number("2025-01-10", kToday), "АО-41");
  EXPECT_EQ(db_propose_report_number("2027-01-10", kToday), "1");
  // A date that cannot be read: this year's.
  EXPECT_EQ(db_propose_report_number("когда-нибудь", kToday), "АО-13");
  EXPECT_EQ(db_propose_report_number(nullptr, kToday), "АО-13");
}

TEST_F(ReportNumberProposal, AReportWithoutAReadableDateCountsInTheYearItWasMadeIn) {
  db_create_report("77", "вчера");
  // db_create_report stamps the current local time, so the creation year is pinned to 2026 here.
  execute("UPDATE reports SET created_at = '2026-03-01T10:00:00'");
  EXPECT_EQ(db_propose_report_number("2026-12-15", kToday), "78");
  // The undated report must not count in other years as well.
  EXPECT_EQ(db_propose_report_number("2025-12-15", kToday), "1");
}

}  // namespace
}  // namespace avans::store
