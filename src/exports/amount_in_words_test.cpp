/*
 * Pins the wording of whole rubles and the split into rubles and kopecks with tables of inputs and
 * exact results. The first tests go through number_to_words_russian from end to end; two more call
 * get_declension, get_units and parse_number directly, so a wrong form can be traced to its step.
 * The split_amount tests concentrate on rounding, carry and sign.
 */
#include "exports/amount_in_words.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace avans::exports {
namespace {

// The rows sit where a rule changes: teens against tens, feminine thousands, skipped empty
// classes, and the largest amount that still has words.
TEST(NumberToWordsRussian, SpellsTheWholeRubles) {
  const struct {
    double input;
    const char* words;
  } cases[] = {
      {0, "ноль"},
      {0.99, "ноль"},
      {-0.5, "ноль"},
      {-5, ""},
      {-1e30, ""},  // however large, a negative amount has no words and is no failure
      {1, "один"},
      {10, "десять"},
      {12, "двенадцать"},
      {20, "двадцать"},
      {70, "семьдесят"},
      {77, "семьдесят семь"},
      {110, "сто десять"},
      {120, "сто двадцать"},
      {1000, "одна тысяча"},
      {1001, "одна тысяча один"},
      {2002, "две тысячи два"},
      {5000, "пять тысяч"},
      {11000, "одиннадцать тысяч"},
      {21000, "двадцать одна тысяча"},
      {22000, "двадцать две тысячи"},
      {111000, "сто одиннадцать тысяч"},
      {120000, "сто двадцать тысяч"},
      {121000, "сто двадцать одна тысяча"},
      {1234.99, "одна тысяча двести тридцать четыре"},
      {1001001, "один миллион одна тысяча один"},
      {1234567, "один миллион двести тридцать четыре тысячи пятьсот шестьдесят семь"},
      {2000000, "два миллиона"},
      {5000000, "пять миллионов"},
      {21000000, "двадцать один миллион"},
      {2000000000, "два миллиарда"},
      {2000000001, "два миллиарда один"},
      {999999999999.0,
       "девятьсот девяносто девять миллиардов девятьсот девяносто девять миллионов девятьсот "
       "девяносто девять тысяч девятьсот девяносто девять"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(number_to_words_russian(c.input), c.words) << c.input;
  }
}

TEST(NumberToWordsRussian, NullGivesEmptyText) {
  EXPECT_EQ(number_to_words_russian(std::nullopt), "");
}

TEST(NumberToWordsRussian, FailsBeyondBillionsAndForNonFinite) {
  // All of these stop at the 1e12 check, before any cast; even 1e30, far outside 64 bits,
  // therefore fails in the same orderly way.
  for (double v : {1e12, 1e12 + 5, 1e15, 5e18, 1e30}) {
    EXPECT_THROW(number_to_words_russian(v), std::runtime_error) << v;
  }
  EXPECT_THROW(number_to_words_russian(std::numeric_limits<double>::infinity()),
               std::runtime_error);
  EXPECT_THROW(number_to_words_russian(std::nan("")), std::runtime_error);
}

// 21 and 121 follow their last digit, while 11, 111 and 112 show that the last two digits are
// looked at first. 0 takes the third form.
TEST(NumberToWordsRussian, DeclensionLooksAtTheWholeClassValue) {
  const std::vector<std::string> forms = {"тысяча", "тысячи", "тысяч"};
  const struct {
    int value;
    const char* form;
  } cases[] = {{1, "тысяча"},  {2, "тысячи"},   {4, "тысячи"},   {5, "тысяч"},   {10, "тысяч"},
               {11, "тысяч"},  {20, "тысяч"},   {21, "тысяча"},  {111, "тысяч"}, {112, "тысяч"},
               {120, "тысяч"}, {121, "тысяча"}, {122, "тысячи"}, {0, "тысяч"}};
  for (const auto& c : cases) EXPECT_EQ(get_declension(c.value, forms), c.form) << c.value;
}

TEST(NumberToWordsRussian, FeminineUnitsOnlyBeforeThousands) {
  EXPECT_EQ(get_units(1, 1), "одна");
  EXPECT_EQ(get_units(2, 1), "две");
  EXPECT_EQ(get_units(2, 0), "два");
  EXPECT_EQ(get_units(0, 0), "");
  // The same value 2 stands in three classes, so only the class index can explain "два", "две",
  // "два".
  const auto classes = parse_number(2002002);
  ASSERT_EQ(classes.size(), 3u);
  EXPECT_EQ(classes[0], std::make_pair(2, std::string("два миллиона")));
  EXPECT_EQ(classes[1], std::make_pair(1, std::string("две тысячи")));
  EXPECT_EQ(classes[2], std::make_pair(0, std::string("два")));
  // The loop runs only while the number is above zero, so a negative one yields no classes.
  EXPECT_TRUE(parse_number(-7).empty());
}

// 0.125 is exact in binary, so its 12.5 kopecks are a true tie and go to the even 12. 2.675 is
// stored slightly below its decimal value and gives 67. The sum of three prices may miss 115 by a
// tiny error, which rounding must absorb. For -0.01 the rubles are 0, so the kopecks alone carry
// the sign.
TEST(SplitAmount, RoundsKopecksHalfToEvenAndCarries) {
  const struct {
    double amount;
    std::int64_t rubles, kopecks;
  } cases[] = {
      {1234.5, 1234, 50},
      {5000.0, 5000, 0},
      {0, 0, 0},
      {0.125, 0, 12},
      {2.675, 2, 67},
      {1.995, 2, 0},
      {34.51 + 39.69 + 40.80, 115, 0},
      {-5.5, -5, -50},
      {-1.995, -2, 0},
      {-0.01, 0, -1},
  };
  for (const auto& c : cases) {
    const auto parts = split_amount(c.amount);
    EXPECT_EQ(parts.rubles, c.rubles) << c.amount;
    EXPECT_EQ(parts.kopecks, c.kopecks) << c.amount;
  }
}

TEST(SplitAmount, FailsForNonFinite) {
  EXPECT_THROW(split_amount(std::numeric_limits<double>::infinity()), std::runtime_error);
  EXPECT_THROW(split_amount(std::nan("")), std::runtime_error);
}

}  // namespace
}  // namespace avans::exports
