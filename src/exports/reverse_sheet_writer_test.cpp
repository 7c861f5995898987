/*
 * Checks the reverse side of the expense report form by reading back what was really saved. Most
 * tests build receipt records as JSON and pass them to the fixture's written(), which turns them
 * into a sheet, saves it as out.xlsx in a scratch folder and returns openpyxl's view of it;
 * value() and cell() then look up single cells. Data rows start at row 4 and the total row follows
 * the last of them, so expected references shift with the number of items. Refused amounts and
 * file names are tested directly, without saving a file.
 */
#include "exports/reverse_sheet_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "common/utf8_path.h"
#include "exports/openpyxl_readback.h"
#include "exports/reverse_sheet_writer_test_fixture.h"
#include "xlsx/zip_archive.h"

namespace avans::exports {
namespace {
namespace fs = std::filesystem;

// Total and items are taken as Json, so a test can pass null, a string or a wrong type where a
// number or a list belongs. Tests that need a field absent erase it afterwards, since absent and
// null are treated differently.
Json receipt(const char* date, const char* number, Json items, Json total) {
  return Json{{"id", "r"},
              {"receipt_number", number},
              {"receipt_date", date},
              {"supplier_name", "ООО Ромашка"},
              {"total_amount", total},
              {"items", items}};
}

Json item(const char* name, Json amount) { return Json{{"name", name}, {"amount", amount}}; }

// The view of one cell, or null when openpyxl sees no value there.
Json cell(const Json& view, const std::string& ref) {
  auto it = view["cells"].find(ref);
  return it == view["cells"].end() ? Json() : *it;
}

// Gives null for a cell that is not in the view, so a test can assert blankness with is_null()
// without first asking whether the cell exists.
Json value(const Json& view, const std::string& ref) {
  Json c = cell(view, ref);
  return c.is_null() ? Json() : c["value"];
}

TEST_F(ReverseSheetWriterTest, TwoReceiptsCellByCell) {
  // The first receipt's items add up to 80 while its total is 100. The total row must show 120
  // (100 + 20), which proves that it sums receipt totals and not the item rows, whose sum would be
  // 100.
  Json receipts = Json::array({
      receipt("05.03.2024", "0042", Json::array({item("Бумага", 30), item("Ручки", 50)}), 100),
      receipt("06.03.2024", "17", Json::array(), 20),
  });
  const Json view = written(receipts);

  EXPECT_EQ(view["sheets"], Json::array({"Авансовый отчет АО-1"}));
  // The expected list is in text order: "A10:D10" precedes "A1:I1" because '0' sorts before ':'.
  // The signature rows 9 and 10 depend on the total being in row 7.
  EXPECT_EQ(view["merges"], Json::array({"A10:D10", "A1:I1", "A9:D9", "E10:I10"}));
  for (char col = 'A'; col <= 'I'; ++col) {
    EXPECT_EQ(view["widths"][std::string(1, col)], 18.0) << col;
  }
  EXPECT_EQ(view["widths"].size(), 9u);

  // Every cell that holds a value, with its type and formatting: nothing more is in the sheet.
  struct Expected {
    const char* ref;
    Json value;
    const char* type;
    bool bold = false;
  };
  const Json number_30 = 30, number_50 = 50;
  const Expected expected[] = {
      {"A1", "Оборотная сторона формы № АО-1", "s", true},
      {"A3", "№ п/п", "s", true},
      {"B3", "Дата", "s", true},
      {"C3", "Номер", "s", true},
      {"D3", "Наименование документа (расхода)", "s", true},
      {"E3", "Сумма расхода, руб.", "s", true},
      {"F3", "Сумма расхода, валюта", "s", true},
      {"G3", "Принятая к учету, руб.", "s", true},
      {"H3", "Принятая к учету, валюта", "s", true},
      {"I3", "Дебет счета", "s", true},
      {"A4", 1, "n"},
      {"B4", "05.03.2024", "s"},
      {"C4", "0042", "s"},
      {"D4", "Бумага", "s"},
      {"E4", 30, "n"},
      {"G4", 30, "n"},
      {"B5", "05.03.2024", "s"},
      {"C5", "0042", "s"},
      {"D5", "Ручки", "s"},
      {"E5", 50, "n"},
      {"G5", 50, "n"},
      {"A6", 2, "n"},
      {"B6", "06.03.2024", "s"},
      {"C6", "17", "s"},
      {"D6", "ООО Ромашка", "s"},
      {"E6", 20, "n"},
      {"G6", 20, "n"},
      {"D7", "Итого", "s", true},
      {"E7", 120, "n"},
      {"G7", 120, "n"},
      {"A9", "Подотчетное лицо", "s"},
      {"A10", "(подпись)", "s"},
      {"E10", "(расшифровка подписи)", "s"},
  };
  EXPECT_EQ(view["cells"].size(), std::size(expected));
  for (const Expected& e : expected) {
    const Json c = cell(view, e.ref);
    // An ASSERT and not an EXPECT, because the lines below index into the cell and a null has no
    // members to read.
    ASSERT_FALSE(c.is_null()) << e.ref;
    EXPECT_EQ(c["value"], e.value) << e.ref;
    EXPECT_EQ(c["type"], e.type) << e.ref;
    EXPECT_EQ(c["bold"], e.bold) << e.ref;
    EXPECT_EQ(c["number_format"], "General") << e.ref;
  }
  EXPECT_EQ(cell(view, "A1")["size"], 14.0);
  EXPECT_EQ(cell(view, "A1")["horizontal"], "center");
  EXPECT_EQ(cell(view, "A1")["wrap"], false);
  for (const char* ref : {"A3", "E3", "I3"}) {
    EXPECT_EQ(cell(view, ref)["horizontal"], "center") << ref;
    EXPECT_EQ(cell(view, ref)["wrap"], true) << ref;
  }
  for (const char* ref : {"A4", "D4", "D7", "A9", "E10"}) {
    // Null means that the cell carries no horizontal alignment of its own, unlike the centred
    // title and headings.
    EXPECT_TRUE(cell(view, ref)["horizontal"].is_null()) << ref;
    EXPECT_EQ(cell(view, ref)["wrap"], false) << ref;
  }
}

TEST_F(ReverseSheetWriterTest, ThreeItemsRepeatDateAndNumberWithOnePosition) {
  const Json view = written(Json::array({receipt(
      "2024-03-05", "N1", Json::array({item("a", 1), item("b", 2.5), item("c", 3)}), 6.5)}));
  EXPECT_EQ(value(view, "A4"), 1);
  // The position number counts receipts, not rows, so it stands only on a receipt's first row;
  // date and number are repeated on each.
  EXPECT_TRUE(value(view, "A5").is_null());
  EXPECT_TRUE(value(view, "A6").is_null());
  for (const char* row : {"4", "5", "6"}) {
    EXPECT_EQ(value(view, std::string("B") + row), "2024-03-05") << row;
    EXPECT_EQ(value(view, std::string("C") + row), "N1") << row;
  }
  EXPECT_EQ(value(view, "D6"), "c");
  EXPECT_EQ(value(view, "G5"), 2.5);
  EXPECT_EQ(value(view, "D7"), "Итого");
  EXPECT_EQ(value(view, "E7"), 6.5);
}

TEST_F(ReverseSheetWriterTest, SupplierNameOfAReceiptWithoutItems) {
  Json missing = receipt("d", "n", Json::array(), 1);
  missing.erase("supplier_name");
  // Null items, an empty list and a missing "items" field must all give one row for the whole
  // receipt, which keeps the four receipts on rows 4 to 7.
  Json empty = receipt("d", "n", nullptr, 2);
  empty["supplier_name"] = "";
  Json null_name = receipt("d", "n", Json::array(), 3);
  null_name["supplier_name"] = nullptr;
  Json no_items = receipt("d", "n", Json::array(), 4);
  no_items.erase("items");
  const Json view = written(Json::array({missing, empty, null_name, no_items}));
  EXPECT_EQ(value(view, "D4"), "Товары/услуги");  // only a record without the field at all
  EXPECT_TRUE(value(view, "D5").is_null());
  EXPECT_TRUE(value(view, "D6").is_null());
  EXPECT_EQ(value(view, "D7"), "ООО Ромашка");
  EXPECT_EQ(value(view, "A7"), 4);
  // Four rows put the total in row 8: 1 + 2 + 3 + 4 = 10.
  EXPECT_EQ(value(view, "E8"), 10);
}

TEST_F(ReverseSheetWriterTest, MissingAndNullFields) {
  Json bare = Json::object();  // no date, number, supplier, total or items
  // Takes rows 5 and 6, one for each item. The first item has no amount at all, which counts as 0;
  // an amount that is present but null is refused, as RefusesAnAmountThatIsNoNumber shows.
  Json nulls = Json{{"receipt_date", nullptr},
                    {"receipt_number", nullptr},
                    {"total_amount", 5},
                    {"items", Json::array({Json::object(), {{"name", nullptr}, {"amount", 1}}})}};
  const Json view = written(Json::array({bare, nulls}));
  EXPECT_EQ(value(view, "A4"), 1);
  EXPECT_EQ(value(view, "D4"), "Товары/услуги");
  EXPECT_EQ(value(view, "E4"), 0);  // a missing total counts as 0
  EXPECT_EQ(value(view, "A5"), 2);
  EXPECT_EQ(value(view, "E5"), 0);  // a missing item amount counts as 0
  EXPECT_EQ(value(view, "E6"), 1);
  for (const char* ref : {"B4", "C4", "B5", "C5", "D5", "D6"}) {
    EXPECT_TRUE(value(view, ref).is_null()) << ref;
  }
  // The receipt totals 0 and 5 are summed; the item amounts 0 and 1 play no part.
  EXPECT_EQ(value(view, "E7"), 5);
}

TEST_F(ReverseSheetWriterTest, AmountsAreNumbersAndTextIsNeverAFormula) {
  Json r =
      receipt("=TODAY()", "=1+1", Json::array({item("=HYPERLINK(\"x\")", "150.75")}), "150.75");
  const Json view = written(Json::array({r}));
  // openpyxl reports a formula cell as type "f", so "s" shows that a leading "=" was stored as
  // plain text.
  for (const char* ref : {"B4", "C4", "D4"}) EXPECT_EQ(cell(view, ref)["type"], "s") << ref;
  EXPECT_EQ(value(view, "C4"), "=1+1");
  EXPECT_EQ(value(view, "B4"), "=TODAY()");
  EXPECT_EQ(value(view, "D4"), "=HYPERLINK(\"x\")");
  // The amounts were given as the string "150.75" and must arrive as numbers, in the item row 4
  // and in the total row 5 alike.
  for (const char* ref : {"E4", "G4", "E5", "G5"}) {
    EXPECT_EQ(cell(view, ref)["type"], "n") << ref;
    EXPECT_EQ(value(view, ref), 150.75) << ref;
  }
}

TEST_F(ReverseSheetWriterTest, TextWithLineBreaksAndMarkupSurvives) {
  const Json view =
      written(Json::array({receipt("<b>&amp;</b>", "a\tb", Json::array({item("x\ny", 1)}), 1)}));
  // The text already looks escaped. It must come back character for character, neither unescaped
  // once too often nor read as markup.
  EXPECT_EQ(value(view, "B4"), "<b>&amp;</b>");
  EXPECT_EQ(value(view, "C4"), "a\tb");
  EXPECT_EQ(value(view, "D4"), "x\ny");
}

// A workbook has no place for U+FFFE, U+FFFF or bytes that are no UTF-8 (a record read from a
// database edited elsewhere), and a NUL would cut the text short: each becomes U+FFFD, and the
// file stays readable with the rest of the text kept.
TEST_F(ReverseSheetWriterTest, TextAWorkbookCannotHoldBecomesAReplacementCharacter) {
  // The explicit length keeps the NUL and the "f" after it; built from the literal alone, the
  // string would end at "e".
  const std::string nul_inside("e\0f", 3);
  const Json items = Json::array({{{"name", nul_inside}, {"amount", 1}},
                                  {{"name", "g\xFF\xC3(h\xED\xA0\x80i"}, {"amount", 2}},
                                  {{"name", "\xF0\x9F\x98\x80 ёж \xEF\xBF\xBD"}, {"amount", 3}}});
  // The literals are split because a hex escape takes every hex digit that follows: "\xBFb" would
  // be read as one escape.
  const Json readable =
      written(Json::array({receipt("a\xEF\xBF\xBF"
                                   "b",
                                   "c\xEF\xBF\xBE"
                                   "d",
                                   items, 6)}));
  EXPECT_EQ(value(readable, "B4"), "a\uFFFDb");
  EXPECT_EQ(value(readable, "C4"), "c\uFFFDd");
  EXPECT_EQ(value(readable, "D4"), "e\uFFFDf");
  // Each bad byte gets its own replacement: one for FF, one for C3, which lacks its continuation
  // byte, and three for ED A0 80, an encoded surrogate. The "(" after C3 is kept.
  EXPECT_EQ(value(readable, "D5"), "g\uFFFD\uFFFD(h\uFFFD\uFFFD\uFFFDi");
  EXPECT_EQ(value(readable, "D6"), "\U0001F600 ёж \uFFFD");  // valid text passes unchanged
}

TEST(ReverseSheetFromReceipts, RefusesAnAmountThatIsNoNumber) {
  struct Case {
    Json receipts;
    const char* message;
  } cases[] = {
      {Json::array({receipt("d", "n", Json::array({item("a", 1), item("b", nullptr)}), 1)}),
       "Чек 1, позиция 2: сумма не является числом: null"},
      {Json::array({receipt("d", "n", nullptr, 1), receipt("d", "n", nullptr, "12,5")}),
       "Чек 2: сумма не является числом: \"12,5\""},
      {Json::array({receipt("d", "n", Json::array({item("a", 1)}), nullptr)}),
       "Чек 1: сумма не является числом: null"},
      {Json::array({receipt("d", "n", "not a list", 1)}),
       "Чек 1: список позиций не является списком: \"not a list\""},
      {Json::array({receipt("d", "n", Json::array({"text"}), 1)}),
       "Чек 1, позиция 1 не является записью: \"text\""},
  };
  // Messages are compared in full, since they tell the user which receipt and item to correct;
  // both are counted from 1.
  for (const Case& c : cases) {
    try {
      reverse_sheet_from_receipts(c.receipts);
      // Without this, a case that throws nothing would pass unnoticed.
      ADD_FAILURE() << "accepted " << c.receipts.dump();
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(ReverseSheetFileName, UsesTheSafeNumberAndTheDate) {
  struct Case {
    Json report;
    const char* expected;
  } cases[] = {
      {{{"report_number", "12/2024"}}, "Авансовый_отчет_12_2024_20240315.xlsx"},
      {{{"report_number", "АО-7 март"}}, "Авансовый_отчет_АО-7 март_20240315.xlsx"},
      {{{"report_number", ""}}, "Авансовый_отчет__20240315.xlsx"},
      {{{"report_number", nullptr}}, "Авансовый_отчет__20240315.xlsx"},
      {{{"id", "x"}}, "Авансовый_отчет__20240315.xlsx"},
      {{{"report_number", 15}}, "Авансовый_отчет_15_20240315.xlsx"},
  };
  for (const Case& c : cases) {
    // An empty, null or missing number leaves nothing between the two underscores, while the
    // integer 15 is written as its digits.
    EXPECT_EQ(reverse_sheet_file_name(c.report, "20240315"), c.expected) << c.report.dump();
  }
}

TEST_F(ReverseSheetWriterTest, ReplacesAFileOfTheSameNameAndLeavesNothingElse) {
  std::ofstream(folder_ / "out.xlsx") << "old content";
  const Json view = written(Json::array({receipt("d", "n", nullptr, 7)}));
  EXPECT_EQ(value(view, "E4"), 7);
  // One entry means that the old file was replaced and no temporary file stayed beside it.
  EXPECT_EQ(files_in_folder(), 1u);
}

TEST_F(ReverseSheetWriterTest, AFailedRenameLeavesNoTemporaryFile) {
  fs::create_directory(folder_ / "out.xlsx");  // a folder where the file should go
  // Makes the folder non-empty, so that it cannot be replaced as an empty one might be.
  fs::create_directory(folder_ / "out.xlsx" / "inside");
  EXPECT_THROW(written(Json::array({receipt("d", "n", nullptr, 1)})), std::runtime_error);
  // The count does not go into subfolders, so the one entry is the out.xlsx folder itself.
  EXPECT_EQ(files_in_folder(), 1u);
}

}  // namespace
}  // namespace avans::exports
