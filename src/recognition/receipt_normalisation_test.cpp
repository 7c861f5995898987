#include "recognition/receipt_normalisation.h"

#include <gtest/gtest.h>

#include <vector>

namespace avans::recognition {
namespace {

// The VAT a reading gives is kept as a number or null, whatever form a model wrote it in; a
// reading without it gains no key.
TEST(ReceiptNormalisation, KeepsTheVatAsANumberOrNull) {
  const struct {
    Json given;
    Json kept;
  } cases[] = {
      {45.9, 45.9},  {0, 0.0},           {"1 234,50", 1234.5},     {"нет", nullptr},
      {-5, nullptr}, {nullptr, nullptr}, {Json::array(), nullptr},
  };
  for (const auto& c : cases) {
    Json receipt = {{"total_amount", 100}, {"vat_amount", c.given}};
    normalise_receipt(receipt);
    EXPECT_EQ(receipt["vat_amount"], c.kept) << c.given.dump();
  }
  Json without = {{"total_amount", 100}};
  normalise_receipt(without);
  EXPECT_FALSE(without.contains("vat_amount"));
}

TEST(TypedAmount, ReadsAPointOrACommaAndSpacedDigitGroups) {
  // The literals are split after the no-break spaces because a hex escape would swallow the digits
  // that follow. "1e999" is refused as it overflows to infinity.
  const std::vector<std::pair<std::string, std::optional<double>>> cases = {
      {"250.5", 250.5},
      {"250,5", 250.5},
      {" 7 ", 7.0},
      {"1 234,50", 1234.5},
      {"1\xC2\xA0"
       "234.5",
       1234.5},  // no-break space
      {"12\xE2\x80\xAF"
       "345",
       12345.0},  // narrow no-break space
      {"-3,25", -3.25},
      {"", {}},
      {"abc", {}},
      {"12abc", {}},
      {"1,2,3", {}},
      {"1.234,5", {}},
      {"1e999", {}},
      {"inf", {}},
      {",", {}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(typed_amount(text), expected) << text;
}

}  // namespace
}  // namespace avans::recognition
