#include "exports/form_lines.h"

#include <gtest/gtest.h>

namespace avans::exports {
namespace {

Json receipt(Json fields) {
  Json r = {{"receipt_number", "0178"},
            {"receipt_date", "04.03.2024"},
            {"supplier_name", "ООО Ромашка"},
            {"items", Json::array({{{"name", "Бумага А4"}}, {{"name", "Папки"}}})}};
  for (auto it = fields.begin(); it != fields.end(); ++it) r[it.key()] = it.value();
  return r;
}

TEST(ReceiptDocumentText, TheDocumentThenWhatWasBought) {
  const struct {
    Json fields;
    std::string text;
  } cases[] = {
      {{{"document_kind", "Товарный чек"}},
       "Товарный чек № 0178 от 04.03.2024, ООО Ромашка\nБумага А4, Папки"},
      // A receipt stored before kinds were kept, or with none: a cash receipt.
      {Json::object(), "Кассовый чек № 0178 от 04.03.2024, ООО Ромашка\nБумага А4, Папки"},
      {{{"document_kind", nullptr}, {"receipt_date", "2024-03-04"}, {"items", Json::array()}},
       "Кассовый чек № 0178 от 04.03.2024, ООО Ромашка"},
      {{{"document_kind", "  "},
        {"receipt_number", ""},
        {"receipt_date", nullptr},
        {"supplier_name", nullptr}},
       "Кассовый чек\nБумага А4, Папки"},
      {{{"document_kind", "Акт"}, {"receipt_number", 15}, {"receipt_date", "15.12.26"}},
       "Акт № 15 от 15.12.26, ООО Ромашка\nБумага А4, Папки"},
      // The items are shortened as the form's item text always was.
      {{{"document_kind", "Билет"}, {"items", Json::array({{{"name", std::string(60, 'x')}}})}},
       "Билет № 0178 от 04.03.2024, ООО Ромашка\n" + std::string(47, 'x') + "..."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(receipt_document_text(receipt(c.fields)), c.text) << c.fields;
}

TEST(WrappedLines, WordsKeptWholeLongOnesBrokenLinesStartedByNewline) {
  const struct {
    const char* text;
    int characters;
    int lines;
  } cases[] = {
      {"", 10, 1},
      {"Кассовый", 10, 1},
      {"Кассовый чек", 10, 2},
      {"Кассовый чек", 12, 1},
      {"один два три", 8, 2},
      {"абвгдеёжзийклмноп", 5, 4},
      {"Акт\nБумага", 20, 2},
      {"Акт\n", 20, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wrapped_lines(c.text, c.characters), c.lines) << c.text << " / " << c.characters;
  }
}

}  // namespace
}  // namespace avans::exports
