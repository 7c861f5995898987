/*
 * Compares both overloads with exact strings, covering reserved characters, Cyrillic, a control
 * character and empty text.
 */
#include "probe/form_encoding.h"

#include <gtest/gtest.h>

namespace avans::probe {
namespace {

TEST(FormEncoding, EncodesTextAsAFormValue) {
  const struct {
    const char* text;
    const char* encoded;
  } cases[] = {
      {"07.03.1985", "07.03.1985"},
      {"Ян Ли", "%D0%AF%D0%BD+%D0%9B%D0%B8"},
      {"a&b=c+d", "a%26b%3Dc%2Bd"},
      {"A-z_0.9~", "A-z_0.9~"},
      {"/?#%", "%2F%3F%23%25"},
      {"ё\n", "%D1%91%0A"},
      {"", ""},
  };
  // The source text is printed on failure to show which case broke.
  for (const auto& c : cases) EXPECT_EQ(form_encode(c.text), c.encoded) << c.text;
}

TEST(FormEncoding, JoinsFieldsInTheirOrder) {
  EXPECT_EQ(form_encode(FormFields{{"data", "01.02.2000"}, {"fio", "Ли Ян"}}),
            "data=01.02.2000&fio=%D0%9B%D0%B8+%D0%AF%D0%BD");
  // An empty value keeps its "=", and names are encoded like values.
  EXPECT_EQ(form_encode(FormFields{{"z", ""}, {"a b", "1"}}), "z=&a+b=1");
}

}  // namespace
}  // namespace avans::probe
