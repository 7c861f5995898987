#include "offline/fiscal_hint.h"

#include <gtest/gtest.h>

namespace avans::offline {
namespace {

TEST(OfflineFiscalDate, IsTheDayOfTheCodesTime) {
  const struct {
    const char* t;
    const char* date;
  } cases[] = {
      {"20240305T1430", "05.03.2024"},
      {"20240229T235959", "29.02.2024"},
      {"20230229T1200", ""},  // no such day
      {"00000329T1430", ""},  // nor a year 0, which no date reader of the program takes
      {"20241305T1430", ""},
      {"20240305T2530", ""},
      {"20240305 1430", ""},
      {"2024-03-05T14:30", ""},
      {"20240305", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(offline_fiscal_date(c.t), c.date) << c.t;
}

}  // namespace
}  // namespace avans::offline
