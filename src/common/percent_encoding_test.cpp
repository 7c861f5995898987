/*
 * Checks the encoder on a table of inputs, including non-ASCII text, a slash both kept and
 * encoded, and empty input.
 */
#include "common/percent_encoding.h"

#include <gtest/gtest.h>

namespace avans {
namespace {

TEST(PercentEncode, KeepsOnlyUnreservedAndTheCallersCharacters) {
  // The explicit length in the NUL case keeps the bytes after \x00, which a plain C string would
  // cut off.
  struct Case {
    std::string text;
    std::string also_plain;
    std::string encoded;
  } cases[] = {
      {"AZaz09-._~", "", "AZaz09-._~"},
      {"/дом/a b#?%.html", "/", "/%D0%B4%D0%BE%D0%BC/a%20b%23%3F%25.html"},
      {"/дом/a b", "", "%2F%D0%B4%D0%BE%D0%BC%2Fa%20b"},
      {std::string("\x00\x7F\xFF+", 4), "", "%00%7F%FF%2B"},
      {"", "/", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(percent_encode(c.text, c.also_plain), c.encoded) << c.text;
}

}  // namespace
}  // namespace avans
