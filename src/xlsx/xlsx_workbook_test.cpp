/*
 * Builds small workbooks part by part in a scratch folder, opens them with Workbook, edits and
 * saves them, and checks what comes out. Results are judged from several sides: Workbook reads its
 * own output again, the zip entries and their XML are compared as text, and openpyxl reads the
 * saved file through Python, so that an error shared by the reader and the writer here still
 * shows. Most tests start from the same sample sheet, whose cell positions and string indexes the
 * expected values rely on. The refusal tests spoil a valid set of parts in one place and look for
 * the message that names that place.
 */
#include "xlsx/xlsx_workbook.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cerrno>
#include <functional>

#include "common/utf8_path.h"
#include "testing/python_run.h"
#include "testing/scratch_folder.h"
#include "xlsx/xlsx_errors.h"
#include "xlsx/xlsx_test_fixture.h"

namespace avans::xlsx {
namespace {

namespace fs = std::filesystem;
using avans::testing::ScratchFolder;
using testing::entry_text;
using testing::raw_entries;
using testing::WorkbookLayout;

// Row 2 has no element at all and A3 and B3 have a style but no content, so both ways for a cell
// to be empty occur. H3 and H4 share one formula: H4 holds only the group's index, and its text
// has to be derived from H3. Changing a cell here changes the expected values of several tests.
const char kCells[] =
    "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\" s=\"1\"><v>1</v></c>"
    "<c r=\"C1\" t=\"inlineStr\"><is><t>inline</t></is></c><c r=\"D1\"><v>1234.5</v></c>"
    "<c r=\"E1\"><f>SUM(D1:D3)</f><v>1234.5</v></c><c r=\"F1\" t=\"b\"><v>1</v></c>"
    "<c r=\"G1\" t=\"s\"><v>2</v></c></row>"
    "<row r=\"3\" ht=\"30\" customHeight=\"1\"><c r=\"A3\" s=\"1\"/><c r=\"B3\" s=\"1\"/>"
    "<c r=\"H3\" t=\"str\"><f t=\"shared\" ref=\"H3:H4\" si=\"0\">A3&amp;B$1</f><v>x</v></c></row>"
    "<row r=\"4\"><c r=\"H4\" t=\"str\"><f t=\"shared\" si=\"0\"/><v>x</v></c></row>";

WorkbookLayout sample_spec() {
  WorkbookLayout layout;
  layout.sheet_data = kCells;
  // The order is the index that the t="s" cells of kCells refer to: A1 takes item 0, B1 item 1 and
  // G1 item 2. The second item is split into runs and carries a phonetic reading that must stay
  // out of the cell's text; the third holds an escaped carriage return.
  layout.shared = {"<si><t>{{COMPANY_NAME}}</t></si>",
                   "<si><r><rPr><b/></rPr><t>rich </t></r><r><t xml:space=\"preserve\">runs</t></r>"
                   "<rPh sb=\"0\" eb=\"1\"><t>PHONETIC</t></rPh></si>",
                   "<si><t>line_x000D_break</t></si>"};
  // The merge makes A3 the cell that holds the content and B3, A4 and B4 covered cells, which
  // refuse a value.
  layout.after_data = "<mergeCells count=\"1\"><mergeCell ref=\"A3:B4\"/></mergeCells>";
  layout.calc_chain = true;
  return layout;
}

TEST(XlsxWorkbook, RowHeightsAndColumnWidthsAreReadAndAHeightSetIsSavedAsTheRowsOwn) {
  ScratchFolder dir{"xlsx"};
  WorkbookLayout layout = sample_spec();
  // The one col element spans columns 2 to 4, so column 3 takes its width of 1.43 while column 5
  // lies outside it and falls back to 8.43, the usual default width in Excel.
  layout.before_data =
      "<sheetFormatPr defaultRowHeight=\"16.5\"/><cols><col min=\"2\" max=\"4\" width=\"1.43\" "
      "customWidth=\"1\"/></cols>";
  testing::write_zip(dir / "in.xlsx", testing::workbook_parts(layout));
  Workbook wb(dir / "in.xlsx");
  auto& sheet = wb.active_sheet();
  EXPECT_EQ(sheet.row_height(3), 30);
  EXPECT_EQ(sheet.row_height(1), 16.5);  // no height of its own: the sheet's default
  EXPECT_EQ(sheet.column_width(3), 1.43);
  EXPECT_EQ(sheet.column_width(5), 8.43);
  sheet.set_row_height(1, 34.5);
  sheet.set_row_height(2, 44);  // a row without an element gets one, in row order
  sheet.set_row_height(3, 12);
  // Both ends of the range are tried: a height of 0 and one of 410, just above the 409 points that
  // Excel allows for a row.
  EXPECT_THROW(sheet.set_row_height(5, 0), XlsxError);
  EXPECT_THROW(sheet.set_row_height(5, 410), XlsxError);
  wb.save(dir / "out.xlsx");
  const auto py = avans::testing::run_python(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print([ws.row_dimensions[r].height for r in (1, 2, 3, 4)], ws["A1"].value)
)",
                                             {path_to_utf8(dir / "out.xlsx")});
  ASSERT_EQ(py.status, 0) << py.output;
  // Row 4 has an element but no height, so openpyxl gives None for it: setting the heights of its
  // neighbours must not give it one. The 12.0 shows that the 30 row 3 had before is replaced.
  EXPECT_EQ(py.output, "[34.5, 44.0, 12.0, None] {{COMPANY_NAME}}\n");
}

TEST(XlsxWorkbook, ReadsEveryKindOfCell) {
  ScratchFolder dir{"xlsx"};
  testing::write_zip(dir / "in.xlsx", testing::workbook_parts(sample_spec()));
  Workbook wb(dir / "in.xlsx");
  auto& sheet = wb.active_sheet();
  EXPECT_EQ(sheet.name(), "Sheet1");
  // Row 4 and column 8 both come from H4, the last cell of the shared formula.
  EXPECT_EQ(sheet.max_row(), 4);
  EXPECT_EQ(sheet.max_column(), 8);

  // A formula cell gives its formula, not its cached result: E1 reads as "SUM(D1:D3)" although
  // 1234.5 is stored beside it. H4 lies one row below H3, so the shared "A3&B$1" becomes "A4&B$1":
  // the relative row moves by one and the row fixed with $ stays. Row 2, which has no element, and
  // A3, which has only a style, both read as empty.
  const struct {
    int row, column;
    CellKind kind;
    const char* text;
  } cases[] = {
      {1, 1, CellKind::kText, "{{COMPANY_NAME}}"},
      {1, 2, CellKind::kText, "rich runs"},
      {1, 3, CellKind::kText, "inline"},
      {1, 4, CellKind::kNumber, "1234.5"},
      {1, 5, CellKind::kFormula, "SUM(D1:D3)"},
      {1, 6, CellKind::kBoolean, "1"},
      {1, 7, CellKind::kText, "line\rbreak"},
      {3, 1, CellKind::kEmpty, ""},
      {2, 1, CellKind::kEmpty, ""},
      {3, 8, CellKind::kFormula, "A3&B$1"},
      {4, 8, CellKind::kFormula, "A4&B$1"},
  };
  for (const auto& c : cases) {
    const auto v = sheet.value(c.row, c.column);
    EXPECT_EQ(v.kind, c.kind) << c.row << "," << c.column;
    EXPECT_EQ(v.text, c.text) << c.row << "," << c.column;
  }
  EXPECT_EQ(sheet.value(1, 4).number, 1234.5);
  // The top left cell of a merge is not covered, only the rest of it is; A5 lies just below A3:B4.
  EXPECT_FALSE(sheet.is_covered(3, 1));
  EXPECT_TRUE(sheet.is_covered(3, 2));
  EXPECT_TRUE(sheet.is_covered(4, 1));
  EXPECT_FALSE(sheet.is_covered(5, 1));
}

// A row's cells are its elements of local name "c", prefixed or not, whatever stands between
// them: text, a comment, an instruction, another element of a name that starts alike.
TEST(XlsxWorkbook, FindsTheCellsOfARowAmongOtherNodes) {
  ScratchFolder dir{"xlsx"};
  testing::WorkbookLayout layout;
  layout.sheet_data =
      "<row r=\"1\"><?c not a cell?><!-- c --><extra/>"
      "<x:c xmlns:x=\"urn:x\" r=\"B1\"><x:v>2</x:v></x:c> <c r=\"C1\"><v>3</v></c>"
      "<?c not a cell?><cc r=\"D1\"><v>4</v></cc><c r=\"E1\"><v>5</v></c></row>"
      "<row r=\"2\"><x:c xmlns:x=\"urn:x\" r=\"A2\"><x:v>6</x:v></x:c></row>";
  testing::write_zip(dir / "in.xlsx", testing::workbook_parts(layout));
  Workbook wb(dir / "in.xlsx");
  const auto& sheet = wb.active_sheet();
  // The "cc" element at D1 is no cell although its name starts with c, so D1 is missing from the
  // list and reads as empty, while the prefixed cells at B1 and A2 count like plain ones.
  EXPECT_EQ(sheet.content_cell_refs(), (std::vector<CellRef>{{1, 2}, {1, 3}, {1, 5}, {2, 1}}));
  EXPECT_EQ(sheet.value(1, 2).text, "2");
  EXPECT_EQ(sheet.value(1, 4).kind, CellKind::kEmpty);
  EXPECT_EQ(sheet.value(2, 1).text, "6");
}

// A damaged file that calls a part the workbook uses a calculation chain (by its content type or
// by a chain relationship) keeps that part: the saved copy once lost its only sheet.
TEST(XlsxWorkbook, NeverDropsAUsedPartAsTheCalculationChain) {
  // Only the tail of a content type, put in place of the sheet's own tail, so the rest of the
  // declaration stays valid.
  const std::string chain_type = "spreadsheetml.calcChain+xml";
  const struct {
    const char* what;
    std::string part, from, to;
  } cases[] = {
      {"the sheet typed as a chain", "[Content_Types].xml", "spreadsheetml.worksheet+xml",
       chain_type},
      {"a chain relationship to the styles", "xl/_rels/workbook.xml.rels", "</Relationships>",
       "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
       "relationships/calcChain\" Target=\"styles.xml\"/></Relationships>"},
  };
  for (const auto& c : cases) {
    ScratchFolder dir{"xlsx"};
    WorkbookLayout layout;
    layout.sheet_data = "<row r=\"1\"><c r=\"A1\"><v>7</v></c></row>";
    auto parts = testing::workbook_parts(layout);
    for (auto& [name, text] : parts) {
      // If the fixture's text no longer holds `from`, find gives npos and replace throws, so a
      // case cannot pass without its damage having been made.
      if (name == c.part) text.replace(text.find(c.from), c.from.size(), c.to);
    }
    testing::write_zip(dir / "in.xlsx", parts);
    {
      Workbook wb(dir / "in.xlsx");
      wb.active_sheet().set_text(2, 1, "x");
      wb.save(dir / "out.xlsx");
    }
    const auto after = raw_entries(dir / "out.xlsx");
    EXPECT_EQ(after.count("xl/worksheets/sheet1.xml"), 1u) << c.what;
    EXPECT_EQ(after.count("xl/styles.xml"), 1u) << c.what;
    // Presence in the zip is not enough: the sheet must also still be found from the workbook,
    // which opening the copy again shows.
    Workbook again(dir / "out.xlsx");
    EXPECT_EQ(again.active_sheet().value(1, 1).text, "7") << c.what;
  }
}

TEST(XlsxWorkbook, SavesOnlyEditedPartsAndDropsTheCalculationChain) {
  ScratchFolder dir{"xlsx"};
  auto parts = testing::workbook_parts(sample_spec());
  // Stands for a part that the workbook has no use for. It need not be a real image, since its
  // bytes are only carried over.
  parts.emplace_back("xl/media/image1.png", std::string("\x89PNG not really", 15));
  testing::write_zip(dir / "in.xlsx", parts);
  {
    Workbook wb(dir / "in.xlsx");
    auto& sheet = wb.active_sheet();
    // Each edit aims at one risk: text that looks like a formula, a row that does not exist yet
    // (2), a number that needs 17 digits to read back equal, spaces at both ends of a text, and a
    // cleared cell that must keep its style.
    sheet.set_text(1, 1, "=SUM(D1) is text");
    sheet.set_number(1, 4, std::int64_t{5000});
    sheet.set_number(2, 3, 0.1 + 0.2);
    sheet.set_text(1, 9, "  spaced  ");
    sheet.clear(1, 2);
    sheet.set_formula(1, 5, "SUM(D1:D9)");
    // B3 lies under the merge A3:B4, where a value would be stored but not shown.
    EXPECT_THROW(sheet.set_text(3, 2, "covered"), XlsxError);
    wb.save(dir / "out.xlsx");
  }
  const auto before = raw_entries(dir / "in.xlsx");
  const auto after = raw_entries(dir / "out.xlsx");
  EXPECT_EQ(after.count("xl/calcChain.xml"), 0u);
  for (const char* same :
       {"xl/styles.xml", "xl/sharedStrings.xml", "_rels/.rels", "xl/media/image1.png"}) {
    EXPECT_EQ(before.at(same), after.at(same)) << same;
  }
  EXPECT_NE(before.at("xl/worksheets/sheet1.xml"), after.at("xl/worksheets/sheet1.xml"));
  EXPECT_EQ(entry_text(dir / "out.xlsx", "[Content_Types].xml").find("calcChain"),
            std::string::npos);
  EXPECT_EQ(entry_text(dir / "out.xlsx", "xl/_rels/workbook.xml.rels").find("calcChain"),
            std::string::npos);
  // With the chain gone, this flag makes Excel compute the formulas on load instead of trusting
  // the cached results.
  EXPECT_NE(entry_text(dir / "out.xlsx", "xl/workbook.xml").find("fullCalcOnLoad=\"1\""),
            std::string::npos);
  const std::string sheet_xml = entry_text(dir / "out.xlsx", "xl/worksheets/sheet1.xml");
  // Cells stay in column order, mergeCells after sheetData.
  EXPECT_LT(sheet_xml.find("r=\"G1\""), sheet_xml.find("r=\"I1\""));
  // Row 2 was created by the edit and has to stand before row 3, since rows must ascend in the
  // file.
  EXPECT_LT(sheet_xml.find("r=\"C2\""), sheet_xml.find("r=\"A3\""));
  EXPECT_LT(sheet_xml.find("</sheetData>"), sheet_xml.find("<mergeCells"));

  Workbook back(dir / "out.xlsx");
  auto& sheet = back.active_sheet();
  EXPECT_EQ(sheet.value(1, 1).kind, CellKind::kText);
  EXPECT_EQ(sheet.value(1, 1).text, "=SUM(D1) is text");
  EXPECT_EQ(sheet.value(1, 4).text, "5000");
  EXPECT_EQ(sheet.value(2, 3).number, 0.1 + 0.2);
  EXPECT_EQ(sheet.value(1, 9).text, "  spaced  ");
  EXPECT_EQ(sheet.value(1, 2).kind, CellKind::kEmpty);
  EXPECT_EQ(sheet.value(1, 5).text, "SUM(D1:D9)");

  // Python chains the comparison of the styles: B1 must have the style of A3, and that style must
  // differ from A1's. It proves that clear() removed only the content of B1, as both cells had
  // style 1 and A1 had none.
  const auto py = avans::testing::run_python(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
a1, b1, d1, e1 = ws["A1"], ws["B1"], ws["D1"], ws["E1"]
print(a1.data_type, repr(a1.value), b1.value, b1.style_id == ws["A3"].style_id != a1.style_id,
      d1.value, e1.value, repr(ws["I1"].value), ws["C2"].value,
      [str(r) for r in ws.merged_cells.ranges], ws.row_dimensions[3].height)
)",
                                             {path_to_utf8(dir / "out.xlsx")});
  EXPECT_EQ(py.status, 0) << py.output;
  EXPECT_EQ(py.output,
            "s '=SUM(D1) is text' None True 5000 =SUM(D1:D9) '  spaced  ' 0.30000000000000004 "
            "['A3:B4'] 30.0\n");
}

TEST(XlsxWorkbook, InsertsRowsMovingEverythingBelow) {
  WorkbookLayout layout;
  // Rows are inserted at 3, so row 2 is the pattern for the new rows and rows 3 and 5 move to 5
  // and 7. The formula in D3 refers both to rows that stay and to one that moves, and A5 names its
  // own sheet in a reference, which has to be followed as well.
  layout.sheet_data =
      "<row r=\"2\" ht=\"20\" customHeight=\"1\"><c r=\"A2\" s=\"1\" t=\"inlineStr\"><is><t>row"
      "</t></is></c><c r=\"B2\" s=\"1\"/><c r=\"D2\"><v>1</v></c></row>"
      "<row r=\"3\" ht=\"40\" customHeight=\"1\"><c r=\"A3\" t=\"inlineStr\"><is><t>below</t>"
      "</is></c><c r=\"D3\"><f>SUM(D1:D2)+D3</f></c></row>"
      "<row r=\"5\"><c r=\"A5\"><f>Sheet1!A3&amp;A2</f></c></row>";
  // Each construct has one part above the insertion and one that moves: the merges B2:C2 and
  // A3:C4, the areas D2 and A3:A5, and the page breaks after rows 1 and 3.
  layout.after_data =
      "<mergeCells count=\"2\"><mergeCell ref=\"B2:C2\"/><mergeCell ref=\"A3:C4\"/></mergeCells>"
      "<conditionalFormatting sqref=\"A3:A5 D2\"><cfRule type=\"expression\" priority=\"1\">"
      "<formula>A3&gt;0</formula></cfRule></conditionalFormatting>"
      "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
      "footer=\"0.3\"/><rowBreaks count=\"2\" manualBreakCount=\"2\"><brk id=\"1\" max=\"16383\" "
      "man=\"1\"/><brk id=\"3\" max=\"16383\" man=\"1\"/></rowBreaks>";
  // The print area starts above the insertion and ends below it, so it has to grow from row 5 to
  // row 7. The other name ends at row 2, just above the insertion.
  layout.defined_names =
      "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">Sheet1!$A$1:$D$5"
      "</definedName><definedName name=\"receipt_rows\">Sheet1!$A$2:$D$2</definedName>";
  ScratchFolder dir{"xlsx"};
  testing::write_zip(dir / "in.xlsx", testing::workbook_parts(layout));
  {
    Workbook wb(dir / "in.xlsx");
    const auto table = wb.defined_range("receipt_rows");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->sheet, "Sheet1");
    EXPECT_EQ(table->range, (CellRange{{2, 1}, {2, 4}}));
    wb.insert_rows(3, 2);
    // A name that ends above the inserted rows is not extended by insert_rows, so whoever wants
    // the new rows 3 and 4 in it sets the range anew, here to A2:D4.
    wb.set_defined_range("receipt_rows", {"Sheet1", {{2, 1}, {4, 4}}});
    auto& sheet = wb.active_sheet();
    EXPECT_EQ(sheet.value(5, 1).text, "below");
    EXPECT_TRUE(sheet.is_covered(3, 3));  // the new row copies B2:C2
    EXPECT_TRUE(sheet.is_covered(6, 1));  // A3:C4 moved to A5:C6
    // D1:D2 ends above row 3 and keeps its text, while D3 becomes D5: only references to moved
    // rows change.
    EXPECT_EQ(sheet.value(5, 4).text, "SUM(D1:D2)+D5");
    EXPECT_EQ(sheet.value(7, 1).text, "Sheet1!A5&A2");
    EXPECT_EQ(sheet.max_row(), 7);
    wb.save(dir / "out.xlsx");
  }
  const std::string sheet_xml = entry_text(dir / "out.xlsx", "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet_xml.find("sqref=\"A5:A7 D2\""), std::string::npos) << sheet_xml;
  EXPECT_NE(sheet_xml.find("<formula>A5&gt;0</formula>"), std::string::npos);
  EXPECT_NE(sheet_xml.find("<brk id=\"1\""), std::string::npos);
  EXPECT_NE(sheet_xml.find("<brk id=\"5\""), std::string::npos);
  const std::string workbook_xml = entry_text(dir / "out.xlsx", "xl/workbook.xml");
  EXPECT_NE(workbook_xml.find("Sheet1!$A$1:$D$7"), std::string::npos) << workbook_xml;
  EXPECT_NE(workbook_xml.find("Sheet1!$A$2:$D$4"), std::string::npos);

  const auto py = avans::testing::run_python(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(sorted(str(r) for r in ws.merged_cells.ranges))
print([ws.row_dimensions[r].height for r in (2, 3, 4, 5)])
print(ws["A3"].style_id == ws["A2"].style_id, ws["A3"].value, ws["A5"].value, ws["D5"].value)
print(str(ws.print_area).endswith("$A$1:$D$7']"))
)",
                                             {path_to_utf8(dir / "out.xlsx")});
  EXPECT_EQ(py.status, 0) << py.output;
  // B2:C2 is repeated in both new rows and A3:C4 has moved whole to A5:C6. Rows 3 and 4 have the
  // height of 20 from row 2, and the old row 3 took its 40 along to row 5. A3 has the style of A2
  // but no value.
  EXPECT_EQ(py.output,
            "['A5:C6', 'B2:C2', 'B3:C3', 'B4:C4']\n[20.0, 20.0, 20.0, 40.0]\n"
            "True None below =SUM(D1:D2)+D5\nTrue\n");
}

// A pattern row of bare styled cells is copied as it is; one with content gives only places and
// styles. Both give the same XML, and a written cell of a new row keeps its style.
TEST(XlsxWorkbook, NewRowsHoldThePatternsPlacesAndStylesOnly) {
  // The two patterns differ only in content: A2 keeps its style and C2 has none in either, so one
  // expected text serves both.
  const std::string plain =
      "<row r=\"2\" spans=\"1:3\" ht=\"20\" customHeight=\"1\"><c r=\"A2\" s=\"1\"/>"
      "<c r=\"C2\"/></row>";
  const std::string with_content =
      "<row r=\"2\" spans=\"1:3\" ht=\"20\" customHeight=\"1\"><c r=\"A2\" s=\"1\" "
      "t=\"inlineStr\"><is><t>x</t></is></c><c r=\"C2\"><v>1</v></c></row>";
  for (const std::string& pattern : {plain, with_content}) {
    WorkbookLayout layout;
    layout.sheet_data = pattern + "<row r=\"3\"><c r=\"A3\"><v>7</v></c></row>";
    ScratchFolder dir{"xlsx"};
    testing::write_zip(dir / "in.xlsx", testing::workbook_parts(layout));
    {
      Workbook wb(dir / "in.xlsx");
      wb.insert_rows(3, 2);
      wb.active_sheet().set_number(4, 1, std::int64_t{5});
      wb.save(dir / "out.xlsx");
    }
    const std::string xml = entry_text(dir / "out.xlsx", "xl/worksheets/sheet1.xml");
    // The spans attribute of the pattern is not carried over, and r stands last in the new rows
    // because it is written after the copied attributes. A4 got its 5 and still has style 1; the
    // old row 3 is now row 5 with its 7.
    EXPECT_NE(xml.find("<row ht=\"20\" customHeight=\"1\" r=\"3\"><c r=\"A3\" s=\"1\"/>"
                       "<c r=\"C3\"/></row><row ht=\"20\" customHeight=\"1\" r=\"4\">"
                       "<c r=\"A4\" s=\"1\"><v>5</v></c><c r=\"C4\"/></row><row r=\"5\">"
                       "<c r=\"A5\"><v>7</v></c></row>"),
              std::string::npos)
        << xml;
  }
}

TEST(XlsxWorkbook, RefusesWhatIsNotAWorkbookClearly) {
  ScratchFolder dir{"xlsx"};
  std::ofstream(dir / "text.xlsx") << "not a zip at all";
  auto broken_xml = testing::workbook_parts(sample_spec());
  // Index 4 is the sheet in the list that workbook_parts returns; the message expected below names
  // it. A change to the order of the fixture's parts has to be followed here and in the test of
  // hostile files.
  broken_xml[4].second = "<worksheet><sheetData><row></sheetData>";
  testing::write_zip(dir / "broken_xml.xlsx", broken_xml);
  auto no_sheet = testing::workbook_parts(sample_spec());
  no_sheet.erase(no_sheet.begin() + 4);
  testing::write_zip(dir / "no_sheet.xlsx", no_sheet);
  // A sound zip with no workbook in it must give the same message as a file that is no zip. The
  // file missing.xlsx of the table is deliberately never written.
  testing::write_zip(dir / "plain.zip", {{"readme.txt", "hello"}});

  const struct {
    const char* file;
    const char* message_part;
  } cases[] = {
      {"text.xlsx", "не является книгой Excel"},
      {"broken_xml.xlsx", "xl/worksheets/sheet1.xml"},
      {"no_sheet.xlsx", "нет части «xl/worksheets/sheet1.xml»"},
      {"plain.zip", "не является книгой Excel"},
      {"missing.xlsx", "missing.xlsx"},
  };
  for (const auto& c : cases) {
    try {
      Workbook wb(dir / c.file);
      ADD_FAILURE() << c.file << " opened";
    } catch (const XlsxError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos)
          << c.file << ": " << e.what();
    }
  }
}

// A template is the user's own file: one made to exhaust memory, or to plant a trap for whoever
// unpacks or reads the saved copy, is refused at open, under the program's own limits.
TEST(XlsxWorkbook, RefusesHostileWorkbooksAtOpen) {
  ScratchFolder dir{"xlsx"};
  // Puts the DOCTYPE right behind the XML declaration, where it is legal, so the part is refused
  // for the DOCTYPE and not for broken XML. The part given must have a declaration.
  const auto with_doctype = [](std::string xml) {
    return xml.insert(xml.find("?>") + 2, "<!DOCTYPE x [<!ENTITY e \"e\">]>");
  };
  // `edit` changes the parts before they are zipped and `after` changes the finished zip. The two
  // DOCTYPE cases cover different paths: the workbook part is parsed on opening, while the styles
  // are only copied and have to be scanned.
  const struct {
    const char* file;
    std::function<void(testing::Parts&)> edit;
    std::function<void(const fs::path&)> after;
    const char* message_part;
  } cases[] = {
      {"up.xlsx", [](auto& p) { p.emplace_back("../../x", "x"); }, nullptr,
       "имя части «../../x» выводит из папки книги"},
      {"absolute.xlsx", [](auto& p) { p.emplace_back("/abs/y", "y"); }, nullptr,
       "имя части «/abs/y» задает абсолютный путь"},
      {"backslashes.xlsx", [](auto& p) { p.emplace_back("..\\..\\z", "z"); }, nullptr,
       "имя части «..\\..\\z» выводит из папки книги"},
      {"parsed_doctype.xlsx", [&](auto& p) { p[2].second = with_doctype(p[2].second); }, nullptr,
       "часть «xl/workbook.xml» содержит объявление DOCTYPE"},
      {"copied_doctype.xlsx", [&](auto& p) { p[5].second = with_doctype(p[5].second); }, nullptr,
       "часть «xl/styles.xml» содержит объявление DOCTYPE"},
      // 20 MiB of zeros in 20 KB, in a part nobody reads.
      {"bomb.xlsx", nullptr,
       [](const fs::path& f) { testing::add_zero_entry(f, "xl/media/big.bin", 20 << 20); },
       "часть «xl/media/big.bin» сжата более чем в 200 раз"},
      // An entry that says it holds 300 MiB is refused before it is inflated.
      {"declared_huge.xlsx", nullptr,
       [](const fs::path& f) {
         // 300u << 20 is 300 MiB, above the limit of 256 MiB; only the declared size is changed,
         // the styles themselves stay small.
         testing::patch_declared(f, "xl/styles.xml", 300u << 20, std::nullopt);
       },
       "часть «xl/styles.xml» в распакованном виде больше 256 МиБ"},
  };
  for (const auto& c : cases) {
    auto parts = testing::workbook_parts(sample_spec());
    if (c.edit) c.edit(parts);
    testing::write_zip(dir / c.file, parts);
    if (c.after) c.after(dir / c.file);
    try {
      Workbook wb(dir / c.file);
      ADD_FAILURE() << c.file << " opened";
    } catch (const XlsxError& e) {
      // The whole beginning of the message is compared, so that the file's name and the reason
      // both have to reach the user.
      EXPECT_NE(std::string(e.what()).find(std::string("«") + c.file +
                                           "» повреждена или слишком велика: " + c.message_part),
                std::string::npos)
          << c.file << ": " << e.what();
    }
  }
}

// The permission refusal itself is in xlsx_workbook_linux_test.cpp.
TEST(XlsxWorkbook, TellsAPermissionRefusalFromOtherSaveFailures) {
  ScratchFolder dir{"xlsx"};
  testing::write_zip(dir / "in.xlsx", testing::workbook_parts(sample_spec()));
  Workbook wb(dir / "in.xlsx");
  // The inner handler takes SaveRefusedError out first, so only another XlsxError can satisfy the
  // outer check.
  EXPECT_THROW(
      {
        try {
          wb.save(dir / "no-such-folder" / "out.xlsx");
        } catch (const SaveRefusedError&) {
          ADD_FAILURE() << "a missing folder is no permission refusal";
        }
      },
      XlsxError);
  // An existing file of that name is replaced, and no temporary file stays behind.
  std::ofstream(dir / "out.xlsx") << "old";
  wb.save(dir / "out.xlsx");
  // Opening the result shows that a complete workbook took the place of the old text.
  Workbook back(dir / "out.xlsx");
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 2);  // in.xlsx and out.xlsx
}

}  // namespace
}  // namespace avans::xlsx
