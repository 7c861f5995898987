// Prints the shipped АО-1 form, filled by the template export, the way an accountant would:
// LibreOffice turns the workbook into a PDF and poppler turns each page into a PNG, kept in the
// build folder's form-renders/ for a person to look at. The test reads the printed text back
// and checks what a signed form needs: every amount where it belongs, shown as money, nothing
// cut off into "###", no placeholder left, the reverse side and the tear-off part on their page.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/json_text.h"
#include "common/record_id.h"
#include "exports/form_lines.h"
#include "exports/name_cases.h"
#include "exports/openpyxl_readback.h"
#include "exports/template_export.h"
#include "store/company.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/reports.h"
#include "testing/python_run.h"
#include "testing/scratch_folder.h"
#include "testing/scratch_user.h"

namespace avans {
namespace {
namespace fs = std::filesystem;

// Copies the workbook argv[1] to argv[2]/<argv[3]>.xlsx and prints it to <argv[3]>.pdf and
// <argv[3]>-<page>.png there, with a LibreOffice profile of its own in argv[4] so that runs side
// by side do not share one; then tells the page count and each page's text.
constexpr const char* kRender = R"PY(
import json, os, subprocess, sys
book, out, name, profile = sys.argv[1:5]
os.makedirs(out, exist_ok=True)
staged = os.path.join(out, name + ".xlsx")
with open(book, "rb") as src, open(staged, "wb") as dst:
    dst.write(src.read())
# In the Russian locale of the users, as they see the amounts ("5 311,00").
russian = dict(os.environ, LC_ALL="ru_RU.UTF-8", LANG="ru_RU.UTF-8")
subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.abspath(profile) + "/lo",
                "--headless", "--norestore", "--convert-to", "pdf", "--outdir", out, staged],
               check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=240,
               env=russian)
pdf = os.path.join(out, name + ".pdf")
for old in os.listdir(out):
    if old.startswith(name + "-") and old.endswith(".png"):
        os.remove(os.path.join(out, old))
subprocess.run(["pdftoppm", "-png", "-r", "110", pdf, os.path.join(out, name)], check=True)
info = subprocess.run(["pdfinfo", pdf], check=True, capture_output=True, text=True).stdout
pages = int([l.split()[-1] for l in info.splitlines() if l.startswith("Pages:")][0])
texts = [subprocess.run(["pdftotext", "-layout", "-f", str(p), "-l", str(p), pdf, "-"],
                        check=True, capture_output=True, text=True).stdout
         for p in range(1, pages + 1)]
# In reading order, where the wrapped lines of one cell follow each other.
raw = subprocess.run(["pdftotext", pdf, "-"], check=True, capture_output=True, text=True).stdout
print(json.dumps({"pages": pages, "texts": texts, "raw": raw}, ensure_ascii=False))
)PY";

bool has_tools() {
  for (const char* tool : {"/usr/bin/soffice", "/usr/bin/pdftoppm", "/usr/bin/pdftotext"}) {
    if (!fs::exists(tool)) return false;
  }
  return true;
}

class FormRender : public testing::ScratchUser {
 protected:
  void SetUp() override {
    if (!has_tools()) GTEST_SKIP() << "LibreOffice or poppler is missing: scripts/install-deps.sh";
    const char* dist = std::getenv("AVANS_DIST_DIR");
    const fs::path shipped = fs::path(dist ? dist : "") / "template.xlsx";
    if (!fs::exists(shipped)) GTEST_SKIP() << "the shipped template is not built";
    ScratchUser::SetUp();
    fs::create_directories(home() / "Downloads");
    store::init_db();
    fs::copy_file(shipped, program_folder() / "template.xlsx");
    fs::copy_file(shipped.parent_path() / exports::kNameRulesFile,
                  program_folder() / exports::kNameRulesFile);
    // Each name written its own way: every signature prints it as "Петров П. П.".
    store::db_save_company({{"name", "ООО \"Ромашка\""},
                            {"inn", "7707083893"},
                            {"kpp", "770701001"},
                            {"address", "г. Москва, ул. Ленина, д. 1"},
                            {"okpo", "12345678"},
                            {"director_position", "Генеральный директор"},
                            {"director_name", "Петров Пётр Петрович"},
                            {"chief_accountant", "С.С. Сидорова"},
                            {"accountant", "Козлова К. К."}});
    employee_ = store::db_add_employee({{"full_name", "Иванов Иван Иванович"},
                                        {"position", "Менеджер по закупкам"},
                                        {"department", "Отдел снабжения"},
                                        {"personnel_number", "0042"}});
  }

  // Exports a report and prints it; the printed text of each page.
  std::vector<std::string> print(const std::string& name, double advance,
                                 const std::vector<Json>& receipts,
                                 const std::string& employee = "",
                                 const char* const* kinds = nullptr) {
    const std::string id = store::db_create_report(
        "15/2024", "2024-03-05", RecordId(employee.empty() ? employee_ : employee),
        "Хозяйственные расходы", advance);
    for (size_t i = 0; i < receipts.size(); ++i) {
      const Json& r = receipts[i];
      const std::string receipt_id = store::db_add_receipt(RecordId(id), r);
      if (kinds != nullptr) {
        store::db_update_receipt(RecordId(receipt_id), {{"document_kind", kinds[i]}});
      }
      // Set apart from the intake, as the accountant does when checking the report.
      Json checked = Json::object();
      for (const char* key : {"debit_account", "accepted_amount"}) {
        if (r.contains(key)) checked[key] = r[key];
      }
      if (!checked.empty()) store::db_update_receipt(RecordId(receipt_id), checked);
    }
    const std::filesystem::path saved = exports::export_to_template(RecordId(id));
    saved_ = saved;
    const testing::ScratchFolder profile("lo-profile");
    const auto run = testing::run_python(
        kRender, {saved.string(), AVANS_RENDER_DIR, name, profile.path().string()});
    EXPECT_EQ(run.status, 0) << run.output;
    if (run.status != 0) return {};
    const Json printed = Json::parse(run.output);
    raw_ = printed["raw"].get<std::string>();
    return printed["texts"].get<std::vector<std::string>>();
  }

  static Json receipt(const std::string& number, double total,
                      const std::vector<std::string>& items) {
    Json list = Json::array();
    for (const auto& item : items)
      list.push_back({{"name", item}, {"amount", total / items.size()}});
    return {{"supplier_name", "ООО Торговый дом"},
            {"receipt_number", number},
            {"receipt_date", "04.03.2024"},
            {"total_amount", total},
            {"items", list}};
  }

  std::string employee_;
  fs::path saved_;   // the workbook the last print exported
  std::string raw_;  // its printed text in reading order, all pages
};

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The first printed line of `page` that, with the runs of spaces that the layout puts between
// cells squeezed to one, holds `label`; that line, squeezed, or empty when there is none.
std::string line_with(const std::string& page, const std::string& label) {
  std::istringstream lines(page);
  for (std::string line; std::getline(lines, line);) {
    std::string squeezed;
    for (char c : line) {
      if (c == ' ' && (squeezed.empty() || squeezed.back() == ' ')) continue;
      squeezed += c;
    }
    while (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
    if (contains(squeezed, label)) return squeezed;
  }
  return {};
}

// What both sides of any filled form must show.
void expect_a_whole_form(const std::vector<std::string>& pages, int receipts) {
  ASSERT_GE(pages.size(), 2u);
  std::string all;
  for (const auto& page : pages) all += page;
  EXPECT_FALSE(contains(all, "###")) << "an amount does not fit its cell";
  EXPECT_FALSE(contains(all, "{{")) << "a placeholder was printed";
  EXPECT_EQ(line_with(pages[0], "по ОКПО"), "ООО \"Ромашка\" по ОКПО 12345678");
  EXPECT_EQ(line_with(pages[0], "Подотчетное лицо"),
            "Подотчетное лицо Иванов И. И. Табельный номер 0042");
  EXPECT_EQ(line_with(pages[0], "Приложение"),
            "Приложение " + std::to_string(receipts) + " документов на листах");
  EXPECT_EQ(line_with(pages.back(), "количество документов"),
            "количество документов " + std::to_string(receipts) + " на листах");
  EXPECT_TRUE(contains(pages[1], "Оборотная сторона формы № АО-1"));
  // The tear-off receipt names the employee in the genitive: "Принят к проверке от Иванова".
  EXPECT_TRUE(contains(line_with(pages.back(), "Расписка"), "от Иванова Ивана Ивановича"))
      << line_with(pages.back(), "Расписка");
  EXPECT_EQ(line_with(pages[0], "Главный бухгалтер"), "Главный бухгалтер Сидорова С. С.");
  EXPECT_TRUE(contains(pages[0], "Петров П. П.")) << "the head's name, shortened";
  EXPECT_FALSE(contains(all, "Петров Пётр Петрович"));
  EXPECT_EQ(line_with(pages[0], "ИНН"),
            "ИНН 7707083893, КПП 770701001, г. Москва, ул. Ленина, д. 1");
}

// Whitespace dropped: a cell's wrapped lines and the layout's runs of spaces say nothing of
// what was printed in it.
std::string without_spaces(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != ' ' && c != '\n' && c != '\t' && c != '\f') out += c;
  }
  return out;
}

// The amounts of the front side, line by line, as printed.
struct FrontAmounts {
  const char* approved;  // "Отчет утвержден в сумме"
  const char *advance, *spent, *balance, *overspend;
  const char* in_words;  // "Отчет проверен. К утверждению в сумме"
};

void expect_front(const std::string& page, const FrontAmounts& a) {
  EXPECT_TRUE(contains(line_with(page, "Отчет утвержден в сумме"), a.approved)) << page;
  EXPECT_EQ(line_with(page, "1. из кассы"), std::string("1. из кассы ") + a.advance);
  EXPECT_EQ(line_with(page, "Итого получено"), std::string("Итого получено ") + a.advance);
  EXPECT_EQ(line_with(page, "Израсходовано"), std::string("Израсходовано ") + a.spent);
  EXPECT_EQ(line_with(page, "Остаток"), std::string("Остаток ") + a.balance);
  EXPECT_EQ(line_with(page, "Перерасход"), std::string("Перерасход ") + a.overspend);
  EXPECT_EQ(line_with(page, "Отчет проверен"),
            std::string("Отчет проверен. К утверждению в сумме ") + a.in_words);
}

TEST_F(FormRender, AReportThatOverspends) {
  Json paper = receipt("0178", 3478, {"Бумага А4", "Папки"});
  paper["debit_account"] = "26";
  const auto pages = print("overspend", 5000, {paper, receipt("0179", 1833, {"Картридж"})});
  expect_a_whole_form(pages, 2);
  if (pages.size() < 2) return;
  expect_front(pages[0], {"Отчет утвержден в сумме 5 311 руб. 00 коп.", "5 000,00", "5 311,00",
                          "0,00", "311,00", "Пять тысяч триста одиннадцать руб. 0 коп."});
  EXPECT_EQ(line_with(pages[1], "Итого"), "Итого 5 311,00 5 311,00");
  // Column 4 wraps over the row's height: its middle line stands beside the other columns.
  EXPECT_EQ(line_with(pages[1], "0178 04.03"),
            "1 04.03.2024 0178 04.03.2024, ООО Торговый дом 3 478,00 3 478,00 26");
  EXPECT_EQ(line_with(pages[1], "0179 04.03"),
            "2 04.03.2024 0179 04.03.2024, ООО Торговый дом 1 833,00 1 833,00");
  for (const char* line : {"Кассовый чек № 0178 от 04.03.2024, ООО Торговый дом Бумага А4, Папки",
                           "Кассовый чек № 0179 от 04.03.2024, ООО Торговый дом Картридж"}) {
    EXPECT_TRUE(contains(without_spaces(raw_), without_spaces(line))) << line;
  }
}

TEST_F(FormRender, AReportWithABalance) {
  // An advance past a million: every group of digits is parted.
  const auto pages = print("balance", 1500000,
                           {receipt("12", 1234.5, {"Канцтовары"}), receipt("13", 2000, {"Такси"})});
  expect_a_whole_form(pages, 2);
  if (pages.size() < 2) return;
  expect_front(pages[0],
               {"Отчет утвержден в сумме 3 234 руб. 50 коп.", "1 500 000,00", "3 234,50",
                "1 496 765,50", "0,00", "Три тысячи двести тридцать четыре руб. 50 коп."});
  EXPECT_EQ(line_with(pages[1], "Итого"), "Итого 3 234,50 3 234,50");
}

// Accounts 26 (100 + 50) and 44 (30), the second receipt of 80 accepted at 50: the entry,
// the approved and the checked sums are the 180 accepted, "Израсходовано" the 210 reported.
TEST_F(FormRender, AReportWithAnEntryAndAReceiptAcceptedInPart) {
  Json first = receipt("0201", 100, {"Бумага А4"});
  Json second = receipt("0202", 80, {"Обед с клиентом"});
  Json third = receipt("0203", 30, {"Доставка"});
  first["debit_account"] = "26";
  second["debit_account"] = "26";
  second["accepted_amount"] = 50;
  third["debit_account"] = "44";
  const auto pages = print("entry", 200, {first, second, third});
  expect_a_whole_form(pages, 3);
  if (pages.size() < 2) return;
  expect_front(pages[0], {"Отчет утвержден в сумме 180 руб. 00 коп.", "200,00", "210,00", "0,00",
                          "10,00", "Сто восемьдесят руб. 0 коп."});
  // The entry's lines stand beside the advance table's: the debit account and sum, then the
  // credit account with the entry's total on the first line.
  EXPECT_EQ(line_with(pages[0], "Итого получено"), "Итого получено 200,00");
  EXPECT_EQ(line_with(pages[0], "1. из кассы"), "1. из кассы 200,00");
  EXPECT_TRUE(contains(line_with(pages[0], "остаток"), "26 150,00 71.01 180,00"))
      << line_with(pages[0], "остаток");
  EXPECT_TRUE(contains(line_with(pages[0], "перерасход"), "44 30,00"))
      << line_with(pages[0], "перерасход");
  // Column 5 the reported sum, column 7 the accepted one, beside the document's wrapped line.
  EXPECT_EQ(line_with(pages[1], "0202 04.03"),
            "2 04.03.2024 0202 04.03.2024, ООО Торговый дом 80,00 50,00 26");
  EXPECT_EQ(line_with(pages[1], "Итого"), "Итого 210,00 180,00");
}

TEST_F(FormRender, AReportOfFortyReceipts) {
  std::vector<Json> receipts;
  double total = 0;
  for (int i = 1; i <= 40; ++i) {
    receipts.push_back(receipt(std::to_string(1000 + i), 100 + i * 37.25,
                               {"Товар " + std::to_string(i), "Доставка"}));
    total += 100 + i * 37.25;
  }
  ASSERT_EQ(total, 34545);
  receipts.back()["debit_account"] = "44";  // on a row the export inserted
  const auto pages = print("forty-receipts", 50000, receipts);
  expect_a_whole_form(pages, 40);
  if (pages.size() < 2) return;
  expect_front(pages[0],
               {"Отчет утвержден в сумме 34 545 руб. 00 коп.", "50 000,00", "34 545,00",
                "15 455,00", "0,00", "Тридцать четыре тысячи пятьсот сорок пять руб. 0 коп."});
  std::string reverse;
  for (size_t i = 1; i < pages.size(); ++i) reverse += pages[i];
  for (int i = 1; i <= 40; ++i) {
    const std::string number = std::to_string(1000 + i);
    EXPECT_TRUE(contains(line_with(reverse, " 04.03.2024 " + number + " "),
                         std::to_string(i) + " 04.03.2024 "))
        << "receipt " << i << " is not printed";
    EXPECT_TRUE(contains(
        without_spaces(raw_),
        without_spaces("Кассовый чек № " + number + " от 04.03.2024, ООО Торговый дом Товар " +
                       std::to_string(i) + ", Доставка")))
        << "receipt " << i << " has not its document's line";
  }
  EXPECT_EQ(line_with(reverse, " 04.03.2024 1040 "),
            "40 04.03.2024 1040 04.03.2024, ООО Торговый дом 1 590,00 1 590,00 44");
  EXPECT_EQ(line_with(reverse, "Итого"), "Итого 34 545,00 34 545,00");
}

TEST_F(FormRender, AReceiptOfEveryKindOfDocumentOnItsLine) {
  const char* kinds[] = {
      "Кассовый чек", "Товарный чек", "Бланк строгой отчётности", "Квитанция", "Счёт",
      "Акт",          "Билет",        "Посадочный талон"};
  std::vector<Json> receipts;
  for (int i = 0; i < 8; ++i) {
    Json r = receipt(std::to_string(201 + i), 100 + i, {"Услуга " + std::to_string(i + 1)});
    r["supplier_name"] = i % 2 ? "ООО \"Транспортная компания «Северный экспресс»\"" : "ИП Лебедев";
    receipts.push_back(r);
  }
  // Stored by the intake as cash receipts; the accountant names each kind as the form does.
  const auto pages = print("document-kinds", 1000, receipts, "", kinds);
  expect_a_whole_form(pages, 8);
  if (pages.size() < 2) return;
  const Json view = exports::openpyxl_readback(saved_);
  std::string reverse;
  for (size_t i = 1; i < pages.size(); ++i) reverse += pages[i];
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(kinds[i]);
    const std::string row = std::to_string(63 + i);
    const std::string line = std::string(kinds[i]) + " № " + std::to_string(201 + i) +
                             " от 04.03.2024, " + receipts[i]["supplier_name"].get<std::string>() +
                             "\nУслуга " + std::to_string(i + 1);
    const Json& cell = view["cells"]["P" + row];
    EXPECT_EQ(cell["value"], line);
    EXPECT_TRUE(cell["wrap"].get<bool>());
    // Grown to the lines it wraps to (three, or four with the longer supplier) of 8 points.
    ASSERT_TRUE(view["heights"].contains(row));
    EXPECT_GE(view["heights"][row].get<double>(), (i % 2 ? 4 : 3) * 9.0) << view["heights"];
    EXPECT_TRUE(contains(without_spaces(raw_), without_spaces(line))) << raw_;
  }
}

TEST_F(FormRender, NamesOfBothGendersAndOneTheRulesDoNotKnow) {
  const struct {
    const char* full_name;
    const char* short_name;
    const char* genitive;
  } people[] = {
      {"Петрова Анна Сергеевна", "Петрова А. С.", "от Петровой Анны Сергеевны"},
      {"Шевчук Олег Петрович", "Шевчук О. П.", "от Шевчука Олега Петровича"},
      {"Smith John", "Smith J.", "от Smith John"},
  };
  for (const auto& person : people) {
    SCOPED_TRACE(person.full_name);
    const std::string id =
        store::db_add_employee({{"full_name", person.full_name}, {"personnel_number", "0042"}});
    const auto pages = print("names", 500, {receipt("1", 100, {"Бумага"})}, id);
    ASSERT_GE(pages.size(), 2u);
    EXPECT_EQ(line_with(pages[0], "Подотчетное лицо"),
              std::string("Подотчетное лицо ") + person.short_name + " Табельный номер 0042");
    EXPECT_TRUE(contains(line_with(pages.back(), "Расписка"), person.genitive))
        << line_with(pages.back(), "Расписка");
  }
}

}  // namespace
}  // namespace avans
