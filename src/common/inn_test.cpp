#include "common/inn.h"

#include <gtest/gtest.h>

#include <string>

namespace avans {
namespace {

TEST(Inn, ChecksLengthDigitsAndCheckDigitsOfBothKinds) {
  struct Case {
    const char* inn;
    bool valid;
  };
  const Case cases[] = {
      {"7707083893", true},     // a legal entity's number
      {"7707083894", false},    // its check digit changed
      {"7707083839", false},    // two digits swapped
      {"500100732259", true},   // an individual's number
      {"500100732250", false},  // the last check digit wrong
      {"500100732269", false},  // the first check digit wrong
      {"0000000000", true},     // all zeros satisfies the sums
      {"77070838", false},      // eight digits
      {"77070838931", false},   // eleven digits
      {"", false},
      {"77070838 3", false},
      {"７７０７０８３８９３", false},  // full-width digits are not ASCII digits
  };
  for (const Case& c : cases) EXPECT_EQ(inn_is_valid(c.inn), c.valid) << c.inn;
}

TEST(Inn, EveryTenDigitNumberHasExactlyOneValidCheckDigit) {
  const std::string stem = "770708389";
  int valid = 0;
  for (char d = '0'; d <= '9'; ++d) valid += inn_is_valid(stem + d) ? 1 : 0;
  EXPECT_EQ(valid, 1);
}

}  // namespace
}  // namespace avans
