/*
 * Pins down which stored values count in a running total: parse_decimal is run over a table of
 * accepted and refused texts, counted_total over one value of each sort.
 */
#include "store/receipt_total.h"

#include <gtest/gtest.h>

namespace avans::store {
namespace {

TEST(ParseDecimal, AcceptsOnlyTextThatIsWhollyADecimalNumber) {
  // An empty optional means the text is refused. "0x10", "inf" and "nan" are forms strtod would
  // read, and "1e999" has the right form but no finite value.
  const std::vector<std::pair<std::string, std::optional<double>>> cases = {
      {"12.5", 12.5}, {"  7 ", 7.0},   {"+2", 2.0},      {"-0.25", -0.25}, {".5", 0.5},
      {"5.", 5.0},    {"1e3", 1000.0}, {"2.5E-1", 0.25}, {"\t42\n", 42.0}, {"12abc", {}},
      {"abc12", {}},  {"", {}},        {"   ", {}},      {".", {}},        {"1e", {}},
      {"1e+", {}},    {"1 2", {}},     {"0x10", {}},     {"inf", {}},      {"nan", {}},
      {"1,5", {}},    {"--1", {}},     {"1e999", {}},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(parse_decimal(text), expected) << '"' << text << '"';
  }
}

TEST(CountedTotal, NumbersCountTextOnlyWhenWhollyNumericTheRestZero) {
  EXPECT_EQ(counted_total(Json(100.5)), 100.5);
  EXPECT_EQ(counted_total(Json(200)), 200.0);
  EXPECT_EQ(counted_total(Json("300.25")), 300.25);
  EXPECT_EQ(counted_total(Json("12abc")), 0.0);
  EXPECT_EQ(counted_total(Json()), 0.0);
}

}  // namespace
}  // namespace avans::store
