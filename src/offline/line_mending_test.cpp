#include "offline/line_mending.h"

#include <gtest/gtest.h>

#include "offline/text_scan.h"

namespace avans::offline {
namespace {

TEST(OfflineLineMending, TakesRubleSignsOffAmountsAndMendsAMisreadQuantity) {
  const struct {
    const char32_t* line;
    const char32_t* mended;
  } cases[] = {
      // An e-receipt's columns with the ruble sign after each amount.
      {U"1х 430.00 ₽ 430.00 ₽", U"1х 430.00 430.00"},
      {U"1х 430.00 Р 430.00 Р", U"1х 430.00 430.00"},
      {U"ИТОГ 1 250,00 руб.", U"ИТОГ 1 250,00"},
      {U"Итого: 980.00р", U"Итого: 980.00"},
      // Letters that are no ruble sign stay: a word, a unit, "Р" that follows no amount.
      {U"Кофе 2 Рафа", U"Кофе 2 Рафа"},
      {U"Р. Иванов", U"Р. Иванов"},
      {U"0,5 л", U"0,5 л"},
      // A quantity read as its look-alike letter before the multiplication sign.
      {U"Зх 104.50", U"3х 104.50"},
      {U"О x 10.00", U"0 x 10.00"},
      {U"З x 2 шт", U"3 x 2 шт"},
      {U"Lx 89.90 = 89.90", U"1x 89.90 = 89.90"},
      // ... but not a word's first letter, nor a letter before a sign with no number after.
      {U"Зхлеб 10.00", U"Зхлеб 10.00"},
      {U"О х", U"О х"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(code_points_to_utf8(mended_line(c.line)), code_points_to_utf8(c.mended))
        << code_points_to_utf8(c.line);
  }
}

TEST(OfflineLineMending, WritesLookAlikeLatinWordsOfACyrillicNameInCyrillic) {
  const struct {
    const char32_t* name;
    const char32_t* stored;
  } cases[] = {
      {U"ООО \"CEBEPHAЯ A3C\"", U"ООО \"СЕВЕРНАЯ АЗС\""},
      {U"Mолоко 3,2%", U"Молоко 3,2%"},  // one Latin letter in a Cyrillic word
      {U"Cыр POCCИЙCKИЙ", U"Сыр РОССИЙСКИЙ"},
      // Latin words with letters Cyrillic lacks, or in lower case alone, stay as printed.
      {U"ООО \"IKEA Дом\"", U"ООО \"IKEA Дом\""},
      {U"Coffee Капучино", U"Coffee Капучино"},
      // A line with no Cyrillic at all is left alone, and digits outside such words too.
      {U"TAXI 24", U"TAXI 24"},
      {U"Вода 0,5 л", U"Вода 0,5 л"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(code_points_to_utf8(cyrillic_name(c.name)), code_points_to_utf8(c.stored))
        << code_points_to_utf8(c.name);
  }
}

}  // namespace
}  // namespace avans::offline
