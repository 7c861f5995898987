/*
 * Compares the exact text value_text gives for a table of JSON values, most of them doubles, where
 * the number of digits and the switch to an exponent matter.
 */
#include "exports/value_text.h"

#include <gtest/gtest.h>

namespace avans::exports {
namespace {

TEST(ValueText, WritesValuesAsTheFormShowsThem) {
  const struct {
    Json value;
    const char* text;
  } cases[] = {
      {"ООО «Ромашка»", "ООО «Ромашка»"},
      {nullptr, ""},
      {5, "5"},
      {-7, "-7"},
      {0, "0"},
      {5000.0, "5000.0"},
      {1234.5, "1234.5"},
      {0.0, "0.0"},
      {0.1 + 0.2, "0.30000000000000004"},
      {34.51 + 39.69 + 40.80, "114.99999999999999"},
      {1e16, "1e+16"},
      {1.4210854715202004e-14, "1.4210854715202004e-14"},
      {0.0001, "0.0001"},
      {-1765.5, "-1765.5"},
  };
  // The value is printed because all cases share one assertion.
  for (const auto& c : cases) EXPECT_EQ(value_text(c.value), c.text) << c.value.dump();
}

}  // namespace
}  // namespace avans::exports
