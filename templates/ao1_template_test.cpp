// Checks the shipped template.xlsx, as another program reads it, against what the template
// export relies on: the placeholders, the fixed cells, the expense table and its defined name,
// the tear-off row, and the print setup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "exports/openpyxl_readback.h"

namespace avans {
namespace {

struct Cell {
  int row, col;
};

struct Range {
  Cell first, last;
  bool contains(Cell c) const {
    return c.row >= first.row && c.row <= last.row && c.col >= first.col && c.col <= last.col;
  }
};

Cell parse_cell(const std::string& ref) {
  Cell c{0, 0};
  size_t i = 0;
  for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z'; ++i)
    c.col = c.col * 26 + (ref[i] - 'A' + 1);
  c.row = std::stoi(ref.substr(i));
  return c;
}

std::string cell_ref(Cell c) {
  std::string letters;
  for (int n = c.col; n > 0; n = (n - 1) / 26)
    letters.insert(letters.begin(), char('A' + (n - 1) % 26));
  return letters + std::to_string(c.row);
}

class ShippedTemplate : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* dist = std::getenv("AVANS_DIST_DIR");
    ASSERT_NE(dist, nullptr) << "AVANS_DIST_DIR is not set";
    view_ = new Json(exports::openpyxl_readback(std::filesystem::path(dist) / "template.xlsx"));
    for (const Json& m : (*view_)["merges"]) {
      const std::string text = m;
      const size_t colon = text.find(':');
      merges_.push_back({parse_cell(text.substr(0, colon)), parse_cell(text.substr(colon + 1))});
    }
  }
  static void TearDownTestSuite() { delete view_; }

  // The text of a cell, or nothing when it holds no value.
  static std::optional<std::string> text(Cell c) {
    const Json& cells = (*view_)["cells"];
    auto it = cells.find(cell_ref(c));
    if (it == cells.end() || !(*it)["value"].is_string()) return std::nullopt;
    return (*it)["value"].get<std::string>();
  }

  // Whether a write to `c` lands: the cell is ordinary or the top-left of its merged range.
  static bool writable(Cell c) {
    return std::none_of(merges_.begin(), merges_.end(), [&](const Range& r) {
      return r.contains(c) && !(r.first.row == c.row && r.first.col == c.col);
    });
  }

  static Json* view_;
  static std::vector<Range> merges_;
};
Json* ShippedTemplate::view_ = nullptr;
std::vector<Range> ShippedTemplate::merges_;

constexpr int kTearOffRow = 83;
constexpr int kTableFirst = 63, kTableLast = 77;

// Exactly the placeholders the form fills: a misspelt one would be printed as it stands.
TEST_F(ShippedTemplate, HoldsThePlaceholdersItFills) {
  const std::set<std::string> expected = {
      "{{COMPANY_NAME}}",
      "{{COMPANY_OKPO}}",
      "{{COMPANY_DETAILS}}",
      "{{REPORT_NUMBER}}",
      "{{REPORT_DATE}}",
      "{{EMPLOYEE_NAME_GENITIVE}}",
      "{{EMPLOYEE_SHORT_NAME}}",
      "{{EMPLOYEE_POSITION}}",
      "{{SUBDIVISION}}",
      "{{EMPLOYEE_PERSONNEL}}",
      "{{EXPENSE_PURPOSE}}",
      "{{ADVANCE_SUM}}",
      "{{TOTAL_SUM}}",
      "{{BALANCE_SUM}}",
      "{{OVERSPEND_SUM}}",
      "{{DIRECTOR_POSITION}}",
      "{{DIRECTOR_SHORT_NAME}}",
      "{{CHIEF_ACCOUNTANT_SHORT_NAME}}",
      "{{ACCOUNTANT_SHORT_NAME}}",
      "{{DAY}}",
      "{{MONTH}}",
      "{{YEAR_SHORT}}",
      "{{TOTAL_KOP}}",
      "{{TOTAL_WORDS_CAP}}",
      "{{RECEIPT_COUNT}}",
      "{{ACCEPTED_SUM}}",
      "{{ACCEPTED_RUB}}",
      "{{ACCEPTED_KOP}}",
      "{{ACCEPTED_WORDS_CAP}}",
      "{{ENTRY_CREDIT}}",
      "{{ENTRY_TOTAL}}",
  };
  std::set<std::string> found;
  const std::regex placeholder("\\{\\{[A-Z_]+\\}\\}");
  for (const auto& [ref, cell] : (*view_)["cells"].items()) {
    if (!cell["value"].is_string()) continue;
    const std::string value = cell["value"];
    for (std::sregex_iterator it(value.begin(), value.end(), placeholder), end; it != end; ++it) {
      found.insert(it->str());
    }
  }
  EXPECT_EQ(found, expected);
}

// Every amount of the form is a number shown as money; the money placeholders stand alone in
// their cells, so that the export turns each into a number.
TEST_F(ShippedTemplate, MoneyCellsAreFormattedAsMoney) {
  const Json& cells = (*view_)["cells"];
  int alone = 0;
  for (const auto& [ref, cell] : cells.items()) {
    if (!cell["value"].is_string()) continue;
    const std::string value = cell["value"];
    if (value.size() > 6 && value.compare(value.size() - 6, 6, "_SUM}}") == 0 &&
        value.rfind("{{", 0) == 0) {
      ++alone;
      EXPECT_EQ(cell["number_format"], "#,##0.00") << ref;
    }
  }
  EXPECT_EQ(alone, 7);  // the advance table's five amounts and the two totals of the table
  EXPECT_EQ(cells["U34"]["value"], "{{BALANCE_SUM}}");
  EXPECT_EQ(cells["U35"]["value"], "{{OVERSPEND_SUM}}");
  EXPECT_EQ(cells["BB6"]["value"], "{{COMPANY_OKPO}}");
}

TEST_F(ShippedTemplate, FixedCellsAreWritableAndHoldTheirPlaceholders) {
  struct Fixed {
    Cell cell;
    const char* placeholder;
  } fixed[] = {
      {{11, 36}, "{{ACCEPTED_RUB}}"},
      {{11, 50}, "{{ACCEPTED_KOP}}"},
      {{16, 39}, "{{DAY}}"},
      {{16, 42}, "{{MONTH}}"},
      {{16, 52}, "{{YEAR_SHORT}}"},
      {{kTearOffRow, 38}, "{{DAY}}"},
      {{kTearOffRow, 41}, "{{MONTH}}"},
      {{kTearOffRow, 51}, "{{YEAR_SHORT}}"},
  };
  for (const Fixed& f : fixed) {
    EXPECT_TRUE(writable(f.cell)) << cell_ref(f.cell);
    EXPECT_EQ(text(f.cell), f.placeholder) << cell_ref(f.cell);
  }
}

// The bookkeeping entry's eight lines beside the advance table: an account and its sum as
// money on each, the credit account and the entry's total on the first.
TEST_F(ShippedTemplate, TheEntryBlockHoldsEightLines) {
  const Json& cells = (*view_)["cells"];
  for (int line = 1; line <= 8; ++line) {
    const std::string row = std::to_string(27 + line), n = std::to_string(line);
    EXPECT_EQ(cells["AD" + row]["value"], "{{ENTRY_DEBIT_" + n + "}}") << row;
    EXPECT_EQ(cells["AL" + row]["value"], "{{ENTRY_SUM_" + n + "}}") << row;
    EXPECT_EQ(cells["AL" + row]["number_format"], "#,##0.00") << row;
    EXPECT_TRUE(writable({27 + line, 30}) && writable({27 + line, 38})) << row;
  }
  EXPECT_EQ(cells["AT28"]["value"], "{{ENTRY_CREDIT}}");
  EXPECT_EQ(cells["BA28"]["value"], "{{ENTRY_TOTAL}}");
  EXPECT_EQ(cells["BA28"]["number_format"], "#,##0.00");
}

TEST_F(ShippedTemplate, ExpenseTableTakesTheReceiptRows) {
  EXPECT_EQ((*view_)["defined_names"]["receipt_rows"], "'АО-1'!$A$63:$BH$77");
  const int starts[] = {1, 6, 11, 16, 25, 37};
  for (int row = kTableFirst; row <= kTableLast; ++row) {
    for (int col : starts) EXPECT_TRUE(writable({row, col})) << cell_ref({row, col});
    // Empty, so the export's clearing of up to 15 rows takes nothing of the form with it.
    for (int col = 1; col <= 49; ++col) EXPECT_FALSE(text({row, col})) << cell_ref({row, col});
  }
  // No merged range reaches from the table into the rows around it.
  for (const Range& r : merges_) {
    const bool touches = r.last.row >= kTableFirst && r.first.row <= kTableLast;
    if (touches) {
      EXPECT_TRUE(r.first.row >= kTableFirst && r.last.row <= kTableLast)
          << cell_ref(r.first) << ":" << cell_ref(r.last);
    }
  }
  EXPECT_EQ(text({kTableLast + 1, 16}), "Итого");
}

TEST_F(ShippedTemplate, TearOffRowIsTheFirstReceiptRowInItsWindow) {
  std::optional<int> found;
  for (int row = 70; row <= 84 && !found; ++row) {
    if (auto t = text({row, 1}); t && t->find("асписк") != std::string::npos) found = row;
  }
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, kTearOffRow);
  EXPECT_GT(*found, kTableLast);
  EXPECT_EQ(text({kTearOffRow, 1}).value_or("").rfind("Расписка", 0), 0u);
}

TEST_F(ShippedTemplate, PrintsOnA4FitToWidthWithTheReverseSideOnItsOwnPage) {
  const Json& print = (*view_)["print"];
  EXPECT_EQ(print["paper_size"], 9);
  EXPECT_EQ(print["orientation"], "portrait");
  EXPECT_EQ(print["fit_to_page"], true);
  EXPECT_EQ(print["fit_to_width"], 1);
  EXPECT_EQ(print["fit_to_height"], 0);
  EXPECT_EQ(print["row_breaks"], Json::array({54}));
  EXPECT_EQ(text({55, 33}), "Оборотная сторона формы № АО-1");
  EXPECT_EQ((*view_)["sheets"], Json::array({"АО-1"}));
}

}  // namespace
}  // namespace avans
