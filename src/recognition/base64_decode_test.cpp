#include "recognition/base64_decode.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "common/base64.h"

namespace avans {
namespace {

TEST(Base64DecodeLenient, DecodesAndSkipsWhatIsOutsideTheAlphabet) {
  const struct {
    const char* text;
    const char* bytes;
  } cases[] = {
      {"", ""},
      {"YQ==", "a"},
      {"YWI=", "ab"},
      {"YWJj", "abc"},
      {"YW\nJj\r\n", "abc"},  // line breaks of a wrapped upload
      {"Y W J j", "abc"},
      {"YWJj!@#", "abc"},
      {"=YWJj", "abc"},  // a "=" that cannot be padding is passed over
      {"YW=Jj", "abc"},
      {"Y=Q==", "a"},
      {"YWJjZA=\n=", "abcd"},  // padding split by a line break
      {"YQ==trailing", "a"},   // the data ends at complete padding
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base64_decode_lenient(c.text), c.bytes) << c.text;
  }
}

TEST(Base64DecodeLenient, RefusesIncompleteGroupsAndTextBeyondAscii) {
  const std::string long_text = std::string(16, 'A') + "\xC3\xA4" + std::string(22, 'A');
  for (const std::string& text : std::vector<std::string>{"YQ", "YQ=", "Y", "YWJjZ", "YWJj\xC3\xA4",
                                                          "0JDQkQ=\xE2\x80\x94=", long_text}) {
    EXPECT_THROW(base64_decode_lenient(text), std::runtime_error) << text;
  }
}

TEST(Base64DecodeLenient, ReadsBackEveryByteValue) {
  std::string bytes;
  for (int i = 0; i < 256 * 3 + 1; ++i) bytes += static_cast<char>(i * 7 % 256);
  EXPECT_EQ(base64_decode_lenient(base64_encode(bytes)), bytes);
}

}  // namespace
}  // namespace avans
