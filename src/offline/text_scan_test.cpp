#include "offline/text_scan.h"

#include <gtest/gtest.h>

#include <vector>

namespace avans::offline {
namespace {

struct NumbersCase {
  const char32_t* line;
  bool join_thousands;
  std::vector<double> values;
};

TEST(OfflineTextScan, FindsTheNumbersOfALineAsOcrPrintsThem) {
  const NumbersCase cases[] = {
      {U"2 x 45.00 = 90.00", false, {2, 45, 90}},
      {U"1х 89,90", false, {1, 89.9}},
      {U"2х210.00 = 420.00", false, {2, 210, 420}},
      // A zero misread as the letter О, and the З as three, inside a number.
      {U"ИТОГ =17О.5О", false, {170.5}},
      {U"=1З5.00", false, {135}},
      // ... but not the letter that starts a word after it, nor digits inside a word.
      {U"2Огурца ФН2 1 Оплата", false, {2, 1}},
      {U"Хлеб 2 450.00 900.00", false, {2, 450, 900}},
      {U"Хлеб 2 450.00", true, {2450}},
      {U"К ОПЛАТЕ 1 234 567,89 руб", true, {1234567.89}},
      {U"0.450 кг", false, {0.45}},
      // A space read after the point, before the kopecks alone.
      {U"ИТОГ =179. 90", true, {179.9}},
      {U"2. 45.00", false, {2, 45}},
      // The point of a sum after "=" read as a space; elsewhere two numbers.
      {U"1.000 x 89.90 =89 90", false, {1, 89.9, 89.9}},
      {U"Хлеб 2 45", false, {2, 45}},
  };
  for (const NumbersCase& c : cases) {
    std::vector<double> values;
    for (const ScannedNumber& n : scan_numbers(c.line, c.join_thousands)) values.push_back(n.value);
    EXPECT_EQ(values, c.values) << code_points_to_utf8(c.line);
  }
  const std::vector<ScannedNumber> milk = scan_numbers(U"Молоко 3,2% 1 шт", false);
  ASSERT_EQ(milk.size(), 2u);
  EXPECT_TRUE(milk[0].percent);
  EXPECT_EQ(milk[0].decimals, 1);
  EXPECT_FALSE(milk[1].percent);
}

TEST(OfflineTextScan, FoldsCaseAndLatinLookAlikes) {
  // "ИHH" with a Latin H, "Итог" in lower case, Latin "OOO", and ё.
  EXPECT_EQ(folded(U"ИHH Итог OOO ёж"), U"ИНН ИТОГ ООО ЕЖ");
  EXPECT_EQ(utf8_to_code_points("ООО «Ёлка»"), U"ООО «Ёлка»");
  EXPECT_EQ(code_points_to_utf8(U"ООО «Ёлка» №1"), "ООО «Ёлка» №1");
  EXPECT_EQ(find_word(U"ОФД ФД: 1", U"ФД"), 4u);
  EXPECT_EQ(find_word(U"ОФД", U"ФД"), std::u32string_view::npos);
}

// OCR text is bytes: whatever is not UTF-8 becomes U+FFFD, a byte each, so that what the reading
// takes from a line is UTF-8 again (a surrogate once went through whole and came out as text
// no JSON reader takes).
TEST(OfflineTextScan, ReadsBrokenUtf8AsReplacementCharacters) {
  const struct {
    const char* bytes;
    std::u32string code_points;
  } cases[] = {
      {"\xD0\xB6\xF0\x9F\x98\x80!", U"ж\U0001F600!"},
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},            // a surrogate
      {"\xC0\xAF", U"\uFFFD\uFFFD"},                      // an overlong "/"
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\xD0", U"\uFFFD"},                                // cut short
      {"\x85x", U"\uFFFDx"},                              // a stray continuation
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_to_code_points(c.bytes), c.code_points) << c.bytes;
  }
}

}  // namespace
}  // namespace avans::offline
