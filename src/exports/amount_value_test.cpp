/*
 * Checks amount_value with tables of accepted and refused JSON values, including the exact error
 * text.
 */
#include "exports/amount_value.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace avans::exports {
namespace {

TEST(AmountValue, ReadsNumbersAndDecimalText) {
  struct Case {
    Json value;
    double expected;
  } cases[] = {
      {30, 30.0},        {150.75, 150.75}, {-2, -2.0},   {"150.75", 150.75},
      {"100", 100.0},    {"-0.5", -0.5},   {"+7.", 7.0}, {".25", 0.25},
      {" 12.5\n", 12.5}, {"1e3", 1000.0},  {"0.1", 0.1}, {0, 0.0},
  };
  // Exact comparison is right here, because parsed text must give the same double as the literal.
  for (const Case& c : cases) {
    EXPECT_EQ(amount_value(c.value, "сумма"), c.expected) << c.value.dump();
  }
}

TEST(AmountValue, RefusesEverythingElseNamingTheValue) {
  const Json refused[] = {
      nullptr, true,    "150,75", "",  "abc", "1.2.3",          "inf",         "nan",
      "0x10",  "1e999", "1_000",  ".", "-",   Json::array({1}), Json::object()};
  for (const Json& value : refused) {
    try {
      amount_value(value, "Чек 2: сумма");
      // Reached only if nothing was thrown; it records the failure and lets the loop go on to the
      // remaining values.
      ADD_FAILURE() << "accepted " << value.dump();
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "Чек 2: сумма не является числом: " + to_json_line(value));
    }
  }
}

}  // namespace
}  // namespace avans::exports
