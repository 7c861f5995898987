/*
 * Checks that a full name is cut to surname and initials or handed back whole, and that a text's
 * first letter alone is raised.
 */
#include "exports/person_names.h"

#include <gtest/gtest.h>

namespace avans::exports {
namespace {

TEST(ShortPersonName, SurnameWithInitialsOrTheNameWhole) {
  const struct {
    // Json rather than a string, so that null can be a row of the same table: it must come back as
    // null, not as empty text.
    Json full_name;
    Json short_name;
  } cases[] = {
      {"Иванов Иван Иванович", "Иванов И. И."},
      {"Петрова Анна", "Петрова А."},
      {"  Иванов   иван\tиванович ", "Иванов И. И."},
      {"Ёлкин Эдуард Юрьевич", "Ёлкин Э. Ю."},
      {"Smith John", "Smith J."},
      {"Иванов И.И.", "Иванов И. И."},
      {"Иванов И. И.", "Иванов И. И."},
      // Initials first, as a head often signs: the surname is put first, as on every line.
      {"П. П. Петров", "Петров П. П."},
      {"И.И. Иванова", "Иванова И. И."},
      {"Мамедов Ахмед Рашид оглы", "Мамедов Ахмед Рашид оглы"},
      {"Иванов", "Иванов"},
      {"Иванов 2-й", "Иванов 2-й"},
      {"", ""},
      {nullptr, nullptr},
  };
  for (const auto& c : cases)
    EXPECT_EQ(short_person_name(c.full_name), c.short_name) << c.full_name;
}

TEST(WithCapitalFirst, RaisesOnlyTheFirstLetter) {
  EXPECT_EQ(with_capital_first("пять тысяч"), "Пять тысяч");
  // ё (U+0451) and Ё (U+0401) lie 0x50 apart, the letters а to я 0x20 from their capitals, so one
  // shared offset would fail here.
  EXPECT_EQ(with_capital_first("ёж"), "Ёж");
  EXPECT_EQ(with_capital_first("ноль"), "Ноль");
  EXPECT_EQ(with_capital_first("abc"), "Abc");
  EXPECT_EQ(with_capital_first("Сто"), "Сто");
  EXPECT_EQ(with_capital_first(""), "");
}

}  // namespace
}  // namespace avans::exports
