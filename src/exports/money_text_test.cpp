#include "exports/money_text.h"

#include <gtest/gtest.h>

namespace avans::exports {
namespace {

TEST(MoneyText, GroupsRublesAndAlwaysShowsTwoKopeckDigits) {
  const struct {
    double amount;
    const char* text;
    double rounded;
  } cases[] = {
      {5311, "5 311,00", 5311},
      {0, "0,00", 0},
      {0.3, "0,30", 0.3},
      {1765.5, "1 765,50", 1765.5},
      {999.999, "1 000,00", 1000},  // the kopecks carry into the rubles
      {114.99999999999999, "115,00", 115},
      {1.4210854715202004e-14, "0,00", 0},
      {123456789012.34, "123 456 789 012,34", 123456789012.34},
      {-1234.5, "-1 234,50", -1234.5},
      {-0.05, "-0,05", -0.05},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(russian_money_text(c.amount), c.text) << c.amount;
    EXPECT_DOUBLE_EQ(kopeck_amount(c.amount), c.rounded) << c.amount;
  }
}

}  // namespace
}  // namespace avans::exports
