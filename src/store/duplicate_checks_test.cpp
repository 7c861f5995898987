#include "store/duplicate_checks.h"

#include <cmath>
#include <random>

#include "store/connection.h"
#include "store/database.h"
#include "store/database_fixture.h"
#include "store/receipt_total.h"
#include "store/report_checks.h"
#include "store/reports.h"

namespace avans::store {
namespace {

constexpr CalendarDate kToday{2024, 3, 15};

// The comparison as it was made before receipts had keys: every receipt of the report against
// every receipt of the store, on the trimmed fields, then the totals in kopecks; and every
// pair of the same fiscal document. Slow and unbounded, but plainly the rule, so the key must
// find exactly its pairs.
const char* const kEveryPairByFields =
    "SELECT r.id, o.id, o.report_id, p.report_number, r.total_amount, o.total_amount "
    "FROM receipts r "
    "JOIN receipts o ON o.id <> r.id "
    " AND trim(coalesce(o.inn, '')) = trim(coalesce(r.inn, '')) "
    " AND trim(coalesce(o.receipt_date, '')) = trim(coalesce(r.receipt_date, '')) "
    " AND trim(coalesce(o.receipt_number, '')) = trim(coalesce(r.receipt_number, '')) "
    "LEFT JOIN reports p ON p.id = o.report_id "
    "LEFT JOIN receipt_fiscal fr ON fr.receipt_id = r.id "
    "LEFT JOIN receipt_fiscal fo ON fo.receipt_id = o.id "
    "WHERE r.report_id = ? AND trim(coalesce(r.inn, '') || coalesce(r.receipt_date, '') || "
    " coalesce(r.receipt_number, '')) <> '' "
    " AND NOT (fr.fn IS NOT NULL AND fo.fn IS NOT NULL AND "
    " (fr.fn <> fo.fn OR fr.fd <> fo.fd OR fr.fp <> fo.fp)) "
    "ORDER BY o.created_at, o.id";

const char* const kEveryPairByDocument =
    "SELECT r.id, o.receipt_id, other.report_id, p.report_number, f.fn, f.fd "
    "FROM receipts r "
    "JOIN receipt_fiscal f ON f.receipt_id = r.id "
    "JOIN receipt_fiscal o ON o.receipt_id <> f.receipt_id AND o.fn = f.fn AND o.fd = f.fd "
    " AND o.fp = f.fp "
    "JOIN receipts other ON other.id = o.receipt_id "
    "LEFT JOIN reports p ON p.id = other.report_id "
    "WHERE r.report_id = ? ORDER BY other.created_at, other.id";

std::string text(const Json& value) { return value.is_string() ? value.get<std::string>() : ""; }

// The other receipt's row as its report lists it, and its date, named after where it is.
std::string where(const Json& other_report, const Json& number, const Json& report_id,
                  Json& entry) {
  const Json other = db_get_receipt(RecordId(entry["other_receipt_id"]));
  const Json list = db_get_receipts(RecordId(other["report_id"]));
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i]["id"] == other["id"]) entry["other_row"] = i + 1;
  }
  entry["other_receipt_date"] = other["receipt_date"];
  const std::string place = duplicate_place_words(entry["other_row"], other["receipt_date"]);
  if (other_report == report_id) return " уже есть в этом отчёте" + place;
  if (!number.is_null()) return " уже есть в отчёте № " + text(number) + place;
  return " уже есть в другом отчёте" + place;
}

// The findings of every pair, by receipt, merged as the review lists them and cut at ten.
Json every_pair(const Json& report_id) {
  Connection db;
  Json by_receipt = Json::object();
  Statement fields(db, kEveryPairByFields);
  fields.bind(1, report_id);
  while (fields.step()) {
    const auto kopecks = [](const Json& v) { return std::round(counted_total(v) * 100); };
    if (kopecks(fields.column(4)) != kopecks(fields.column(5))) continue;
    Json entry = {{"receipt_id", fields.column(0)},
                  {"kind", "duplicate"},
                  {"message", ""},
                  {"other_receipt_id", fields.column(1)},
                  {"other_report_id", fields.column(2)},
                  {"other_report_number", fields.column(3)}};
    entry["message"] = "Такой же чек" + where(fields.column(2), fields.column(3), report_id, entry);
    by_receipt[text(fields.column(0))].push_back(std::move(entry));
  }
  Statement documents(db, kEveryPairByDocument);
  documents.bind(1, report_id);
  while (documents.step()) {
    Json certain = {{"receipt_id", documents.column(0)},
                    {"kind", "duplicate"},
                    {"message", ""},
                    {"other_receipt_id", documents.column(1)},
                    {"other_report_id", documents.column(2)},
                    {"other_report_number", documents.column(3)}};
    certain["message"] = "Тот же чек по QR-коду (ФН " + text(documents.column(4)) + ", ФД " +
                         text(documents.column(5)) + ")" +
                         where(documents.column(2), documents.column(3), report_id, certain);
    certain["certain"] = true;
    Json& list = by_receipt[text(documents.column(0))];
    bool replaced = false;
    for (Json& entry : list) {
      if (entry["other_receipt_id"] == certain["other_receipt_id"]) {
        entry = certain;
        replaced = true;
      }
    }
    if (!replaced) list.push_back(std::move(certain));
  }
  for (auto& [id, list] : by_receipt.items()) {
    if (list.size() <= kShownDuplicates) continue;
    const std::size_t more = list.size() - kShownDuplicates;
    list.erase(list.begin() + kShownDuplicates, list.end());
    list.back()["message"] =
        text(list.back()["message"]) + "; таких же чеков ещё: " + std::to_string(more);
    list.back()["more_duplicates"] = more;
  }
  return by_receipt;
}

Json reviewed(const Json& report_id) {
  Connection db;
  return find_duplicates(db, RecordId(report_id));
}

class DuplicateChecks : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    init_db();
  }
};

ReceiptFiscal document(const std::string& fd, const std::string& fp = "77") {
  return {"9960440300000000", fd, fp, "2024-03-05T14:30:00", 100, 1, "t=..."};
}

// Receipts drawn from small sets of field values written in the ways that compare equal or not
// (blanks around them, null, empty, a total as text or a fraction of a kopeck away), in three
// reports and under none, some with fiscal documents (a code without its document number among
// them), plus a run of identical ones longer than the findings listed.
TEST_F(DuplicateChecks, TheKeyFindsExactlyThePairsThatEveryPairOnceGave) {
  const std::vector<Json> inns = {"7707083893", " 7707083893", "7707083893 ",
                                  "",           nullptr,       "500100732259"};
  const std::vector<Json> dates = {"05.03.2024", " 05.03.2024", "", nullptr};
  const std::vector<Json> numbers = {"1", "01", " 1", "", nullptr};
  const std::vector<Json> totals = {100,     100.0, "100",   "100.00", " 100 ", 100.004,
                                    100.006, "abc", nullptr, 0,        -0.001,  "1e-999"};
  std::vector<std::string> reports = {db_create_report("АО-1", "10.03.2024"),
                                      db_create_report("АО-2", "10.03.2024"),
                                      db_create_report(nullptr, "10.03.2024"), "no-such-report"};
  std::mt19937 random(20240315);
  const auto pick = [&](const auto& from) { return from[random() % from.size()]; };
  std::vector<std::string> ids;
  for (int n = 0; n < 160; ++n) {
    const Json receipt = {{"inn", pick(inns)},
                          {"receipt_date", pick(dates)},
                          {"receipt_number", pick(numbers)},
                          {"total_amount", pick(totals)}};
    const std::string& report = pick(reports);
    const int fiscal = static_cast<int>(random() % 6);
    if (fiscal < 3) {
      ids.push_back(db_add_receipt(RecordId(report), receipt));
    } else {
      const ReceiptFiscal code =
          fiscal == 3 ? document("1") : document("2", fiscal == 4 ? "77" : "78");
      ids.push_back(db_add_receipt(RecordId(report), receipt, ReceiptPhoto{}, &code));
    }
  }
  for (int n = 0; n < 14; ++n) {
    const ReceiptFiscal code = document("1");
    db_add_receipt(RecordId(reports[n % 2]), {{"inn", "7707083893"}, {"total_amount", 5}},
                   ReceiptPhoto{}, n % 3 == 0 ? &code : nullptr);
  }
  // A code read without its document number.
  execute("UPDATE receipt_fiscal SET fd = NULL WHERE rowid % 7 = 0");

  std::size_t compared = 0, cut = 0;
  for (const std::string& report : reports) {
    SCOPED_TRACE(report);
    const Json expected = every_pair(report);
    const Json got = reviewed(report);
    EXPECT_EQ(got.size(), expected.size());
    for (const auto& [id, list] : expected.items()) {
      const Json found = got.contains(id) ? got[id] : Json::array();
      ASSERT_EQ(found, list) << id;
    }
    for (const auto& [id, list] : expected.items()) {
      compared += list.size();
      cut += list.back().contains("more_duplicates") ? 1 : 0;
    }
  }
  // The fixture shows what it is meant to: many pairs, some receipts with more than ten.
  EXPECT_GT(compared, 200u);
  EXPECT_GT(cut, 5u);
}

// However alike the receipts, a receipt lists ten findings, the tenth telling how many more.
TEST_F(DuplicateChecks, AlikeReceiptsListTenEachAndCountTheRest) {
  const std::string report = db_create_report("АО-1", "10.03.2024");
  const std::string other = db_create_report("АО-2", "10.03.2024");
  const Json alike = {{"inn", "7707083893"},
                      {"receipt_date", "05.03.2024"},
                      {"receipt_number", "1"},
                      {"total_amount", 100}};
  std::vector<std::string> ids;
  for (int n = 0; n < 30; ++n) ids.push_back(db_add_receipt(RecordId(other), alike));
  for (int n = 0; n < 300; ++n) ids.push_back(db_add_receipt(RecordId(report), alike));
  Json checks = Json::array();
  const Json findings = db_check_report(RecordId(report), kToday).value().checks;
  for (const Json& finding : findings) {
    if (finding["kind"] == "duplicate") checks.push_back(finding);
  }
  ASSERT_EQ(checks.size(), 300u * kShownDuplicates);
  for (std::size_t n = 0; n < 300; ++n) {
    const Json& first = checks[n * kShownDuplicates];
    const Json& tenth = checks[n * kShownDuplicates + 9];
    EXPECT_EQ(first["receipt_id"], ids[30 + n]);
    // The oldest others first: those of the other report, then this one's.
    EXPECT_EQ(first["other_receipt_id"], ids[0]);
    EXPECT_EQ(first["message"],
              "Такой же чек уже есть в отчёте № АО-2: строка № 1, чек от 05.03.2024");
    EXPECT_EQ(tenth["more_duplicates"], 329u - kShownDuplicates);
    EXPECT_EQ(tenth["message"],
              "Такой же чек уже есть в отчёте № АО-2: строка № 10, чек от 05.03.2024; "
              "таких же чеков ещё: 319");
    EXPECT_FALSE(checks[n * kShownDuplicates + 8].contains("more_duplicates"));
  }
}

// The key follows the receipt through every write; a writer that does not know the keys leaves
// a receipt without one, and the next start writes it, as it writes those of an earlier version.
TEST_F(DuplicateChecks, KeysFollowEveryWriteAndAStartWritesTheMissingOnes) {
  const std::string report = db_create_report("АО-1", "10.03.2024");
  const Json receipt = {{"inn", "7707083893"},
                        {"receipt_date", "05.03.2024"},
                        {"receipt_number", "1"},
                        {"total_amount", 100}};
  const std::string first = db_add_receipt(RecordId(report), receipt);
  const std::string second = db_add_receipt(RecordId(report), receipt);
  const auto pairs = [&] {
    Json found = Json::array();
    const Json findings = db_check_report(RecordId(report), kToday).value().checks;
    for (const Json& f : findings) {
      if (f["kind"] == "duplicate") found.push_back({f["receipt_id"], f["other_receipt_id"]});
    }
    return found;
  };
  const Json both = Json::array({{first, second}, {second, first}});
  EXPECT_EQ(pairs(), both);
  db_update_receipt(RecordId(second), {{"receipt_number", "2"}});
  EXPECT_EQ(pairs(), Json::array());
  db_update_receipt(RecordId(second), {{"receipt_number", " 1 "}, {"total_amount", "100.001"}});
  EXPECT_EQ(pairs(), both);
  db_update_receipt(RecordId(second), {{"total_amount", 100.01}});
  EXPECT_EQ(pairs(), Json::array());

  // Another writer: the keys it changed are gone, never wrong, until the next start.
  execute("UPDATE receipts SET total_amount = 100");
  execute("UPDATE receipts SET receipt_number = '2'");
  EXPECT_EQ(pairs(), Json::array());
  execute("UPDATE receipts SET receipt_number = '1'");
  init_db();
  EXPECT_EQ(pairs(), both);

  // The receipts of an earlier version, which kept no keys.
  execute("DELETE FROM receipt_keys");
  init_db();
  EXPECT_EQ(pairs(), both);
  EXPECT_EQ(query("SELECT count(*) AS n FROM receipt_keys")[0]["n"], 2);
  db_delete_receipt(RecordId(first));
  EXPECT_EQ(query("SELECT receipt_id FROM receipt_keys"), Json::array({{{"receipt_id", second}}}));
}

}  // namespace
}  // namespace avans::store
